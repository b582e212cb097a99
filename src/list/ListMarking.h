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

// Left and Right in the list: the cursor to the cell beside it in the row, where Space finds the mark
// (the list selects whole rows, so its own arrows do not go along the row).
void MoveCursorColumn(QTreeWidget* list, int step);

// Space in the list: the mark under the cursor switched on the selected rows (the current row when
// none is selected), as the menu's "İndir." and "İndirme." set it: in "B. İndir" the declaration's,
// in "T. İndir" the accrual's, in any other column both. The current row decides: a mark that reads
// "Evet" (both, for both) turns "Hayır" on them all, any other turns "Evet".
void ToggleMarkAtCursor(QTreeWidget* list);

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
