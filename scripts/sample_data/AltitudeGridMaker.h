// The national altitude file ("3ZADOduvarorIrar.dat") of the sample data:
// rows every 0.02 degrees from 47.5 S to 34 S, each sampled every 0.02
// degrees over its parallel's land (west of 180 degrees), sea 0.
#pragma once

#include "LandMask.h"
#include "Terrain.h"

#include <cstdint>
#include <string>

namespace tarnwick::sample {

// int(0.02 * 2^31 / 180): the row and sample step in semicircles.
constexpr int32_t kAltitudeStep = 238609;

std::string AltitudeFile(const Terrain& terrain, const LandMask& land);

} // namespace tarnwick::sample
