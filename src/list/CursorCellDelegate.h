#pragma once

#include <QStyledItemDelegate>

// Draws the list's cells as usual and frames the cell under the keyboard's cursor while the list has
// the focus: the list selects whole rows, so without the frame nothing shows in which column Space
// switches a mark.
class CursorCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
