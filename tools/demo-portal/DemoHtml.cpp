#include "DemoHtml.h"

using namespace Qt::StringLiterals;

namespace DemoHtml {

QString page(const QString& title, const QString& head, const QString& body)
{
    return u"<!DOCTYPE html>\n<html lang=\"tr\">\n<head>\n<meta charset=\"utf-8\">\n<title>"_s + escape(title) +
           u"</title>\n"_s + head + u"</head>\n<body>\n"_s + body + u"</body>\n</html>\n"_s;
}

QString escape(const QString& text)
{
    return text.toHtmlEscaped();
}

QString scriptString(const QString& text)
{
    QString quoted;
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            quoted += u'\\';
        // A closing script tag inside the text would end the script block, so "<" is written as an
        // escape that JavaScript reads back.
        if (c == u'<')
            quoted += u"\\u003c"_s;
        else
            quoted += c;
    }
    return u'"' + quoted + u'"';
}

} // namespace DemoHtml

QString DemoHtml::busyText()
{
    return QStringLiteral("Sistem yoğunluğu nedeniyle işleminiz şu anda gerçekleştirilemiyor. "
                          "Lütfen daha sonra tekrar deneyiniz.");
}

QString DemoHtml::notice(const QString& text)
{
    return page(QStringLiteral("e-Beyanname"), {}, QStringLiteral("<p>") + text + QStringLiteral("</p>\n"));
}

QString DemoHtml::invalidSessionPage()
{
    return notice(QStringLiteral("Oturum geçersiz."));
}
