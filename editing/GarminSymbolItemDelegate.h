// Draws the entries of the Garmin symbol list: the picture and the name of
// each symbol, used ones in red; entries beyond the symbols (the bulk
// dialog's "**don't change**") as their text alone.
#pragma once

#include <QStyledItemDelegate>

class CGarminSymbolComboBox;

namespace tarnwick {

class GarminSymbolItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GarminSymbolItemDelegate(CGarminSymbolComboBox* combo);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The combo's width and the list's fixed entry height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CGarminSymbolComboBox* m_combo;
};

} // namespace tarnwick
