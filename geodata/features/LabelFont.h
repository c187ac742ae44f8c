// The font of user-feature labels at one pixel height on one kind of paint
// device, made once and kept per thread with the widths of the names
// measured in it: a repaint measures and draws every label in view, and a
// font and its metrics made for each label cost more than the drawing.
#pragma once

#include "foundation/StringX.h"

#include <QFont>
#include <QFontMetrics>

#include <memory>

class CQuillonOptions;
class QPaintDevice;

namespace tarnwick {

template <class Width>
class TextWidthTable;

// What a label font is for: drawing labels (antialiased, measured exactly),
// or the room labels take in a feature's extent. A font taller than a few
// hundred pixels has its shapes loaded anew for every text measured (its
// glyphs are too large to keep), and the room of a label of the extent's
// height (the series' scale times the zoom: thousands of pixels on small
// scales) is measured at most at kLargestShaped pixels and scaled.
enum class LabelUse { Drawn, Room };

class LabelFont {
public:
    static constexpr int kLargestShaped = 256;

    // The options' feature face and style (the defaults for null options) at
    // the height in pixels, measured on the device (the screen when null).
    LabelFont(const CQuillonOptions& options, int pixelHeight, QPaintDevice* device, LabelUse use);
    ~LabelFont();
    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;

    // The font labels are drawn in.
    const QFont& Font() const { return m_font; }
    int Height() const { return m_height; }
    int Ascent() const { return m_ascent; }
    // The name's width in pixels, shaped the first time only.
    int Width(const CStringX& name);

    // Made for the same options, height, device resolution and use.
    bool Is(const CQuillonOptions& options, int pixelHeight, QPaintDevice* device, LabelUse use) const;

private:
    std::string m_face;
    int m_style = 0;
    int m_pixelHeight = 0;
    int m_dpiX = 0;
    int m_dpiY = 0;
    bool m_screen = false;
    LabelUse m_use = LabelUse::Drawn;
    // The height shaped at, and the factor to the height asked for.
    int m_shapedHeight = 0;
    double m_scale = 1;
    QFont m_font;
    QFontMetrics m_metrics;
    int m_height = 0;
    int m_ascent = 0;
    std::unique_ptr<TextWidthTable<int>> m_widths;
};

// The label font of the options for the height and device, made on first use
// on this thread (the loader threads draw labels on their segments); the
// fonts used last are kept.
LabelFont& LabelFontFor(const CQuillonOptions* options, int pixelHeight, QPaintDevice* device, LabelUse use);

} // namespace tarnwick
