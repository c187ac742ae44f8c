// The label fonts kept per thread, and the widths of the names measured in
// each (see the header).
#include "geodata/features/LabelFont.h"

#include "foundation/QuillonOptions.h"
#include "foundation/RecentlyUsed.h"
#include "foundation/TextWidthTable.h"
#include "foundation/WndFontMap.h"
#include "geodata/features/FeatureFont.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

namespace {

// Widths kept per font before they are forgotten, and fonts kept per thread.
constexpr size_t kMaxWidthsPerFont = 200000;
constexpr size_t kMaxFonts = 16;

const CQuillonOptions& OptionsOrDefaults(const CQuillonOptions* options)
{
    // A function-local static is initialised once, even with several threads calling. Being const,
    // it serves every thread that passes null options.
    static const CQuillonOptions defaults;
    return options ? *options : defaults;
}

QFont MadeFont(const CQuillonOptions& options, int pixelHeight, LabelUse use)
{
    QFont font = FeatureLabelFont(&options, pixelHeight);
    if (use == LabelUse::Drawn)
        font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

int ShapedHeight(int pixelHeight, LabelUse use)
{
    // A room font is shaped at most at kLargestShaped pixels. For example, a request of 4000
    // pixels is shaped at 256.
    return use == LabelUse::Drawn ? pixelHeight : std::min(pixelHeight, LabelFont::kLargestShaped);
}

// The factor from the height shaped at to the height asked for; no font is
// made larger than kLargestFontPixels.
double ScaleOf(int pixelHeight, int shapedHeight)
{
    const int made = std::min(shapedHeight, kLargestFontPixels);
    // A drawn font is shaped at its own height, so the ratio is 1. For a room font the ratio is
    // min(height, kLargestFontPixels) / min(height, 256, kLargestFontPixels). A zero or negative
    // height gives 1.
    return made > 0 ? static_cast<double>(std::min(pixelHeight, kLargestFontPixels)) / made : 1;
}

int Scaled(double value, double scale)
{
    // Rounds half away from zero.
    return static_cast<int>(std::lround(value * scale));
}

} // namespace

// Members are initialised in their declaration order, and later ones read earlier ones: the scale
// reads the shaped height, the metrics read the font, and the heights read the metrics. Reordering
// the fields in the header would make them read values not yet set.
LabelFont::LabelFont(const CQuillonOptions& options, int pixelHeight, QPaintDevice* device, LabelUse use)
    : m_face(options.FeatureFontName), m_style(options.FeatureFontStyle), m_pixelHeight(pixelHeight),
      m_dpiX(device ? device->logicalDpiX() : 0), m_dpiY(device ? device->logicalDpiY() : 0), m_screen(!device),
      m_use(use), m_shapedHeight(ShapedHeight(pixelHeight, use)),
      m_scale(ScaleOf(pixelHeight, m_shapedHeight)),
      m_font(MadeFont(options, m_shapedHeight, use)),
      m_metrics(device ? QFontMetrics(m_font, device) : QFontMetrics(m_font)),
      m_height(Scaled(m_metrics.height(), m_scale)), m_ascent(Scaled(m_metrics.ascent(), m_scale)),
      m_widths(std::make_unique<TextWidthTable<int>>())
{
}

LabelFont::~LabelFont() = default;

bool LabelFont::Is(const CQuillonOptions& options, int pixelHeight, QPaintDevice* device, LabelUse use) const
{
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    // The device is compared by its resolution, not its identity, so two devices with the same dpi
    // share one font. m_screen keeps a null device apart from a real one.
    return m_pixelHeight == pixelHeight && m_dpiX == dpiX && m_dpiY == dpiY && m_screen == !device && m_use == use &&
           m_style == options.FeatureFontStyle && m_face == options.FeatureFontName;
}

int LabelFont::Width(const CStringX& name)
{
    // The measuring function runs only for a name not yet in the table, and kMaxWidthsPerFont
    // limits how many widths one font keeps.
    return m_widths->Get(name, kMaxWidthsPerFont, [this](std::string_view text) {
        return Scaled(m_metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
                      m_scale);
    });
}

LabelFont& LabelFontFor(const CQuillonOptions* options, int pixelHeight, QPaintDevice* device, LabelUse use)
{
    const CQuillonOptions& chosen = OptionsOrDefaults(options);
    // Each thread keeps its own list, so no font or metrics object is used by two threads. At most
    // kMaxFonts fonts are kept per thread.
    thread_local std::vector<std::unique_ptr<LabelFont>> fonts;
    return FindOrMakeRecent(
        fonts, kMaxFonts, [&](const LabelFont& font) { return font.Is(chosen, pixelHeight, device, use); },
        [&] { return std::make_unique<LabelFont>(chosen, pixelHeight, device, use); });
}

} // namespace tarnwick
