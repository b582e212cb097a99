/*
 * Passes setting texts between Unicode and the code-page bytes that TExDB stores, trimming blanks
 * both ways.
 */
#include "AyarlarTable.h"

#include "AnsiCodePage.h"
#include "ExDB.h"
#include "ExLib.h"

namespace {

QByteArray narrow(QLatin1String name)
{
    return QByteArray(name.data(), name.size());
}

} // namespace

QString AyarlarTable::Read(const QString& key) const
{
    return TrimBlanks(AnsiCodePage::toUnicode(m_db.ReadKey(narrow(Name), AnsiCodePage::fromUnicode(key))));
}

void AyarlarTable::Write(const QString& key, const QString& boxText) const
{
    m_db.WriteKey(narrow(Name), AnsiCodePage::fromUnicode(key), AnsiCodePage::fromUnicode(TrimBlanks(boxText)));
}

// Applies the conversions of Write and then Read without touching the file, so the three must be
// changed together.
QString AyarlarTable::StoredForm(const QString& boxText)
{
    return TrimBlanks(AnsiCodePage::toUnicode(AnsiCodePage::fromUnicode(TrimBlanks(boxText))));
}
