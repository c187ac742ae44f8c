// A push button showing a colour as a swatch on its face; a click lets the
// user pick another colour. Colours are kept as the program stores them:
// 0x00BBGGRR.
#pragma once

#include <QPushButton>

#include <cstdint>

class ColourSwatchButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourSwatchButton(QWidget* parent = nullptr);

    uint32_t GetColour() const { return m_colour; }
    void SetColour(uint32_t colour);

    // The swatch within the button's rectangle: shrunk by a sixth of its
    // height on every side, two thirds of its height wide.
    static QRect SwatchRect(const QRect& button);
    static QColor ToQColor(uint32_t colour);
    static uint32_t FromQColor(const QColor& colour);

    // Asks for a colour starting at the current one; true when one was taken.
    bool ChooseColour();

signals:
    void colourChanged(uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_colour = 0;
};
