#pragma once

#include <QString>

// How a page of the portal says that its session is over: the login form (its password field) or a
// text telling the user to log in again. The document answers and the list walk read pages by the
// same markers. Texts are compared with Turkish case folding ("OTURUM ZAMAN AŞIMI" too, whether the
// capitals are written with İ and I or not).
class SessionEndMarkers
{
public:
    static bool shownIn(const QString& page);
    // The text with letter case folded as the markers are compared: lower case, every I, İ, ı as i.
    static QString folded(const QString& text);
};
