#pragma once

#include "AppState.h"

#include <QStringView>
#include <vector>

// Where the markers that the list reading looks for stand in a list text, found in one pass. Every
// such marker starts with "<", ends with the "[" of the page script's table, or is the "»" that
// opens an archive line, so the pass stops only at those characters and sorts the markers out while
// their text is still in the cache. All positions are 0-based and ascending.
struct ListMarkup
{
    ListMarkup(ListPageKind kind, QStringView text);

    std::vector<int> tags; // every "<"
    // The tags (indexes into tags) that locate a row: "<TR id=row" in the list layouts,
    // "<TD id=durumTD" (exactly) in the archive layouts.
    std::vector<int> rowMarkerTags;
    qsizetype rowMarkerSize = 0;
    std::vector<int> rowEnds;        // list layouts: "</TR>"
    std::vector<int> tableEntries;   // list layouts: "beyannameTipleri[", letter case ignored
    std::vector<int> rowStartTags;   // archive layouts: the tags "<TR"
    std::vector<int> statusComments; // archive layouts: the comment after a status cell
    std::vector<int> statusCells;    // archive layouts: "<TD id=durumTD", letter case ignored
    std::vector<int> rowMarks;       // archive layouts: "»"
};

bool IsArchiveKind(ListPageKind kind);

// True when the text at `at` reads `pattern` with the letters A to Z compared ignoring case. No
// character outside ASCII folds onto such a letter, so this is the whole case-blind comparison for
// markers made of ASCII.
bool StartsWithIgnoringAsciiCase(QStringView text, qsizetype at, QStringView pattern);
