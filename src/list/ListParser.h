#pragma once

#include "AppState.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <unordered_map>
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
// text from its start for every row; the markers that locate a row are indexed once instead, so a
// load of many thousands of rows costs about one pass over the text and not one pass per row.
class ListParser
{
public:
    ListParser(ListPageKind kind, const QString& pageText);

    // False, with all six cells "?", when the row cannot be located (or the kind is None).
    bool parseRow(const QString& rowId, RowCells& cells);

private:
    void indexMarkers();
    int firstRowMarker(const QString& key);
    bool parseListRow(const QString& rowId, RowCells& cells);
    bool parseArchiveRow(const QString& rowId, RowCells& cells);

    ListPageKind m_kind;
    QString m_text;
    QString m_rowMarker;               // the fixed start of the marker that locates a row
    std::vector<int> m_tags;           // 0-based positions of every "<", ascending
    std::vector<int> m_rowMarkers;     // 1-based positions of m_rowMarker, ascending
    std::vector<int> m_rowMarkerTags;  // the index in m_tags of each of them
    std::vector<int> m_rowEnds;        // "</TR>" (list layout)
    std::vector<int> m_statusComments; // the comment after an archive status cell
    std::vector<int> m_rowStarts;      // "<TR" (archive layout)
    std::vector<int> m_rowStartTags;   // the index in m_tags of each of them
    // For each key length asked so far: the first marker (index in m_rowMarkers) of every key.
    std::unordered_map<qsizetype, QHash<QStringView, int>> m_firstMarkerByKey;
};

// One row without a prepared index: the same answer as ListParser, at the cost of indexing the text.
bool ParseDeclarationRow(ListPageKind kind, const QString& pageText, const QString& rowId, RowCells& cells);
