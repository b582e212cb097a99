/*
 * Builds the export text straight from row records, putting captions and records through one line
 * writer so that both follow the same trimming and line ending.
 */
#include "ListExportText.h"

#include "ExLib.h"
#include "ListColumns.h"

void AppendExportLine(QString& text, const QStringList& values)
{
    for (const QString& value : values) {
        text += TrimBlanks(value);
        text += u'\t';
    }
    text += QStringLiteral("\r\n");
}

// Without rows the result is still the caption line.
QString DeclarationRowsToText(const QList<DeclarationRow>& rows)
{
    QString text;
    AppendExportLine(text, ListColumnCaptions());
    for (const DeclarationRow& row : rows) {
        AppendExportLine(text, {row.SiraNo, row.BIndir, row.TIndir, row.AdSoyadUnvan, row.Durumu, row.Turu, row.Donemi,
                                row.VergiNo, row.VergiDairesi});
    }
    return text;
}
