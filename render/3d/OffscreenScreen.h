// A surface for the on-screen 3D view's drawing without a display: an
// OSMesa context on a thread of its own, which paints the viewport's frames
// there and keeps the last one as an image. Tests and benchmarks draw the
// 3D view through it exactly as the GL widget does.
#pragma once

#include "render/3d/3DScreen.h"
#include "render/3d/TerrainScreenGL.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class C3DQuillonViewPort;

namespace tarnwick {

class OffscreenContext;

class OffscreenScreen : public I3DScreen {
public:
    // Starts the thread and makes the context on it.
    OffscreenScreen(int width, int height);
    // Deletes the GL objects and the context on the thread and ends it.
    ~OffscreenScreen() override;
    OffscreenScreen(const OffscreenScreen&) = delete;
    OffscreenScreen& operator=(const OffscreenScreen&) = delete;

    bool IsValid() const { return m_valid; }
    // The viewport drawn (not owned): it gets this surface as its device.
    void SetViewport(C3DQuillonViewPort* viewport);
    // Runs the work on the thread, the context current, and returns after
    // it; a wait on the UI thread serves the calls other threads make to it.
    void Run(const std::function<void(const OffscreenContext&, TerrainScreenGL&)>& work);
    // The context is made anew: the GL objects are gone and the next frame
    // reports the lost device. A null table (loadable = false) leaves no
    // usable context.
    void RecreateContext(bool loadable = true);
    void SetRefreshRate(int hertz) { m_refreshRate = hertz; }

    // ---- I3DScreen ----
    bool IsPainting() const override;
    int RepaintNow() override;
    TerrainScreenGL* GetRenderer() override;
    QSize GetFrameSize() const override;
    bool TakeContextLost() override;
    QImage GrabFrame() override;
    int GetRefreshRate() const override { return m_refreshRate; }

private:
    void ThreadProc();

    int m_width;
    int m_height;
    C3DQuillonViewPort* m_viewport = nullptr;
    std::unique_ptr<OffscreenContext> m_context;
    TerrainScreenGL m_renderer;
    std::atomic<bool> m_valid{false};
    std::atomic<bool> m_painting{false};
    bool m_contextLost = false;
    int m_refreshRate = 0;
    QImage m_frame;
    std::mutex m_lock;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread::id m_threadId;
    std::thread m_thread;
};

} // namespace tarnwick
