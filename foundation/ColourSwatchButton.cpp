/*
 * Draws a plain push-button frame with the stored colour as a filled rectangle on its face, and on
 * a click opens a colour dialog. A chosen colour is stored through SetColour, which repaints, and
 * is then announced by colourChanged. ToQColor and FromQColor convert between the stored
 * 0x00BBGGRR layout and QColor's channels.
 */
#include "foundation/ColourSwatchButton.h"

#include <QColorDialog>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

ColourSwatchButton::ColourSwatchButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] { ChooseColour(); });
}

void ColourSwatchButton::SetColour(uint32_t colour)
{
    // The top byte is dropped so that GetColour and the emitted value stay within 24 bits; for
    // example, 0xFF123456 is kept as 0x00123456.
    m_colour = colour & 0x00FFFFFF;
    update();
}

QRect ColourSwatchButton::SwatchRect(const QRect& button)
{
    const int height = button.height();
    const int inset = height / 6;
    QRect swatch = button.adjusted(inset, inset, -inset, -inset);
    // For a 30-pixel-high button the inset is 5 and the swatch is 20 wide; only the width is set,
    // so the left edge stays at the inset.
    swatch.setWidth(height * 2 / 3);
    return swatch;
}

QColor ColourSwatchButton::ToQColor(uint32_t colour)
{
    return QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

uint32_t ColourSwatchButton::FromQColor(const QColor& colour)
{
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}

bool ColourSwatchButton::ChooseColour()
{
    // Qt's own dialog, so that it looks and behaves the same everywhere (and a test can answer it).
    QColorDialog dialog(ToQColor(m_colour), window());
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    SetColour(FromQColor(dialog.selectedColor()));
    emit colourChanged(m_colour);
    return true;
}

void ColourSwatchButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    // The button's frame, pushed while it is held down.
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect inside = rect();
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = inside.adjusted(1, 1, -1, -1);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    painter.fillRect(SwatchRect(inside), ToQColor(m_colour));
}
