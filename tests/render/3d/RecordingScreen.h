// Stand-ins for the 3D view's surface and animation clock: frames are
// recorded with the camera they show and the time they were shown at, and
// the clock jumps to each deadline the player waits for.
#pragma once

#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/3DScene.h"
#include "render/3d/3DScreen.h"
#include "render/3d/AnimationPump.h"

#include <functional>
#include <vector>

namespace terrain_test {

class FakePump : public tarnwick::IAnimationPump {
public:
    uint32_t Now() override { return now; }
    bool PumpUntil(uint32_t deadline) override
    {
        ++pumps;
        // Comparing the difference as signed lets the clock advance across the wrap of uint32_t:
        // with now at 0xFFFFFFF0 and a deadline of 0x10 the difference is 0x20, so now jumps
        // forward. A deadline already passed leaves now unchanged.
        if (static_cast<int32_t>(deadline - now) > 0)
            now = deadline;
        // Runs after now has moved, so the hook sees the deadline's time.
        if (onPump)
            onPump();
        // Setting quit makes every later pump tell its caller to stop.
        return !quit;
    }

    uint32_t now = 100000;
    // Counts every call to PumpUntil, including calls for deadlines already passed.
    int pumps = 0;
    bool quit = false;
    std::function<void()> onPump;
};

// A frame with no scene keeps these defaults, apart from its time.
struct RecordedFrame {
    uint32_t time = 0;
    CGroundPoint target;
    int altitude = 0;
    int clearance = 0;
    tarnwick::Vector3 eye;
    CGroundPoint marker;
    CGroundPoint focus;
    bool hasFocus = false;
    int duration = 0;
    float heading = 0.0f;
    float pitch = 0.0f;
};

class RecordingScreen : public tarnwick::I3DScreen {
public:
    // Ownership of the pump moves to the viewport, so clock is a borrowed pointer that lives only
    // as long as the viewport keeps that pump.
    RecordingScreen(C3DQuillonViewPort& viewport, int refreshRate = 60) : m_viewport(viewport), m_refresh(refreshRate)
    {
        auto pump = std::make_unique<FakePump>();
        clock = pump.get();
        viewport.SetAnimationPump(std::move(pump));
        viewport.SetDevice(this);
    }
    // m_viewport is a reference, so the viewport must outlive this screen; unhooking here keeps
    // the viewport from holding a pointer to a destroyed device.
    ~RecordingScreen() override { m_viewport.SetDevice(nullptr); }

    bool IsPainting() const override { return false; }
    // Nothing is drawn: the scene's camera state is copied into a frame stamped with the fake
    // clock's time, and every call reports kFrameDrawn.
    int RepaintNow() override
    {
        const C3DScene* scene = m_viewport.GetScene();
        RecordedFrame frame;
        frame.time = clock ? clock->now : 0;
        if (scene) {
            frame.target = scene->GetTarget();
            frame.altitude = scene->GetTargetAltitude();
            frame.clearance = scene->GetClearance();
            frame.eye = scene->GetEyeVector();
            frame.marker = scene->GetMarkerPoint();
            frame.focus = scene->GetFocusPoint();
            frame.hasFocus = scene->HasFocus();
            frame.duration = scene->GetFrameDuration();
            frame.heading = scene->GetHeading();
            frame.pitch = scene->GetPitch();
        }
        frames.push_back(frame);
        // The frame is pushed first, so the hook sees a count of 1 after the first repaint.
        if (afterFrame)
            afterFrame(frames.size());
        return C3DQuillonViewPort::kFrameDrawn;
    }
    // No renderer is given, and GrabFrame below returns an empty image.
    tarnwick::TerrainScreenGL* GetRenderer() override { return nullptr; }
    // The frame size follows the viewport's view size.
    QSize GetFrameSize() const override { return m_viewport.GetViewSize(); }
    bool TakeContextLost() override { return false; }
    QImage GrabFrame() override { return {}; }
    int GetRefreshRate() const override { return m_refresh; }

    FakePump* clock = nullptr;
    std::vector<RecordedFrame> frames;
    // Called with the number of frames recorded so far.
    std::function<void(size_t)> afterFrame;

private:
    C3DQuillonViewPort& m_viewport;
    int m_refresh;
};

} // namespace terrain_test
