/*
 * Runs one scene build on a thread of its own and lets the caller wait for it, cancel it and take
 * the result. Start launches ThreadProc, which calls the viewport's BuildScene with the cancel
 * flag and records the outcome. It then marks the job done under the lock and wakes the waiters
 * and the UI thread. Wait takes one of two paths depending on the calling thread, and TakeScene
 * hands the scene over only once the thread has stopped running.
 */
#include "render/3d/3DSceneJob.h"

#include "platform/CallQueue.h"
#include "platform/UiThread.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/3d/3DScene.h"

C3DSceneJob::C3DSceneJob(C3DQuillonViewPort* viewport, std::unique_ptr<C3DScene> scene, CGroundPoint target,
                         const CGroundPoint* focus, int targetAltitude, int clearance,
                         const tarnwick::Vector3& eyeVector)
    : m_scene(std::move(scene)), m_viewport(viewport), m_target(target), m_targetAltitude(targetAltitude),
      m_clearance(clearance), m_eyeVector(tarnwick::Vec3Normalize(eyeVector))
{
    if (focus) {
        m_focusPoint = *focus;
        m_hasFocus = true;
    }
}

C3DSceneJob::~C3DSceneJob()
{
    Cancel();
    Wait();
    // Waiting first means the join only collects a thread that has already ended its build.
    if (m_thread.joinable())
        m_thread.join();
}

void C3DSceneJob::Start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_built || m_started || !m_scene || !m_viewport)
        return;
    m_started = true;
    m_running = true;
    m_thread = std::thread([this] { ThreadProc(); });
}

void C3DSceneJob::ThreadProc()
{
    bool built = false;
    try {
        built = m_viewport->BuildScene(*m_scene, m_target, m_hasFocus ? &m_focusPoint : nullptr, m_targetAltitude,
                                       m_clearance, m_eyeVector, &m_cancelled);
    } catch (...) {
        // A frame that cannot be built is skipped; the previous picture stays.
        built = false;
    }
    // m_built is stored before m_done is set under the lock, so a waiter that sees done reads the
    // final result.
    m_built = built;
    m_running = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_done = true;
    }
    m_doneChanged.notify_all();
    tarnwick::WakeUiThread();
}

bool C3DSceneJob::IsDone() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A job that was never started counts as done, so Wait returns at once with false.
    return m_done || !m_started;
}

bool C3DSceneJob::Wait()
{
    if (tarnwick::IsUiThread()) {
        tarnwick::WaitServingCalls([this] { return IsDone(); });
    } else {
        std::unique_lock<std::mutex> guard(m_lock);
        m_doneChanged.wait(guard, [this] { return m_done || !m_started; });
    }
    return m_built;
}

void C3DSceneJob::Cancel()
{
    m_cancelled = true;
}

std::unique_ptr<C3DScene> C3DSceneJob::TakeScene()
{
    if (m_running)
        return nullptr;
    return std::move(m_scene);
}
