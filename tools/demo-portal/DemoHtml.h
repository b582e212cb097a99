#pragma once

#include <QString>
#include <string>

// The frame every demo page shares: ordinary modern markup, UTF-8.
namespace DemoHtml {

// A whole document with the given title, extra head content (scripts) and body.
QString page(const QString& title, const QString& head, const QString& body);

// Escapes a text for an element's content or a quoted attribute value.
QString escape(const QString& text);

// Escapes a text for a double-quoted JavaScript string.
QString scriptString(const QString& text);

// What the portal shows when it is overloaded, on its start address and in a list's window.
QString busyText();

// The portal's page of one paragraph, as its notices and error pages are.
QString notice(const QString& text);

// What the portal answers, with 403, for a session it does not know.
QString invalidSessionPage();

inline std::string utf8(const QString& text)
{
    return text.toStdString();
}

} // namespace DemoHtml
