// The colour tables raster segments are corrected through: one curve for all
// three channels on screen, none when printing. Built once at start-up from
// the "Gamma" option, before any segment loads, and only read afterwards.
#pragma once

#include <array>
#include <cstdint>

// Fills the tables: c = trunc(255 × (i / 255)^(100 / (gamma + 100)) + 0.5).
// Gamma is taken within -90..900 (at -100 the exponent divides by zero, below
// it turns negative); 0 is the identity, larger values brighten mid-tones.
void BuildGammaTables(int gamma);

namespace tarnwick {

using GammaTable = std::array<uint8_t, 256>;

// The screen curve, and whether it leaves every value as it is (then loads skip it).
const GammaTable& ScreenGammaTable();
bool ScreenGammaIsIdentity();

} // namespace tarnwick
