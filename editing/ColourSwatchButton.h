// A push button that shows a colour as a swatch and lets the user choose
// another with the colour dialog. The colour is kept as stored records keep
// it, a COLORREF (0x00BBGGRR); it is converted only to paint and to choose.
// Where a button may also stand for "no colour chosen" (-1: the features
// edited together differ), that state shows as a cross.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QRect>
#include <cstdint>

namespace tarnwick {

QColor ColorRefToQColor(int32_t colorref);
int32_t QColorToColorRef(const QColor& colour);

class ColourSwatchButton : public QPushButton {
    Q_OBJECT
public:
    // Where the focus rectangle and the swatch lie within the button.
    struct Geometry {
        int focusInset;
        QRect (*swatch)(const QRect& button);
        // The button's text drawn right-aligned and vertically centred within its edges.
        bool caption;
    };
    // The swatch fills the button but for a quarter of its height all round.
    static QRect InsetSwatch(const QRect& button);
    static constexpr Geometry kInsetGeometry{3, InsetSwatch, false};
    // Within the button's edges, a sixth of what is left all round.
    static QRect SixthInsetSwatch(const QRect& button);
    static constexpr Geometry kSixthInsetGeometry{3, SixthInsetSwatch, false};
    // A square on the left: the button less a sixth of its height all round,
    // two thirds of its height wide; the caption to its right.
    static QRect LeftSquareSwatch(const QRect& button);
    static constexpr Geometry kCaptionedSquareGeometry{3, LeftSquareSwatch, true};
    static constexpr int32_t kUnsetColour = -1;

    explicit ColourSwatchButton(QWidget* parent = nullptr);
    ~ColourSwatchButton() override;

    void SetGeometry(const Geometry& geometry);
    // -1 shows as a cross and the colour dialog starts at black for it.
    void AllowUnset(bool allow);
    bool IsUnset() const { return m_allowUnset && m_colour == kUnsetColour; }

    int32_t GetColour() const { return m_colour; }
    // Shows the colour; the value is kept exactly as given.
    void SetColour(int32_t colorref);
    // The colour dialog, starting at the colour; true when the user chose one,
    // which the button then shows. A cancelled dialog changes nothing.
    bool ChooseColour();

signals:
    void colourChosen(int32_t colorref);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t m_colour = 0;
    Geometry m_geometry = kInsetGeometry;
    bool m_allowUnset = false;
};

} // namespace tarnwick
