#pragma once

#include "AppState.h"

#include <QString>

// The portal's own script calls that open a row's declaration and accrual documents.
struct RowScripts
{
    bool found = false;  // at least one of the two scripts is not empty
    QString declaration; // "beyannameGoruntule(…)"
    QString accrual;     // "tahakkukGoruntule(…)"

    friend bool operator==(const RowScripts&, const RowScripts&) = default;
};

// Finds a row's document scripts in the stored list text. The list layouts keep them inside the
// row's "<TR id=row…" segment; the archive layouts are searched as a whole for calls whose first
// argument is the row id. The match is by text: an id that begins a longer one finds that row too
// when it comes first. Nothing is found for the kind None or an empty text.
RowScripts FindRowScripts(const QString& storedListHtml, const QString& rowId, ListPageKind kind);
