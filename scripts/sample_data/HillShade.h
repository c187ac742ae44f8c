// The relief shading of the raster series' land: the terrain's heights
// sampled every kSpacing metres over the frame and smoothed (the relief's own
// cells are some 3 km across and their creases would show), then lit from the
// north-west, 45 degrees above the horizon. Flat ground keeps the land colour;
// slopes facing the light turn lighter and those facing away darker, no
// darker than the coast, the towns and the names need to stand out.
#pragma once

#include "Terrain.h"

#include <QImage>
#include <QRgb>

#include <vector>

namespace tarnwick::sample {

class HillShade {
public:
    static constexpr int kSpacing = 1000; // metres

    // Samples the terrain over the frame on the given number of threads.
    HillShade(const Terrain& terrain, int jobs);

    // The land colour of ground rising by the given metres per metre eastwards
    // and northwards.
    static QRgb ShadedLand(double eastSlope, double northSlope);

    // Fills columns [fromX, toX) of every row of the image with the shaded land
    // colour; the centre of pixel (x, y) lies at NZTM (west + (x + 0.5) m,
    // north - (y + 0.5) m) for m metres a pixel.
    void Paint(QImage& image, double west, double north, double metresPerPixel, int fromX, int toX) const;

private:
    // The shade of a node between -1 (darkest) and 1 (lightest), as a step
    // of the colour table.
    float Shade(int column, int row) const { return m_shades[static_cast<size_t>(row) * m_columns + column]; }

    int m_columns;
    int m_rows;
    std::vector<float> m_shades;
};

} // namespace tarnwick::sample
