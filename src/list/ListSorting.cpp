#include "ListSorting.h"

#include "ListCollation.h"

#include <QTreeWidget>
#include <algorithm>
#include <vector>

namespace {

const QChar kSortSeparator = QChar(0x00F8); // "ø"

// The sort text of a row: its column text followed by "ø". Rows whose texts compare equal keep their
// current order. Writing the current position after the "ø" and comparing it as text would order
// equal rows 10 before 9, and so reshuffle them on every further click once ten or more rows share
// a value (a column of one status, one period); keeping them in place makes a second click leave
// the list as it is.
QString sortText(const QTreeWidgetItem* item, int column)
{
    const QString cell = column < item->columnCount() ? item->text(column) : QString();
    return cell + kSortSeparator;
}

} // namespace

void SortByColumn(QTreeWidget* list, int column)
{
    const int count = list->topLevelItemCount();
    if (count == 0)
        return;

    const QCollator collator = ListCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
        keys.push_back(collator.sortKey(sortText(list->topLevelItem(i), column)));
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });

    QList<QTreeWidgetItem*> items = list->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(count);
    // Each row is taken by the index it was sorted with, so a cell that itself holds an "ø" cannot
    // duplicate or drop a row.
    for (const int index : order)
        sorted.append(items[index]);
    list->addTopLevelItems(sorted);
    list->clearSelection();
}
