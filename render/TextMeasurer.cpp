// Measuring label texts in the reference fonts, each font made once per
// thread with the widths of the texts measured in it.
#include "render/TextMeasurer.h"

#include "foundation/RecentlyUsed.h"
#include "foundation/TextWidthTable.h"

#include <QFontMetricsF>

#include <memory>
#include <vector>

namespace tarnwick {
namespace {

// Widths kept per face before they are forgotten, and faces kept per thread.
constexpr size_t kMaxWidthsPerFace = 200000;
constexpr size_t kMaxFaces = 8;

// A face and style at the reference size with the widths measured in it:
// the user features' labels are placed again at every repaint, and a font
// and its metrics made for each label cost more than the placing.
struct ReferenceFace {
    ReferenceFace(const CStringX& faceFamily, bool isBold, bool isItalic)
        : family(faceFamily), bold(isBold), italic(isItalic), metrics(ReferenceLabelFont(family, bold, italic))
    {
    }

    CStringX family;
    bool bold = false;
    bool italic = false;
    QFontMetricsF metrics;
    TextWidthTable<double> widths;
};

// The face made on first use on this thread; the faces used last are kept.
ReferenceFace& ReferenceFaceFor(const CStringX& family, bool bold, bool italic)
{
    thread_local std::vector<std::unique_ptr<ReferenceFace>> faces;
    return FindOrMakeRecent(
        faces, kMaxFaces,
        [&](const ReferenceFace& face) { return face.family == family && face.bold == bold && face.italic == italic; },
        [&] { return std::make_unique<ReferenceFace>(family, bold, italic); });
}

} // namespace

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
    ReferenceFace& face = ReferenceFaceFor(family, bold, italic);
    const double width = face.widths.Get(text, kMaxWidthsPerFace, [&](std::string_view shaped) {
        return face.metrics.horizontalAdvance(LabelText(shaped));
    });
    return width * emSize / kReferenceEmPixels;
}

const ITextMeasurer& FontTextMeasurer()
{
    static const CFontTextMeasurer measurer;
    return measurer;
}

} // namespace tarnwick
