/*
 * Turns the identifiers of a load into numbered list rows, and separately counts how many rows
 * could be read in full. Both passes trim each identifier, skip blank ones and ask a ListParser
 * over the same page text and markup for the cells. Building keeps just the approved rows, while
 * counting ignores the status, so the two totals can differ.
 */
#include "DeclarationRows.h"

#include "ExLib.h"
#include "ListCollation.h"
#include "ListParser.h"
#include "ListText.h"

#include <algorithm>

namespace {

char16_t lowerAsciiLetter(QChar ch)
{
    // Other letters pass through unchanged: "O" becomes "o", but "İ" stays "İ".
    return ch >= u'A' && ch <= u'Z' ? char16_t(ch.unicode() + (u'a' - u'A')) : ch.unicode();
}

bool allCellsRead(const RowCells& cells)
{
    // A cell still equal to its default in a fresh RowCells counts as unread.
    const RowCells unread;
    return cells.AdSoyadUnvan != unread.AdSoyadUnvan && cells.Durumu != unread.Durumu && cells.Turu != unread.Turu &&
           cells.Donemi != unread.Donemi && cells.VergiNo != unread.VergiNo &&
           cells.VergiDairesi != unread.VergiDairesi;
}

// The archive layouts collect only approved rows; every status cell names a row, whatever it shows.
QStringList statusCellIds(const QString& pageText, const ListMarkup& markup)
{
    QStringList ids;
    for (const int tag : markup.rowMarkerTags) {
        // The identifier runs from the end of the marker to the next ">". The test below drops
        // both a missing ">" (-1) and an empty identifier.
        const qsizetype from = markup.tags[tag] + markup.rowMarkerSize;
        const qsizetype close = pageText.indexOf(u'>', from);
        if (close > from)
            ids.append(pageText.sliced(from, close - from));
    }
    return DistinctIgnoringCase(ids);
}

} // namespace

bool IsApprovedStatus(const QString& durumu)
{
    // Checked for every row of a load, so compared in place rather than on lowered copies.
    static const QString approved = QStringLiteral("Onaylandı");
    // The four-iterator form also compares lengths, so a longer or shorter status fails.
    // "ONAYLANDI" fails too: its last letter lowers to "i", not "ı".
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
    // The width comes from all identifiers, kept or not: with 120 of them the first row is "001".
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

RowsRead CountRowsRead(ListPageKind kind, const QString& pageText, const QStringList& rowIds, const ListMarkup& markup)
{
    const QStringList ids = IsArchiveKind(kind) ? statusCellIds(pageText, markup) : rowIds;
    ListParser parser(kind, pageText, markup);
    RowsRead count;
    for (const QString& rawId : ids) {
        const QString id = TrimBlanks(rawId);
        if (id.isEmpty())
            continue;
        // Counted before parsing, so a row that cannot be located still shows up as seen but not
        // read.
        ++count.seen;
        RowCells cells;
        if (parser.parseRow(id, cells) && allCellsRead(cells))
            ++count.read;
    }
    return count;
}
