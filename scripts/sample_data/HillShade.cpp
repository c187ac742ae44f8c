/*
 * Computes a hill-shade grid from the terrain and paints it as land colours. The constructor
 * samples heights on a regular ground grid, with rows running south from kNorthOrigin and columns
 * east from kEastOrigin, kSpacing metres apart. It smooths the heights with a five-tap binomial
 * filter and turns central-difference slopes into shades in -1..1. Paint interpolates those shades
 * bilinearly at pixel centres and maps each through a 513-entry colour table that is built once,
 * on first use.
 */
#include "HillShade.h"

#include "SampleFrame.h"
#include "foundation/ParallelFor.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarnwick::sample {

namespace {

// The relief is gentle at its coarse cells: steeper, the ranges read at a glance.
constexpr double kExaggeration = 5.0;
// Towards the light: west and north components, and the height above the horizon.
constexpr double kLightWest = 0.5;
// The three light components form a unit vector (0.25 + 0.25 + 0.5 = 1), so flat ground receives
// exactly kLightUp.
constexpr double kLightNorth = 0.5;
constexpr double kLightUp = 0.70710678118654752;
// Shade per unit of light more or less than flat ground gets, and how far
// towards white and the shadow colour the ends of the scale go.
constexpr double kGain = 1.5;
constexpr double kMostLight = 0.55;
constexpr double kMostDark = 0.5;
constexpr uint32_t kShadowColour = 0x4E5E46;
constexpr int kSteps = 256; // table entries on each side of flat ground

int Mix(int from, int to, double share)
{
    // Rounds to the nearest channel value: share 0 gives from and share 1 gives to.
    return static_cast<int>(std::lround(from + (to - from) * share));
}

QRgb MixRgb(uint32_t from, uint32_t to, double share)
{
    return qRgb(Mix(from >> 16 & 0xFF, to >> 16 & 0xFF, share), Mix(from >> 8 & 0xFF, to >> 8 & 0xFF, share),
                Mix(from & 0xFF, to & 0xFF, share));
}

// Colours of the shades -1 .. 1 in 2 kSteps + 1 steps.
const std::array<QRgb, 2 * kSteps + 1>& ShadeColours()
{
    static const auto table = [] {
        std::array<QRgb, 2 * kSteps + 1> colours{};
        for (int i = 0; i <= 2 * kSteps; ++i) {
            // Entry i stands for shade (i − 256) / 256. Index 0 is -1, index 256 is flat ground
            // and index 512 is +1. Negative shades mix towards the shadow colour by at most half,
            // positive ones towards white by at most 55%.
            const double shade = static_cast<double>(i - kSteps) / kSteps;
            colours[static_cast<size_t>(i)] = shade < 0 ? MixRgb(kLandColour, kShadowColour, -shade * kMostDark)
                                                        : MixRgb(kLandColour, 0xFFFFFF, shade * kMostLight);
        }
        return colours;
    }();
    return table;
}

float ShadeOfSlope(double eastSlope, double northSlope)
{
    // The surface normal is (x, y, 1). Dividing its dot product with the light by the normal's
    // length gives the cosine of the angle between the two.
    const double x = -kExaggeration * eastSlope;
    const double y = -kExaggeration * northSlope;
    const double light = (-x * kLightWest + y * kLightNorth + kLightUp) / std::sqrt(x * x + y * y + 1);
    // Flat ground gives light equal to kLightUp and so shade 0. A normal receiving 0.1 more light
    // than flat gives shade 0.15, and the clamp keeps the table index in range.
    return static_cast<float>(std::clamp((light - kLightUp) * kGain, -1.0, 1.0));
}

QRgb ColourOfShade(float shade)
{
    // Expects a shade in -1..1, as ShadeOfSlope and blends of its results give; -1 maps to index 0
    // and +1 to index 512.
    return ShadeColours()[static_cast<size_t>(std::lround((shade + 1.0f) * kSteps))];
}

// The binomial 1 4 6 4 1 along rows, then along columns.
void Smooth(std::vector<float>& values, int columns, int rows)
{
    std::vector<float> line;
    // Each line is copied out first, so the filter reads unsmoothed values while it writes back in
    // place. step is the distance between a line's elements and lineStep the distance between
    // lines.
    const auto pass = [&](int count, int lines, size_t step, size_t lineStep) {
        line.resize(static_cast<size_t>(count));
        for (int l = 0; l < lines; ++l) {
            float* first = values.data() + static_cast<size_t>(l) * lineStep;
            for (int i = 0; i < count; ++i)
                line[static_cast<size_t>(i)] = first[static_cast<size_t>(i) * step];
            // Indices past either end repeat the edge value, so the weights still sum to 16.
            const auto at = [&](int i) { return line[static_cast<size_t>(std::clamp(i, 0, count - 1))]; };
            for (int i = 0; i < count; ++i)
                first[static_cast<size_t>(i) * step] =
                    (at(i - 2) + 4 * at(i - 1) + 6 * at(i) + 4 * at(i + 1) + at(i + 2)) / 16;
        }
    };
    // Rows are filtered first, with adjacent elements; then columns, whose elements lie columns
    // apart.
    pass(columns, rows, 1, static_cast<size_t>(columns));
    pass(rows, columns, static_cast<size_t>(columns), 1);
}

} // namespace

