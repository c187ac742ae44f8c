// A 3D viewport over the test series whose screen records the frames shown;
// the screen goes before the viewport it was given.
#pragma once

#include "render/3d/RecordingScreen.h"
#include "render/3d/TerrainTestSupport.h"

#include <memory>

namespace terrain_test {

class RecordedViewport : public TerrainSeries {
protected:
    void StartRecording(QSize view)
    {
        viewport = MakeViewport(view);
        screen = std::make_unique<RecordingScreen>(*viewport);
    }
    void TearDown() override
    {
        screen.reset();
        viewport.reset();
        TerrainSeries::TearDown();
    }

    std::unique_ptr<C3DQuillonViewPort> viewport;
    std::unique_ptr<RecordingScreen> screen;
};

} // namespace terrain_test
