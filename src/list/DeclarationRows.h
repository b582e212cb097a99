#pragma once

#include "AppState.h"
#include "DeclarationRow.h"
#include "ListMarkup.h"

#include <QList>
#include <QString>
#include <QStringList>

// True when the status reads "Onaylandı" with only the letters A to Z lowered on both sides (the
// portal's Turkish letters are compared as they are).
bool IsApprovedStatus(const QString& durumu);

// The rows a load lists: each identifier trimmed, parsed from the accumulated text, kept when it is
// located and approved, numbered from 1 zero-padded to the width of the identifier count, and
// marked for both documents.
QList<DeclarationRow> BuildDeclarationRows(ListPageKind kind, const QString& pageText, const QStringList& rowIds);
// The same with the text's markup already indexed.
QList<DeclarationRow> BuildDeclarationRows(ListPageKind kind, const QString& pageText, const QStringList& rowIds,
                                           const ListMarkup& markup);

// The rows the pages show, whatever their status: the identifiers of the list layouts' script table,
// and in the archive layouts the row of every status cell. read counts those whose six cells could
// all be read.
struct RowsRead
{
    int seen = 0;
    int read = 0;
};
RowsRead CountRowsRead(ListPageKind kind, const QString& pageText, const QStringList& rowIds, const ListMarkup& markup);
