/*
 * Paints the entries of the symbol combo's list: a base fill, then for rows inside the display
 * table the symbol's picture and its name in place of the code text, and for other rows their text
 * alone. A row under the combo's used count gets red text, or a red background when it is
 * selected. The delegate keeps a pointer to its combo, which is also its parent, and asks it for
 * the rows, the used count and the strip on each paint.
 */
#include "editing/GarminSymbolItemDelegate.h"

#include "editing/GarminSymbolComboBox.h"
#include "editing/GarminSymbolStrip.h"

#include <QPainter>
#include <algorithm>

namespace tarnwick {
namespace {

const QColor kUsedRed(255, 0, 0);

} // namespace

GarminSymbolItemDelegate::GarminSymbolItemDelegate(CGarminSymbolComboBox* combo)
    : QStyledItemDelegate(combo), m_combo(combo)
{
}

void GarminSymbolItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const QPalette& palette = option.palette;
    const QRect rect = option.rect;
    painter->save();
    painter->fillRect(rect, palette.color(QPalette::Base));

    const auto& rows = m_combo->GetDisplayRows();
    const int row = index.row();
    QString text = index.data(Qt::DisplayRole).toString();
    QRect textRect = rect;
    if (row >= 0 && row < kGarminSymbolCount && row < static_cast<int>(rows.size())) {
        // For a 25-pixel entry the margin is (25 - 16) / 2 = 4, so the picture sits at (4, 4) and
        // the text starts 24 pixels in.
        const int margin = (rect.height() - kSymbolPictureSize) / 2;
        DrawSymbolPicture(*painter, m_combo->GetStrip(), rect.topLeft() + QPoint(margin, margin),
                          rows[static_cast<size_t>(row)].icon);
        text = QString::fromUtf8(rows[static_cast<size_t>(row)].name);
        textRect.setLeft(rect.left() + 2 * margin + kSymbolPictureSize);
    }

    const bool used = row >= 0 && row < m_combo->GetUsedCount();
    const bool selected = option.state & QStyle::State_Selected;
    QColor textColour = palette.color(QPalette::Text);
    QColor background = palette.color(QPalette::Base);
    if (selected) {
        textColour = palette.color(QPalette::HighlightedText);
        background = used ? kUsedRed : palette.color(QPalette::Highlight);
    } else if (used) {
        textColour = kUsedRed;
    }
    // The background lies behind the text only, as an opaque line of text has it.
    const QFontMetrics metrics(option.font);
    const int height = metrics.height();
    // The fill is one font height tall, centred like the text drawn below, and no wider than the
    // text rect.
    const QRect behind(textRect.left(), textRect.top() + (textRect.height() - height) / 2,
                       std::min(metrics.horizontalAdvance(text), textRect.width()), height);
    painter->fillRect(behind, background);
    painter->setFont(option.font);
    painter->setPen(textColour);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

QSize GarminSymbolItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(m_combo->width(), CGarminSymbolComboBox::kItemHeight);
}

} // namespace tarnwick
