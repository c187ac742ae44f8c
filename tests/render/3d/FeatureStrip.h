// A flight over user features along a strip of small segments: the scene
// jobs attach the segments coming into view and load their features while
// the loader threads drape the same features onto the segments before them.
#pragma once

#include "render/3d/RecordedViewport.h"

#include "geodata/geometry/GeoPath.h"

namespace terrain_test {

class FeatureStrip : public RecordedViewport {
protected:
    static constexpr int kColumns = 6;
    static constexpr int kSegmentMetres = 250;

    void SetUp() override
    {
        TerrainSeries::SetUp();
        MakeSeries(3, kColumns, kSegmentMetres, 5,
                   [](int, int) { return SegmentSpec{QColor(90, 160, 90), nullptr, {}}; });
    }

    // A blue track along the strip's middle row, shown on every segment it crosses.
    CUserFeature* AddTrack(uint32_t id)
    {
        CUserFeature* track = AddPoint(id, SegmentCentre(1, 0).north, SegmentCentre(1, 0).east);
        track->SetType(uftTrack);
        track->SetTrackColor(0xFF0000);
        CGeoPath path(csNZTM);
        for (int column = 0; column < kColumns; ++column) {
            const CGroundPoint centre = SegmentCentre(1, column);
            path.GetPoints().push_back(tarnwick::test::Ground(centre.north + (column % 2) * 60, centre.east));
        }
        track->SetPath(path);
        return track;
    }

    // A hut beside the track on every segment of the middle row.
    void AddHuts(uint32_t firstId)
    {
        for (int column = 0; column < kColumns; ++column)
            AddPoint(firstId + uint32_t(column), SegmentCentre(1, column).north - 40, SegmentCentre(1, column).east);
    }

    // The table built, a small viewport looking east, steeply, from low over
    // the strip's second segment: a few segments at a time come into view.
    void StartOverTheStrip()
    {
        BuildTable();
        StartRecording(QSize(120, 90));
        ShowScene(*viewport, SegmentCentre(1, 1), 0, 700, {-0.5f, 0.866f, 0.0f});
    }

    // Flies to the strip's fourth segment; true when stopped.
    bool FlyAlongTheStrip()
    {
        const CGroundPoint from = SegmentCentre(1, 1);
        const CGroundPoint to = SegmentCentre(1, 3);
        CGeoPath path(csNZTM);
        path.GetPoints().push_back(tarnwick::test::Ground(from.north, from.east));
        path.GetPoints().push_back(tarnwick::test::Ground(to.north, to.east));
        return viewport->FlyAlongPath(path, 0, 1, 60, 700, 0);
    }
};

} // namespace terrain_test
