// The sample data's legends: a legend series in the data folder's "Legends"
// for the raster series (drawn like a map key: a swatch or a symbol and its
// name per row), and a legend picture "Legends/<name>.BMP" for the packed
// vector series, whose legend has no series.
#pragma once

#include "Manifest.h"

#include <QImage>
#include <QPoint>

#include <string>

namespace tarnwick::sample {

// The legend series: its name (the raster series' "sLegend"), id and folder.
constexpr const char* kRasterLegendName = "NZ sample legend";
constexpr const char* kRasterLegendDisplayName = "Legend of the New Zealand sample maps";
constexpr const char* kRasterLegendPath = "Legends/NZSample";
// Two segments of 400 pixels, one above the other, a metre a pixel.
constexpr int kLegendRows = 2;
constexpr int kLegendMetresPerPixel = 1;
constexpr int kLegendNorthOrigin = 7000000;
constexpr int kLegendEastOrigin = 3000000;
// The vector series' "sLegend": the picture "Legends/NZSampleVector.BMP".
constexpr const char* kVectorLegendName = "NZSampleVector";

// The key of the raster series, 400 × 800 pixels (the key in the upper 720).
QImage DrawRasterLegend();
// The key of the vector series, 400 × 720 pixels, its swatches drawn by the
// vector series' own styles on the paper of its segments.
QImage DrawVectorLegend();
// Where the vector key shows the sea, the land and a lake.
struct VectorLegendSpots {
    QPoint sea;
    QPoint land;
    QPoint lake;
};
VectorLegendSpots VectorLegendSwatchSpots();
// Writes the legend series' segments and the vector series' picture.
void WriteLegends(Manifest& manifest);

} // namespace tarnwick::sample
