// Heights of the ground for the maps' elevation grids and the altitude file:
// the relief where the land mask says land, 0 at sea.
#pragma once

#include "LandMask.h"
#include "ReliefTiles.h"

#include <QPointF>

#include <cstdint>

namespace tarnwick::sample {

class Terrain {
public:
    Terrain(const LandMask& land, const ReliefTiles& relief) : m_land(land), m_relief(relief) {}

    int16_t HeightAt(double lat, double lon) const;
    // At an NZTM position; 0 off the grid's extent.
    int16_t HeightAtGround(const QPointF& ground) const;

private:
    const LandMask& m_land;
    const ReliefTiles& m_relief;
};

} // namespace tarnwick::sample
