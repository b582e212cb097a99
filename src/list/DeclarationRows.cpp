#include "DeclarationRows.h"

#include "ExLib.h"
#include "ListParser.h"
#include "ListText.h"

namespace {

QString lowerAsciiLetters(QString text)
{
    for (QChar& ch : text) {
        if (ch >= u'A' && ch <= u'Z')
            ch = QChar(ch.unicode() + (u'a' - u'A'));
    }
    return text;
}

} // namespace

bool IsApprovedStatus(const QString& durumu)
{
    static const QString approved = lowerAsciiLetters(QStringLiteral("Onaylandı"));
    return lowerAsciiLetters(durumu) == approved;
}

QList<DeclarationRow> BuildDeclarationRows(ListPageKind kind, const QString& pageText, const QStringList& rowIds)
{
    const QString yes = QStringLiteral("Evet");
    const int width = int(QString::number(rowIds.size()).size());
    ListParser parser(kind, pageText);
    QList<DeclarationRow> rows;
    rows.reserve(rowIds.size());
    for (const QString& rawId : rowIds) {
        const QString id = TrimBlanks(rawId);
        if (id.isEmpty())
            continue;
        RowCells cells;
        if (!parser.parseRow(id, cells) || !IsApprovedStatus(cells.Durumu))
            continue;
        rows.append({ZeroPad(int(rows.size()) + 1, width), yes, yes, cells.AdSoyadUnvan, cells.Durumu, cells.Turu,
                     cells.Donemi, cells.VergiNo, cells.VergiDairesi, id});
    }
    return rows;
}
