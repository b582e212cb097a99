#pragma once

#include "DeclarationRow.h"
#include "ListColumns.h"

#include <QList>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// Columns, captions and behaviour of the list: report view, several rows selectable, whole rows,
// read-only, no root decoration.
void SetUpDeclarationList(QTreeWidget* list);

QTreeWidgetItem* MakeListItem(const DeclarationRow& row);
DeclarationRow RowOfItem(const QTreeWidgetItem* item);
void AppendRows(QTreeWidget* list, const QList<DeclarationRow>& rows);
