/*
 * Reads the row and the folder straight from the widgets at each call, so a changed selection or
 * text takes effect at once.
 */
#include "ListViewFetchSource.h"

#include "ListViewRows.h"

#include <QLineEdit>
#include <QTreeWidget>

QTreeWidgetItem* FirstSelectedItem(const QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->isSelected())
            return item;
    }
    return nullptr;
}

ListViewFetchSource::ListViewFetchSource(QTreeWidget* list, QLineEdit* storageFolderEdit)
    : m_list(list), m_storageFolderEdit(storageFolderEdit)
{
}

std::optional<DeclarationRow> ListViewFetchSource::currentRow()
{
    if (!m_list)
        return std::nullopt;
    // Several rows may be selected; the topmost one counts.
    QTreeWidgetItem* item = FirstSelectedItem(m_list);
    if (!item)
        return std::nullopt;
    m_list->scrollToItem(item, QAbstractItemView::EnsureVisible);
    return RowOfItem(item);
}

QString ListViewFetchSource::storageFolder() const
{
    // Both widgets are held by QPointer, which turns null when the widget is destroyed; the folder
    // is then empty.
    return m_storageFolderEdit ? m_storageFolderEdit->text() : QString();
}
