// Draws one raster series of the sample maps (sea, land shaded by its relief,
// lakes, coast and, on the finer series, towns) a row of segments at a time, cuts the row into 400-pixel
// segments and writes each as a JPEG segment file, with an elevation grid
// after the image where the series carries one. Every segment of the frame is
// written; those with nothing but sea share one encoding.
#pragma once

#include "GroundOutline.h"
#include "HillShade.h"
#include "Manifest.h"
#include "RingClip.h"
#include "SampleFrame.h"
#include "Terrain.h"
#include "TownLayer.h"
#include "support/RasterSegmentWriter.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace tarnwick::sample {

class RasterSeriesMaker {
public:
    RasterSeriesMaker(const RasterSeriesSpec& spec, const GroundOutline& outline, const Terrain& terrain,
                      const HillShade& shade, const std::vector<Town>& towns);

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    int SegmentGround() const { return m_segmentGround; }

    // The pixels of a row of segments, west to east.
    QImage RenderRow(int row) const;
    // The bytes of every segment file of a row, west to east.
    std::vector<std::string> RowSegmentFiles(int row) const;
    // Writes all segments under the manifest's root, on the given number of threads.
    void Write(Manifest& manifest, int jobs) const;

private:
    QRectF SegmentGroundRect(int row, int column) const;
    QRectF SegmentPixelRect(int row, int column) const;
    bool HasContent(int row, int column) const;
    // The shaded land under the row's land polygons; land colour elsewhere.
    QImage ReliefOfRow(int row, const QRectF& band) const;
    ElevationGridData ElevationGrid(int row, int column) const;
    std::string SegmentFile(const std::string& jpeg, int row, int column) const;

    const RasterSeriesSpec& m_spec;
    const GroundOutline& m_outline;
    const Terrain& m_terrain;
    const HillShade& m_shade;
    std::unique_ptr<TownLayer> m_towns;
    std::vector<Ring> m_rings; // the outline's rings in whole metres
    int m_segmentGround;
    int m_columns;
    int m_rows;
    std::string m_seaFile;
};

} // namespace tarnwick::sample
