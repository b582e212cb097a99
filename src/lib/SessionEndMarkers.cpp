#include "SessionEndMarkers.h"

#include <QStringList>

using namespace Qt::StringLiterals;

QString SessionEndMarkers::folded(const QString& text)
{
    // QString::toLower knows no Turkish: it makes "İ" an i with a combining dot and "I" a dotted i.
    QString folded = text;
    folded.replace(u'İ', u'i').replace(u'I', u'i');
    folded = folded.toLower();
    return folded.replace(u'ı', u'i');
}

bool SessionEndMarkers::shownIn(const QString& page)
{
    static const QStringList markers = [] {
        QStringList texts = {
            u"type=\"password\""_s,  u"type='password'"_s,  u"type=password"_s,      u"oturumunuz sona er"_s,
            u"oturum süreniz dol"_s, u"oturumunuz kapan"_s, u"oturum zaman aşımı"_s, u"oturum geçersiz"_s,
            u"yeniden giriş yap"_s,  u"tekrar giriş yap"_s,
        };
        for (QString& text : texts)
            text = folded(text);
        return texts;
    }();
    const QString text = folded(page);
    for (const QString& marker : markers) {
        if (text.contains(marker))
            return true;
    }
    return false;
}
