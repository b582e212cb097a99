#include "ListSorting.h"

#include "ListCollation.h"

#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

const QChar kSortSeparator = QChar(0x00F8); // "ø"

// The sort text of the row at position i: its column text, "ø" and i in decimal. The position takes
// part in the comparison as ordinary characters.
QString sortText(const QTreeWidgetItem* item, int column, int i)
{
    const QString cell = column < item->columnCount() ? item->text(column) : QString();
    return cell + kSortSeparator + QString::number(i);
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
        keys.push_back(collator.sortKey(sortText(list->topLevelItem(i), column, i)));
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[a].compare(keys[b]) < 0; });

    QList<QTreeWidgetItem*> items = list->invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(count);
    // Each row is taken by the index it was sorted with, not by reading the position back out of its
    // sort text, so a cell that itself holds an "ø" cannot duplicate or drop a row.
    for (const int index : order)
        sorted.append(items[index]);
    list->addTopLevelItems(sorted);
    list->clearSelection();
}
