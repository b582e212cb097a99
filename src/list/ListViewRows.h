#pragma once

#include "DeclarationRow.h"

#include <QList>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

// ListView_BeyannameListesi: column 0 holds the caption SiraNo, columns 1 to 8 the sub-items BIndir
// to VergiDairesi; the row identifier has no column and rides along as Qt::UserRole data of column 0.
enum ListColumn
{
    ColSiraNo,
    ColBIndir,
    ColTIndir,
    ColAdSoyadUnvan,
    ColDurumu,
    ColTuru,
    ColDonemi,
    ColVergiNo,
    ColVergiDairesi,
    ListColumnCount
};

// The column captions, exactly as the list shows them (with their own spaces).
QStringList ListColumnCaptions();

// Columns, captions and behaviour of the list: report view, several rows selectable, whole rows,
// read-only, no root decoration.
void SetUpDeclarationList(QTreeWidget* list);

QTreeWidgetItem* MakeListItem(const DeclarationRow& row);
DeclarationRow RowOfItem(const QTreeWidgetItem* item);
void AppendRows(QTreeWidget* list, const QList<DeclarationRow>& rows);
