// The smaller mipmap levels of a 3D texture, made by hand on the CPU with
// the box filter drivers generate theirs with.
#pragma once

#include <vector>

class QImage;

namespace tarnwick {

// The next smaller level of 32-bit texels: each texel the mean of the 2 x 2
// it covers, rounded (a side of 1 stays 1, an odd side drops its last texel).
QImage HalfLevel(const QImage& level);
// Every level below the texels, down to 1 x 1; none for a null image.
std::vector<QImage> SmallerLevels(const QImage& texels);

} // namespace tarnwick
