/*
 * Previews one symbol, taken from the symbol table in its own order rather than the combo's: a
 * button-face fill, then the picture and name for a row inside the table. SetPreviewRow stores the
 * row and schedules a repaint; the strip is copied once at construction.
 */
#include "editing/GarminSymbolStatic.h"

#include "editing/GarminSymbolStrip.h"
#include "geodata/features/GarminSymbols.h"

#include <QPainter>

CGarminSymbolStatic::CGarminSymbolStatic(QWidget* parent) : QWidget(parent), m_strip(tarnwick::GarminSymbolStrip())
{
    // Each paint fills the whole rect first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CGarminSymbolStatic::~CGarminSymbolStatic() = default;

void CGarminSymbolStatic::SetPreviewRow(int row)
{
    m_previewRow = row;
    update();
}

QSize CGarminSymbolStatic::sizeHint() const
{
    return QSize(180, 24);
}

void CGarminSymbolStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (m_previewRow < 0 || m_previewRow >= kGarminSymbolCount)
        return;
    const GarminSymbol& symbol = GarminSymbols()[static_cast<size_t>(m_previewRow)];
    const int margin = (height() - tarnwick::kSymbolPictureSize) / 2;
    tarnwick::DrawSymbolPicture(painter, m_strip, QPoint(margin, margin), symbol.icon);
    QRect textRect = rect();
    textRect.setLeft(2 * margin + tarnwick::kSymbolPictureSize);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(symbol.name));
}
