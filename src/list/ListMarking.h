#pragma once

class QCheckBox;
class QListWidget;
class QTreeWidget;
class UserMessages;

// Which download mark a menu entry changes: BIndir (the declaration) or TIndir (the accrual).
enum class MarkKind
{
    Beyanname,
    Tahakkuk
};

// Sets the mark of every selected row to "Evet" (mark true) or "Hayır"; other rows stay as they are.
void MarkSelectedRows(QTreeWidget* list, MarkKind kind, bool mark);

// The page "Toplu Seçme.": the status list with a tick box per entry and the two type tick boxes.
struct BulkSelectionControls
{
    QListWidget* statusList = nullptr; // CheckListBox_BeyannameDurumListesi
    QCheckBox* beyanname = nullptr;    // CheckBox_TopluSecme_Beyanname
    QCheckBox* tahakkuk = nullptr;     // CheckBox_TopluSecme_Tahakkuk
};

// TabSheet_YuklemeIslemleri_TopluIsaretlemeShow: clears both type ticks and refills the status list
// with the distinct statuses of the rows (letter case ignored), unticked, in collation order.
void RefillStatusList(const BulkSelectionControls& controls, QTreeWidget* list);

// "İŞARETLE" (mark true) and "KALDIR": sets the ticked types' marks on the rows whose status is ticked.
void BulkMarkByStatus(const BulkSelectionControls& controls, QTreeWidget* list, bool mark, UserMessages& messages);
