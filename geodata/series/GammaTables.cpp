/*
 * Holds one 256-entry colour curve and a flag saying whether it leaves every value unchanged.
 * Until BuildGammaTables runs, the table is the identity and the flag is true, so loads done
 * before it skip correction.
 */
#include "geodata/series/GammaTables.h"

#include <algorithm>
#include <cmath>

namespace {

tarnwick::GammaTable g_screen = [] {
    tarnwick::GammaTable table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return table;
}();
bool g_identity = true;

} // namespace

void BuildGammaTables(int gamma)
{
    gamma = std::clamp(gamma, -90, 900);
    // Example: gamma 100 gives exponent 0.5, so i = 64 maps to trunc(255 × 0.501 + 0.5) = 128.
    // Gamma -90 gives exponent 10.
    const double exponent = 100.0 / (gamma + 100);
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        const double c = std::trunc(255.0 * std::pow(i / 255.0, exponent) + 0.5);
        g_screen[static_cast<size_t>(i)] = static_cast<uint8_t>(std::clamp(c, 0.0, 255.0));
        // The flag clears at the first entry that differs; gamma 0 keeps it true.
        identity = identity && g_screen[static_cast<size_t>(i)] == i;
    }
    g_identity = identity;
}

namespace tarnwick {

const GammaTable& ScreenGammaTable()
{
    return g_screen;
}

bool ScreenGammaIsIdentity()
{
    return g_identity;
}

} // namespace tarnwick
