#include "DeclarationRows.h"

#include "ExLib.h"
#include "ListParser.h"
#include "ListText.h"

#include <algorithm>

namespace {

char16_t lowerAsciiLetter(QChar ch)
{
    return ch >= u'A' && ch <= u'Z' ? char16_t(ch.unicode() + (u'a' - u'A')) : ch.unicode();
}

} // namespace

bool IsApprovedStatus(const QString& durumu)
{
    // Checked for every row of a load, so compared in place rather than on lowered copies.
    static const QString approved = QStringLiteral("Onaylandı");
    return std::equal(durumu.begin(), durumu.end(), approved.begin(), approved.end(),
                      [](QChar a, QChar b) { return lowerAsciiLetter(a) == lowerAsciiLetter(b); });
}

QList<DeclarationRow> BuildDeclarationRows(ListPageKind kind, const QString& pageText, const QStringList& rowIds)
{
    return BuildDeclarationRows(kind, pageText, rowIds, ListMarkup(kind, pageText));
}

QList<DeclarationRow> BuildDeclarationRows(ListPageKind kind, const QString& pageText, const QStringList& rowIds,
                                           const ListMarkup& markup)
{
    const QString yes = QStringLiteral("Evet");
    const int width = int(QString::number(rowIds.size()).size());
    ListParser parser(kind, pageText, markup);
    QList<DeclarationRow> rows;
    rows.reserve(rowIds.size());
    for (const QString& rawId : rowIds) {
        QString id = TrimBlanks(rawId);
        if (id.isEmpty())
            continue;
        RowCells cells;
        if (!parser.parseRow(id, cells) || !IsApprovedStatus(cells.Durumu))
            continue;
        // The cells move into the row: copying them would cost a count change per value and row.
        rows.append({ZeroPad(int(rows.size()) + 1, width), yes, yes, std::move(cells.AdSoyadUnvan),
                     std::move(cells.Durumu), std::move(cells.Turu), std::move(cells.Donemi), std::move(cells.VergiNo),
                     std::move(cells.VergiDairesi), std::move(id)});
    }
    return rows;
}
