#pragma once

#include "AppState.h"
#include "ListMarkup.h"

#include <QString>
#include <QStringList>

// The identifiers of the rows a load wants, in order of first appearance, each listed once (letter
// case ignored). List layouts: the indexes of the page script's "beyannameTipleri[" table.
// Archive layouts: the rows whose status cell shows " Onaylandı " right after its icon.
// The whole list is trimmed at both ends, which drops an empty identifier standing first or last.
QStringList CollectRowIds(ListPageKind kind, const QString& pageText);
// The same with the text's markup already indexed.
QStringList CollectRowIds(ListPageKind kind, const QString& pageText, const ListMarkup& markup);

// The archive text cut into lines at every status cell, joined by CR LF: what the debug dump shows.
QString StatusCellLines(const QString& pageText);
