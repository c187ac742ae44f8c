/*
 * Keeps one colour as a COLORREF int and paints it as a button: the style's bevel with its text
 * and icon removed, an optional focus rectangle, an optional right-aligned caption, and a swatch
 * placed by the chosen Geometry's function. The value is turned into a QColor only to paint it and
 * to seed the colour dialog, and the dialog's choice is turned back before it is stored and sent
 * with colourChosen. With AllowUnset on, kUnsetColour is drawn as a cross instead of a fill.
 */
#include "editing/ColourSwatchButton.h"

#include <QColorDialog>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace tarnwick {

// The low byte is red, the next green, the third blue, and the top byte is ignored: 0x0000FF gives
// pure red, 0xFF0000 pure blue.
QColor ColorRefToQColor(int32_t colorref)
{
    const auto bits = static_cast<uint32_t>(colorref);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

// toRgb first, so a colour held as HSV or another spec still gives its red, green and blue; (10,
// 20, 30) gives 0x1E140A and the top byte is always 0.
int32_t QColorToColorRef(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return static_cast<int32_t>(static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
                                (static_cast<uint32_t>(rgb.blue()) << 16));
}

ColourSwatchButton::ColourSwatchButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, [this] { ChooseColour(); });
}

ColourSwatchButton::~ColourSwatchButton() = default;

QRect ColourSwatchButton::InsetSwatch(const QRect& button)
{
    // A button 24 pixels high gets a swatch 6 pixels in from each edge.
    const int inset = button.height() / 4;
    return button.adjusted(inset, inset, -inset, -inset);
}

QRect ColourSwatchButton::SixthInsetSwatch(const QRect& button)
{
    // The edges of a push button's frame, two pixels each.
    const QRect inner = button.adjusted(2, 2, -2, -2);
    // A button 26 pixels high leaves 22 inside its frame, and the swatch sits 3 further in.
    const int inset = inner.height() / 6;
    return inner.adjusted(inset, inset, -inset, -inset);
}

QRect ColourSwatchButton::LeftSquareSwatch(const QRect& button)
{
    // A button 30 pixels high gives a swatch 5 pixels in, 20 wide and 20 high.
    const int inset = button.height() / 6;
    const QRect inflated = button.adjusted(inset, inset, -inset, -inset);
    return QRect(inflated.left(), inflated.top(), button.height() * 2 / 3, inflated.height());
}

void ColourSwatchButton::AllowUnset(bool allow)
{
    m_allowUnset = allow;
    update();
}

void ColourSwatchButton::SetGeometry(const Geometry& geometry)
{
    m_geometry = geometry;
    update();
}

void ColourSwatchButton::SetColour(int32_t colorref)
{
    m_colour = colorref;
    update();
}

bool ColourSwatchButton::ChooseColour()
{
    // Qt's own dialog: the same on every desktop, and one a test can answer.
    QColorDialog dialog(IsUnset() ? QColor(Qt::black) : ColorRefToQColor(m_colour), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The button shows the new colour before the signal goes out, so a slot that reads GetColour
    // gets the choice.
    SetColour(QColorToColorRef(dialog.selectedColor()));
    emit colourChosen(m_colour);
    return true;
}

void ColourSwatchButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton button;
    initStyleOption(&button);
    // Text and icon are cleared so that the style draws only the bevel; the caption, when wanted,
    // is drawn below.
    button.text.clear();
    button.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, button);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        const int inset = m_geometry.focusInset;
        focus.rect = rect().adjusted(inset, inset, -inset, -inset);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
    if (m_geometry.caption) {
        // The edges of a push button's frame, two pixels each.
        const QRect inner = rect().adjusted(2, 2, -2, -2);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, text());
    }
    const QRect swatch = m_geometry.swatch(rect());
    // Without AllowUnset, kUnsetColour is painted as a plain fill like any other value.
    if (!IsUnset()) {
        painter.fillRect(swatch, ColorRefToQColor(m_colour));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 2));
    // The cross is drawn in a centred square whose side is the swatch's smaller dimension, so a
    // wide swatch still gets straight diagonals.
    const int side = std::min(swatch.width(), swatch.height());
    const QRect square(swatch.center().x() - side / 2, swatch.center().y() - side / 2, side, side);
    painter.drawLine(square.topLeft(), square.bottomRight());
    painter.drawLine(square.topRight(), square.bottomLeft());
}

} // namespace tarnwick
