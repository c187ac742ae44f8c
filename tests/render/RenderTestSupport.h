// Shared set-up of the viewport tests: a folder series of flat-colour raster
// segments (one colour per segment), viewports on a back buffer, and the
// colour checks of drawn pixels.
#pragma once

#include "geodata/series/GammaTables.h"
#include "geodata/series/SeriesTestHelpers.h"
#include "render/BackBufferWindow.h"
#include "render/QuillonViewPort.h"
#include "support/ImageJpeg.h"
#include "support/SeriesFolderWriter.h"
#include "support/TempFolder.h"

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace render_test {

// The north-west corner of segment (0, 0): NZTM in the North Island, so
// features there convert to and from latitude and longitude.
constexpr int kNorth = 5500000;
constexpr int kEast = 1700000;
// Segments of 400 pixels and 1000 m.
constexpr int kSegmentPixels = 400;
constexpr int kSegmentMetres = 1000;

inline SeriesRow Row(const char* path = "Topo")
{
    SeriesRow row = series_test::RowWithPath(path);
    row.fNorthOrigin = kNorth;
    row.fEastOrigin = kEast;
    row.fPixelsPerSegment = kSegmentPixels;
    row.fResolution = 2.5;
    row.iMinScale = 2;
    row.iMaxScale = 1200;
    return row;
}

// Neighbouring segments differ in every channel step, so a repeated or
// skipped tile shows as a wrong colour.
inline QColor SegmentColour(int row, int column)
{
    return QColor(40 + 7 * (column % 28), 40 + 7 * (row % 28), (row + column) % 2 ? 200 : 90);
}

// Flat-colour segments (quality 100, 4:4:4) for rows × columns segments from segment (0, 0).
inline void WriteFlatSegments(const std::filesystem::path& seriesFolder, int rows, int columns, int pixels = 64)
{
    const SeriesFolderWriter writer(seriesFolder, ".jpg");
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            writer.Add(row * kSegmentPixels, column * kSegmentPixels,
                       MakeFlatJpeg(pixels, pixels, SegmentColour(row, column)));
}

// The centre of segment (row, column) on the ground.
inline CGroundPoint SegmentCentre(int row, int column)
{
    return {kNorth - row * kSegmentMetres - kSegmentMetres / 2, kEast + column * kSegmentMetres + kSegmentMetres / 2};
}

inline int ChannelDistance(QRgb pixel, QColor colour)
{
    return std::max({std::abs(qRed(pixel) - colour.red()), std::abs(qGreen(pixel) - colour.green()),
                     std::abs(qBlue(pixel) - colour.blue())});
}

// A viewport of the series drawing into its own back buffer.
struct ScreenView {
    ScreenView(CSourceMap* series, QSize size) : window(size), viewport(series, &window)
    {
        viewport.SetViewRect(QRect(QPoint(0, 0), size));
    }
    // Zoom first, then the centre, as the view does.
    void Show(int level, CGroundPoint centre)
    {
        viewport.SetZoom(level, false);
        viewport.SetCenter(centre.north, centre.east);
        window.Invalidate(window.GetClientRect());
    }
    void Redraw() { window.Redraw(viewport); }

    tarnwick::BackBufferWindow window;
    CQuillonViewPort viewport;
};

// A folder series of flat segments in a fresh temporary folder.
class FlatSeries : public ::testing::Test {
protected:
    void MakeSeries(int rows, int columns, SeriesRow row = Row())
    {
        BuildGammaTables(0);
        WriteFlatSegments(temp.Path() / "maps" / row.sSeriesPath, rows, columns);
        series = series_test::LoadSeries(temp, row, (temp.Path() / "maps").string());
    }

    TempFolder temp;
    std::unique_ptr<CSourceMap> series;
};

} // namespace render_test
