// Draws a row of the map-sheet list: the selection or window colour, a check
// box in a square as wide as the row is high, and the sheet's four-character code.
#pragma once

#include <QStyledItemDelegate>

class CMapSheetItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
