#include "geodata/features/FeatureFont.h"

#include "foundation/LogFont.h"
#include "foundation/QuillonOptions.h"
#include "foundation/WndFontMap.h"

#include <cstring>

namespace tarnwick {

QFont FeatureLabelFont(const CQuillonOptions* options, int pixelHeight)
{
    static const CQuillonOptions defaults;
    const CQuillonOptions& chosen = options ? *options : defaults;
    LogFont logFont;
    logFont.height = -pixelHeight;
    logFont.weight = (chosen.FeatureFontStyle & 1) ? 700 : 400;
    logFont.italic = (chosen.FeatureFontStyle & 2) ? 1 : 0;
    const std::string& face = chosen.FeatureFontName;
    const size_t length = Utf8PrefixLength(face, sizeof logFont.faceName - 1);
    std::memcpy(logFont.faceName, face.data(), length);
    return FontFromLogFont(logFont);
}

} // namespace tarnwick
