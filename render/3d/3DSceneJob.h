// C3DSceneJob: one frame of a 3D animation whose scene is built on a thread
// of its own. The thread may be cancelled between the samples of the build;
// waiting for it on the UI thread serves the calls the build makes to the UI
// thread (loading user features), so the two never deadlock.
#pragma once

#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/Math3D.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class C3DQuillonViewPort;
class C3DScene;

class C3DSceneJob {
public:
    // The job owns the scene until TakeScene. focus: null for none.
    C3DSceneJob(C3DQuillonViewPort* viewport, std::unique_ptr<C3DScene> scene, CGroundPoint target,
                const CGroundPoint* focus, int targetAltitude, int clearance, const tarnwick::Vector3& eyeVector);
    // Cancels a running build, waits for it and deletes the scene.
    virtual ~C3DSceneJob();
    C3DSceneJob(const C3DSceneJob&) = delete;
    C3DSceneJob& operator=(const C3DSceneJob&) = delete;

    // Starts the build; nothing when it is built, runs or ran.
    void Start();
    // Waits for a started build to end; true when the scene was built.
    bool Wait();
    // Asks a running build to stop at its next sample; it then counts as not built.
    void Cancel();

    // The camera the job builds its scene for.
    CGroundPoint GetTarget() const { return m_target; }
    int GetClearance() const { return m_clearance; }
    const tarnwick::Vector3& GetEyeVector() const { return m_eyeVector; }

    bool IsBuilt() const { return m_built.load(); }
    bool IsRunning() const { return m_running.load(); }
    C3DScene* GetScene() const { return m_scene.get(); }
    // The built scene, no longer the job's.
    std::unique_ptr<C3DScene> TakeScene();

private:
    void ThreadProc();
    bool IsDone() const;

    std::unique_ptr<C3DScene> m_scene;
    C3DQuillonViewPort* m_viewport = nullptr;
    CGroundPoint m_target;
    CGroundPoint m_focusPoint;
    bool m_hasFocus = false;
    int m_targetAltitude = 0;
    int m_clearance = 0;
    tarnwick::Vector3 m_eyeVector;
    std::atomic<bool> m_built{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancelled{false};
    // The done event: set when the thread has ended its build.
    mutable std::mutex m_lock;
    std::condition_variable m_doneChanged;
    bool m_done = false;
    bool m_started = false;
    std::thread m_thread;
};
