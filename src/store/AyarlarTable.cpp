#include "AyarlarTable.h"

#include "AnsiCodePage.h"
#include "ExDB.h"

namespace {

QByteArray narrow(QLatin1String name)
{
    return QByteArray(name.data(), name.size());
}

bool isBlankOrControl(QChar ch)
{
    return ch.unicode() <= 0x20;
}

} // namespace

QString AyarlarTable::Read(const QString& key) const
{
    return Trim(AnsiCodePage::toUnicode(m_db.ReadKey(narrow(Name), AnsiCodePage::fromUnicode(key))));
}

void AyarlarTable::Write(const QString& key, const QString& boxText) const
{
    m_db.WriteKey(narrow(Name), AnsiCodePage::fromUnicode(key), AnsiCodePage::fromUnicode(Trim(boxText)));
}

QString AyarlarTable::Trim(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankOrControl(text[first]))
        ++first;
    while (last > first && isBlankOrControl(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}
