#pragma once

#include "FetchRowSource.h"

#include <QPointer>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The first selected item of the list in the list's own order (the selection order Qt keeps is not
// the one the download names files after); null when none is selected.
QTreeWidgetItem* FirstSelectedItem(const QTreeWidget* list);

// The main window's controls as the fetch's row source: ListView_BeyannameListesi and
// Edit_DepolamaKonumu.
class ListViewFetchSource : public FetchRowSource
{
public:
    ListViewFetchSource(QTreeWidget* list, QLineEdit* storageFolderEdit);

    std::optional<DeclarationRow> currentRow() override;
    QString storageFolder() const override;

private:
    QPointer<QTreeWidget> m_list;
    QPointer<QLineEdit> m_storageFolderEdit;
};
