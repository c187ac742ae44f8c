// The font of user-feature labels: the options' feature face and style at a
// pixel height.
#pragma once

#include <QFont>

class CQuillonOptions;

namespace tarnwick {

// The options' "FeatureFontName", bold when bit 0 of "FeatureFontStyle" is
// set and italic when bit 1 is, with the character height in pixels. Null
// options give the defaults.
QFont FeatureLabelFont(const CQuillonOptions* options, int pixelHeight);

} // namespace tarnwick
