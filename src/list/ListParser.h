#pragma once

#include "AppState.h"
#include "FirstKeyTable.h"
#include "ListMarkup.h"

#include <QString>
#include <optional>
#include <vector>

// The six cells the parser reads of a row. A cell it does not fill holds "?".
struct RowCells
{
    QString AdSoyadUnvan = QStringLiteral("?");
    QString Durumu = QStringLiteral("?");
    QString Turu = QStringLiteral("?");
    QString Donemi = QStringLiteral("?");
    QString VergiNo = QStringLiteral("?");
    QString VergiDairesi = QStringLiteral("?");

    friend bool operator==(const RowCells&, const RowCells&) = default;
};

// Reads declaration rows out of the accumulated text of a list load, with the list layout's or the
// archive layout's cell grammar as the page kind asks. The results are those of searching the whole
// text from its start for every row; the markers that locate a row are indexed once instead (the
// markup of the same kind and text), so a load of many thousands of rows costs about one pass over
// the text and not one pass per row.
class ListParser
{
public:
    ListParser(ListPageKind kind, const QString& pageText, const ListMarkup& markup);
    Q_DISABLE_COPY_MOVE(ListParser) // its tables look into its own copy of the text

    // False, with all six cells "?", when the row cannot be located (or the kind is None).
    bool parseRow(const QString& rowId, RowCells& cells);

private:
    int firstRowMarker(const QString& key);
    int rowMarkerPosition(int marker) const;
    void prefetchNextRow(int marker, qsizetype charsBefore, qsizetype charsAfter) const;
    bool parseListRow(const QString& rowId, RowCells& cells);
    bool parseArchiveRow(const QString& rowId, RowCells& cells);

    ListPageKind m_kind;
    QString m_text;
    const ListMarkup& m_markup;
    std::vector<int> m_keyStarts; // where the identifier after each row marker starts
    // The first row marker of every key, whatever its length.
    std::optional<FirstKeyTable> m_firstMarkers;
};

// One row without a prepared index: the same answer as ListParser, at the cost of indexing the text.
bool ParseDeclarationRow(ListPageKind kind, const QString& pageText, const QString& rowId, RowCells& cells);
