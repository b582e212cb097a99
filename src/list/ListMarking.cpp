/*
 * Keeps the download marks as the texts "Evet" and "Hayır" in two columns of the list, so the tree
 * widget itself holds them. Marking by key goes by the selected rows: ToggleMarkAtCursor picks
 * columns and value, and MarkSelectedRows writes them. Bulk marking goes by status:
 * RefillStatusList gathers the entries from the rows, and BulkMarkByStatus reads the ticks set on
 * them, so the entries are only as current as the last refill.
 */
#include "ListMarking.h"

#include "ListCollation.h"
#include "ListText.h"
#include "ListViewRows.h"
#include "UserMessages.h"

#include <QCheckBox>
#include <QListWidget>
#include <QSet>
#include <QTreeWidget>
#include <algorithm>

namespace {

QString markText(bool mark)
{
    return mark ? QStringLiteral("Evet") : QStringLiteral("Hayır");
}

// The control keeps its entries sorted as a user reads them, so a new entry goes in before the
// first one that collates after it.
void insertSorted(QListWidget* statusList, const QCollator& collator, const QString& status)
{
    // With entries A and C, a new B stops at index 1; when no entry collates after it, the index
    // reaches the count and the entry is appended.
    int at = 0;
    while (at < statusList->count() && collator.compare(statusList->item(at)->text(), status) <= 0)
        ++at;
    auto* item = new QListWidgetItem(status);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a tick box only once the item has a check state, so even the unticked state must be
    // set.
    item->setCheckState(Qt::Unchecked);
    statusList->insertItem(at, item);
}

bool holdsIgnoringCase(const QListWidget* statusList, const QCollator& collator, const QString& status)
{
    for (int i = 0; i < statusList->count(); ++i) {
        if (collator.compare(statusList->item(i)->text(), status) == 0)
            return true;
    }
    return false;
}

} // namespace

void MarkSelectedRows(QTreeWidget* list, MarkKind kind, bool mark)
{
    const int column = kind == MarkKind::Beyanname ? ColBIndir : ColTIndir;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->isSelected())
            item->setText(column, markText(mark));
    }
}

void MoveCursorColumn(QTreeWidget* list, int step)
{
    const QModelIndex current = list->currentIndex();
    if (!current.isValid())
        return;
    // The cursor stops at the outer columns: a step of -1 from column 0 gives -1, which is raised
    // to 0.
    const int column = std::clamp(current.column() + step, 0, list->columnCount() - 1);
    list->selectionModel()->setCurrentIndex(current.sibling(current.row(), column), QItemSelectionModel::NoUpdate);
}

void ToggleMarkAtCursor(QTreeWidget* list)
{
    QTreeWidgetItem* current = list->currentItem();
    if (!current)
        return;
    // MarkSelectedRows skips unselected rows, so without this the key would change nothing; the
    // row stays selected afterwards.
    if (list->selectedItems().isEmpty())
        current->setSelected(true);
    const int column = list->currentColumn();
    QList<int> columns;
    if (column == ColBIndir || column == ColTIndir)
        columns = {column};
    else
        columns = {ColBIndir, ColTIndir};
    // Settled before any row is written. With "Evet" and "Hayır" under a both-column cursor it
    // ends false, so both become "Evet"; the next press finds both marked and writes "Hayır".
    bool allMarked = true;
    for (const int c : columns)
        allMarked = allMarked && current->text(c) == markText(true);
    for (const int c : columns)
        MarkSelectedRows(list, c == ColBIndir ? MarkKind::Beyanname : MarkKind::Tahakkuk, !allMarked);
}

void RefillStatusList(const BulkSelectionControls& controls, QTreeWidget* list)
{
    controls.tahakkuk->setChecked(false);
    controls.beyanname->setChecked(false);
    controls.statusList->clear();

    const QCollator collator = ListCollator();
    QSet<QString> seen; // texts already looked at, to spare the collator on thousands of rows
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QString status = TrimBlanks(list->topLevelItem(i)->text(ColDurumu));
        if (status.isEmpty() || seen.contains(status))
            continue;
        seen.insert(status);
        // The set knows only exact texts, so a new spelling may still equal an entry for the
        // collator.
        if (!holdsIgnoringCase(controls.statusList, collator, status))
            insertSorted(controls.statusList, collator, status);
    }
}

void BulkMarkByStatus(const BulkSelectionControls& controls, QTreeWidget* list, bool mark, UserMessages& messages)
{
    // Checked before the type ticks, so an empty list brings no message.
    if (controls.statusList->count() == 0 || list->topLevelItemCount() == 0)
        return;
    const bool beyanname = controls.beyanname->isChecked();
    const bool tahakkuk = controls.tahakkuk->isChecked();
    if (!beyanname && !tahakkuk) {
        messages.showMessage(QStringLiteral("Seçme/Kaldırma işlemi yapmak istediğiniz türü seçmediniz."));
        return;
    }
    for (int s = 0; s < controls.statusList->count(); ++s) {
        const QListWidgetItem* entry = controls.statusList->item(s);
        if (entry->checkState() != Qt::Checked)
            continue;
        const QString status = TrimBlanks(entry->text());
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (TrimBlanks(item->text(ColDurumu)) != status)
                continue;
            if (beyanname)
                item->setText(ColBIndir, markText(mark));
            if (tahakkuk)
                item->setText(ColTIndir, markText(mark));
        }
    }
}
