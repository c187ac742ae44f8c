// Widths of label texts behind a small interface, so that placement can be
// checked with letters of a fixed width; the real measure takes the font's
// advance widths. Label fonts are made at one large reference size and scaled,
// so that texts take fractional sizes.
#pragma once

#include "foundation/StringX.h"

#include <QFont>
#include <QString>
#include <string_view>

namespace tarnwick {

class ITextMeasurer {
public:
    virtual ~ITextMeasurer() = default;
    // The advance width of the UTF-8 text set in the face at the em size; the
    // width comes in the unit of the em size.
    virtual double MeasureWidth(std::string_view text, const CStringX& family, bool bold, bool italic,
                                double emSize) const = 0;
};

// The em size, in pixels, of the fonts that label texts are shaped and drawn with.
inline constexpr int kReferenceEmPixels = 256;

// The face at the reference size, without hinting, so that advances scale
// linearly to any size.
QFont ReferenceLabelFont(const CStringX& family, bool bold, bool italic);

inline QString LabelText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Advance widths from QFontMetricsF, without any padding around the text.
class CFontTextMeasurer final : public ITextMeasurer {
public:
    double MeasureWidth(std::string_view text, const CStringX& family, bool bold, bool italic,
                        double emSize) const override;
};

// The measurer labels use unless told otherwise.
const ITextMeasurer& FontTextMeasurer();

} // namespace tarnwick
