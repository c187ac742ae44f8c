// The packed vector series of the sample maps: per segment, the land and
// lake areas clipped to it, the coast lines, town dots and the labels of towns,
// islands and lakes for each detail level, in the feature codes that the
// packed series' draw order and label styles use; every segment of the frame
// becomes one row of the packed file.
#pragma once

#include "CityPlacemarks.h"
#include "GroundOutline.h"
#include "Manifest.h"
#include "SampleFrame.h"
#include "support/VectorSegmentWriter.h"

#include <string>
#include <vector>

namespace tarnwick::sample {

// Feature codes of the packed series.
constexpr uint16_t kLandCode = 4019;
constexpr uint16_t kLakeCode = 4030;
constexpr uint16_t kCoastCode = 4202;
constexpr uint16_t kTownDotCodes[] = {5429, 5329}; // detail levels 0 and 1
// Upright black, italic black and italic blue labels, by detail level 0..4.
constexpr uint16_t kTownLabelCodes[] = {5401, 5301, 5001, 5101, 5201};
constexpr uint16_t kIslandLabelCodes[] = {5402, 5302, 5002, 5102, 5202};
constexpr uint16_t kLakeLabelCodes[] = {5403, 5303, 5003, 5103, 5203};
constexpr int16_t kNameKey = 1123;
constexpr int16_t kAlignmentKey = 4007;

class VectorSeriesMaker {
public:
    VectorSeriesMaker(const VectorSeriesSpec& spec, const GroundOutline& outline, const std::vector<Town>& towns);

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    const std::vector<VectorFeatureSpec>& SegmentFeatures(int row, int column) const
    {
        return m_segments[static_cast<size_t>(row) * m_columns + column];
    }
    // Clips the outline into the segments, on the given number of threads.
    void Build(int jobs);
    // Writes the packed file; the segment holding the first town of the list
    // is its first row, so that the series opens there.
    void Write(Manifest& manifest, const std::string& firstTown) const;

private:
    void BuildRow(int row);
    void AddLabels();
    void AddLabel(const QPointF& anchor, VectorFeatureSpec feature);
    int SegmentIndexOf(const QPointF& ground) const;

    const VectorSeriesSpec& m_spec;
    const GroundOutline& m_outline;
    const std::vector<Town>& m_towns;
    int m_segmentGround;
    int m_columns;
    int m_rows;
    std::vector<std::vector<VectorFeatureSpec>> m_segments;
};

} // namespace tarnwick::sample
