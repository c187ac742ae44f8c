// Whether a latitude/longitude lies on land: the outline's land polygons,
// less its lakes, drawn once into a fine latitude/longitude raster. The
// inland lakes above sea level stay land, so that their ground keeps its height.
#pragma once

#include "GroundOutline.h"

#include <QImage>

namespace tarnwick::sample {

class LandMask {
public:
    // Cells of the given size (degrees) over New Zealand's box, Chathams included.
    LandMask(const GroundOutline& outline, double cellDegrees);

    // Longitudes either way round the globe; false outside the box.
    bool IsLand(double lat, double lon) const;

private:
    double m_cell;
    QImage m_mask;
};

} // namespace tarnwick::sample
