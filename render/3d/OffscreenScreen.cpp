/*
 * Runs an OSMesa context and a TerrainScreenGL on a thread of its own and lets callers run work
 * there through a queue, each call waiting until its job is done. The constructor starts the
 * thread, which makes the context before it takes any job. Painting, frame grabs and context
 * resets all go through Run. The last good frame is kept in m_frame, and m_frame is only touched
 * on that thread.
 */
#include "render/3d/OffscreenScreen.h"

#include "platform/CallQueue.h"
#include "platform/UiThread.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/OffscreenContext.h"

namespace tarnwick {

OffscreenScreen::OffscreenScreen(int width, int height) : m_width(width), m_height(height)
{
    m_thread = std::thread([this] { ThreadProc(); });
    // The empty job returns only after ThreadProc has made the context, so IsValid is settled when
    // the constructor returns.
    Run([](const OffscreenContext&, TerrainScreenGL&) {});
}

OffscreenScreen::~OffscreenScreen()
{
    // The context is current only on its own thread, so its GL objects and the context itself are
    // destroyed there, before the thread is told to stop.
    Run([this](const OffscreenContext&, TerrainScreenGL& renderer) {
        renderer.ReleaseAll();
        m_context.reset();
    });
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_thread.join();
}

void OffscreenScreen::ThreadProc()
{
    m_threadId = std::this_thread::get_id();
    m_context = std::make_unique<OffscreenContext>(m_width, m_height);
    m_valid = m_context->IsValid();
    if (m_valid)
        m_renderer.Attach(m_context->Gl());
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            m_queueChanged.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
            // The thread stops only once the queue is empty, so jobs queued before the stop still
            // run.
            if (m_queue.empty())
                return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
    }
}

void OffscreenScreen::Run(const std::function<void(const OffscreenContext&, TerrainScreenGL&)>& work)
{
    // The queued closure refers to done and work on this stack frame, so Run must not return
    // before done is set.
    std::atomic<bool> done{false};
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_queue.emplace_back([&] {
            // Once the destructor's job has reset the context, later jobs skip their work but
            // still report done.
            if (m_context)
                work(*m_context, m_renderer);
            done = true;
            WakeUiThread();
        });
    }
    m_queueChanged.notify_all();
    if (IsUiThread()) {
        // WakeUiThread in the job ends the wait here.
        WaitServingCalls([&] { return done.load(); });
    } else {
        while (!done.load())
            std::this_thread::yield();
    }
}

void OffscreenScreen::SetViewport(C3DQuillonViewPort* viewport)
{
    m_viewport = viewport;
    if (viewport)
        viewport->SetDevice(this);
}

void OffscreenScreen::RecreateContext(bool loadable)
{
    Run([&](const OffscreenContext& context, TerrainScreenGL& renderer) {
        renderer.Attach(loadable ? context.Gl() : GLFunctions());
        // Attach forgets the renderer's GL objects without deleting them. TakeContextLost then
        // reports the loss once.
        m_contextLost = true;
    });
}

bool OffscreenScreen::IsPainting() const
{
    // True only for code called from RepaintNow's job on the render thread.
    return m_painting.load() && std::this_thread::get_id() == m_threadId;
}

int OffscreenScreen::RepaintNow()
{
    int result = C3DQuillonViewPort::kFrameFailed;
    Run([&](const OffscreenContext& context, TerrainScreenGL& renderer) {
        m_painting = true;
        result = m_viewport ? m_viewport->Redraw() : C3DQuillonViewPort::kNoScene;
        // With no viewport, the frame is just cleared to the background.
        if (!m_viewport && renderer.IsAttached()) {
            renderer.BeginFrame(m_width, m_height);
            renderer.EndFrame();
        }
        // A frame drawn, or the background of no scene.
        const bool drawn = result == C3DQuillonViewPort::kFrameDrawn || result == C3DQuillonViewPort::kNoScene;
        if (drawn && renderer.IsAttached())
            m_frame = context.GetFrame();
        m_painting = false;
    });
    return result;
}

TerrainScreenGL* OffscreenScreen::GetRenderer()
{
    return m_renderer.IsAttached() ? &m_renderer : nullptr;
}

QSize OffscreenScreen::GetFrameSize() const
{
    return QSize(m_width, m_height);
}

bool OffscreenScreen::TakeContextLost()
{
    return std::exchange(m_contextLost, false);
}

QImage OffscreenScreen::GrabFrame()
{
    QImage frame;
    // The copy is made on the render thread, so it cannot overlap a RepaintNow writing m_frame.
    Run([&](const OffscreenContext&, TerrainScreenGL&) { frame = m_frame; });
    return frame;
}

} // namespace tarnwick
