/*
 * Converts declaration rows to tree items and back, the row's identifier travelling with its item
 * as undisplayed data.
 */
#include "ListViewRows.h"

#include <QTreeWidget>

void SetUpDeclarationList(QTreeWidget* list)
{
    list->setColumnCount(ListColumnCount);
    list->setHeaderLabels(ListColumnCaptions());
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own sorting would move rows as they are added and override the order SortByColumn sets.
    list->setSortingEnabled(false);
}

QTreeWidgetItem* MakeListItem(const DeclarationRow& row)
{
    // Texts land in columns by position, so this order must match the Col constants RowOfItem
    // reads by.
    auto* item = new QTreeWidgetItem(QStringList{row.SiraNo, row.BIndir, row.TIndir, row.AdSoyadUnvan, row.Durumu,
                                                 row.Turu, row.Donemi, row.VergiNo, row.VergiDairesi});
    item->setData(ColSiraNo, Qt::UserRole, row.RowId);
    return item;
}

DeclarationRow RowOfItem(const QTreeWidgetItem* item)
{
    // Also filled by position: the order must follow DeclarationRow's own.
    return {item->text(ColSiraNo),       item->text(ColBIndir),
            item->text(ColTIndir),       item->text(ColAdSoyadUnvan),
            item->text(ColDurumu),       item->text(ColTuru),
            item->text(ColDonemi),       item->text(ColVergiNo),
            item->text(ColVergiDairesi), item->data(ColSiraNo, Qt::UserRole).toString()};
}

void AppendRows(QTreeWidget* list, const QList<DeclarationRow>& rows)
{
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const DeclarationRow& row : rows)
        items.append(MakeListItem(row));
    // The list takes ownership of the items here.
    list->addTopLevelItems(items);
}
