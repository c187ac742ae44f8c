// Clips a ring (a filled area) to a band or a rectangle, keeping it one ring:
// where the area leaves the band the result runs along the band's edge, so
// the clipped ring fills exactly what the original fills inside it.
#pragma once

#include "geodata/vector/DigitalMapPoint.h"

#include <QPointF>

#include <vector>

namespace tarnwick::sample {

using Ring = std::vector<CDigitalMapPoint>;

// Ground points rounded to whole metres.
Ring RingOfGround(const std::vector<QPointF>& points);

// Keeps x >= cut (keepHigh) or x <= cut of the ring; the same with y.
Ring ClipRingAtX(const Ring& ring, int cut, bool keepHigh);
Ring ClipRingAtY(const Ring& ring, int cut, bool keepHigh);
// Within left..right and bottom..top; fewer than 3 points when nothing is left.
Ring ClipRingToRect(const Ring& ring, int left, int bottom, int right, int top);

} // namespace tarnwick::sample
