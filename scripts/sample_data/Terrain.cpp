/*
 * Gives ground height in whole metres. Sea, by the land mask, gives 0; land gives the relief
 * rounded and clamped to 0..9000. An NZTM position that cannot be converted also gives 0.
 */
#include "Terrain.h"

#include "GroundOutline.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::sample {

int16_t Terrain::HeightAt(double lat, double lon) const
{
    if (!m_land.IsLand(lat, lon))
        return 0;
    return static_cast<int16_t>(std::clamp(std::lround(m_relief.HeightAt(lat, lon)), 0L, 9000L));
}

int16_t Terrain::HeightAtGround(const QPointF& ground) const
{
    double lat = 0;
    double lon = 0;
    return GroundToLatLon(ground, lat, lon) ? HeightAt(lat, lon) : int16_t{0};
}

} // namespace tarnwick::sample