HillShade::HillShade(const Terrain& terrain, int jobs)
    : m_columns((kFrameEast - kEastOrigin) / kSpacing + 1), m_rows((kNorthOrigin - kFrameSouth) / kSpacing + 1)
{
    std::vector<float> heights(static_cast<size_t>(m_columns) * m_rows);
    // Rows do not depend on each other, so they are filled in parallel, each row writing only its
    // own slice of heights.
    ParallelFor(m_rows, jobs, [&](int row) {
        for (int column = 0; column < m_columns; ++column)
            heights[static_cast<size_t>(row) * m_columns + column] = terrain.HeightAtGround(
                QPointF(kEastOrigin + static_cast<double>(column) * kSpacing,
                        kNorthOrigin - static_cast<double>(row) * kSpacing));
    });
    Smooth(heights, m_columns, m_rows);
    m_shades.resize(heights.size());
    // Clamps the lookup so that a cell on the border uses itself as its missing neighbour.
    const auto height = [&](int column, int row) {
        return heights[static_cast<size_t>(std::clamp(row, 0, m_rows - 1)) * m_columns +
                       std::clamp(column, 0, m_columns - 1)];
    };
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column)
            m_shades[static_cast<size_t>(row) * m_columns + column] =
                ShadeOfSlope((height(column + 1, row) - height(column - 1, row)) / (2.0 * kSpacing),
                             (height(column, row - 1) - height(column, row + 1)) / (2.0 * kSpacing));
}

QRgb HillShade::ShadedLand(double eastSlope, double northSlope)
{
    return ColourOfShade(ShadeOfSlope(eastSlope, northSlope));
}

void HillShade::Paint(QImage& image, double west, double north, double metresPerPixel, int fromX, int toX) const
{
    // Only columns fromX to toX − 1 are painted, clipped to the image, but every image row is
    // painted.
    fromX = std::max(fromX, 0);
    toX = std::min(toX, image.width());
    if (fromX >= toX)
        return;
    // toGrid is grid cells per pixel, and the + 0.5 places samples at pixel centres. For pixels a
    // quarter of a cell wide, toGrid is 0.25 and pixel fromX samples 0.125 cells east of west.
    const double toGrid = metresPerPixel / kSpacing;
    const double firstU = (west - kEastOrigin) / kSpacing + (fromX + 0.5) * toGrid;
    // The shades of the grid row interpolated to the pixel row's northing.
    std::vector<float> line(static_cast<size_t>(m_columns));
    for (int y = 0; y < image.height(); ++y) {
        const double v = std::clamp((kNorthOrigin - north) / kSpacing + (y + 0.5) * toGrid, 0.0, m_rows - 1.0);
        // Capping row at m_rows − 2 keeps row + 1 in range. At the southern edge, v = m_rows − 1
        // gives row = m_rows − 2 and fv = 1.
        const int row = std::min(static_cast<int>(v), m_rows - 2);
        const float fv = static_cast<float>(v - row);
        // The north-south blend is done once per image row for every column; each pixel then
        // blends only along this line.
        for (int column = 0; column < m_columns; ++column)
            line[static_cast<size_t>(column)] = Shade(column, row) * (1 - fv) + Shade(column, row + 1) * fv;
        // Scan lines are written as QRgb, so the image must use 32 bits per pixel.
        QRgb* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = fromX; x < toX; ++x) {
            const double u = std::clamp(firstU + (x - fromX) * toGrid, 0.0, m_columns - 1.0);
            const int column = std::min(static_cast<int>(u), m_columns - 2);
            const float fu = static_cast<float>(u - column);
            pixels[x] = ColourOfShade(line[static_cast<size_t>(column)] * (1 - fu) +
                                      line[static_cast<size_t>(column) + 1] * fu);
        }
    }
}

} // namespace tarnwick::sample
