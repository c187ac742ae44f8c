/*
 * Paints one list row from the MapSheetItem stored under Qt::UserRole: a background chosen by
 * selection state, a check box drawn by the style inside the row's check square, then the name's
 * first four characters to the right of that square. The painter is saved and restored around all
 * of it.
 */
#include "app/windows/MapSheetItemDelegate.h"

#include "app/windows/MapListCtrl.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

void CMapSheetItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const MapSheetItem sheet = index.data(Qt::UserRole).value<MapSheetItem>();
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, palette.color(selected ? QPalette::Highlight : QPalette::Base));
    const QRect square = CMapListCtrl::CheckSquare(option.rect);
    QStyleOptionButton box;
    // The box is shrunk by a sixth of the row height on every side: a 24-pixel row has a 24-pixel
    // square, a 4-pixel inset and a 16-pixel box.
    const int inset = option.rect.height() / 6;
    box.rect = square.adjusted(inset, inset, -inset, -inset);
    box.state = QStyle::State_Enabled | (sheet.ticked ? QStyle::State_On : QStyle::State_Off);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    // A sheet code has four characters.
    const QString code = QString::fromStdString(sheet.name).left(4);
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(option.rect.adjusted(square.width(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, code);
    painter->restore();
}
