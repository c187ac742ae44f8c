#include "render/TextMeasurer.h"

#include <QFontMetricsF>

namespace tarnwick {

QFont ReferenceLabelFont(const CStringX& family, bool bold, bool italic)
{
    QFont font(LabelText(family));
    font.setPixelSize(kReferenceEmPixels);
    font.setBold(bold);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

double CFontTextMeasurer::MeasureWidth(std::string_view text, const CStringX& family, bool bold, bool italic,
                                       double emSize) const
{
    if (text.empty() || !(emSize > 0))
        return 0;
    const QFontMetricsF metrics(ReferenceLabelFont(family, bold, italic));
    return metrics.horizontalAdvance(LabelText(text)) * emSize / kReferenceEmPixels;
}

const ITextMeasurer& FontTextMeasurer()
{
    static const CFontTextMeasurer measurer;
    return measurer;
}

} // namespace tarnwick
