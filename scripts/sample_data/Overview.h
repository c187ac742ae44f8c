// Pictures of the sample series as the program reads them, for a person to
// look at: each series of "Series.dat" is opened through the series and
// segment readers, and its segments are loaded and drawn side by side (the
// vector series with a plain sketch of its features: areas, coast, dots and
// the names of one detail level).
#pragma once

#include <QImage>
#include <QRectF>

#include <string>
#include <vector>

namespace tarnwick::sample {

struct OverviewPicture {
    std::string name; // file name without folder: "<series id>-<what>.png"
    QImage image;
};

// The whole frame of every map series, about sizePixels wide, and the
// segments around Wellington, Auckland, the Chathams and Aoraki at their own
// size; the legend series' key.
std::vector<OverviewPicture> RenderOverviews(const std::string& dataFolder, int sizePixels, std::string* reason);

} // namespace tarnwick::sample
