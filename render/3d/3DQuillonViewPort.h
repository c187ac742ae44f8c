// C3DQuillonViewPort: the 3D view of a series with elevation grids. It holds
// the current scene, finds the terrain segments a camera sees (sampling the
// ground under the view with rays), keeps the terrain segments and map
// segments it has made (shared between scenes, purged by age) with the loader
// threads that load them, converts between screen and ground through the
// terrain and hit-tests user features on it.
//
// Drawing on screen is not here: the on-screen view makes its GL objects from
// the map segments' textures and meshes (CMapSegment::GetTexture, GetMesh) on
// its own context's thread, after PrepareSegments and GetNextReadySegment of
// the scene. Camera animations queue frames (C3DSceneJob) in GetFrames.
//
// Threads: the owner's thread (the UI thread) calls everything here; scene
// jobs call BuildScene (and through it FindSegmentData and GetMapSegment,
// which take their locks). Waits on the UI thread serve the calls worker
// threads make to it.
#pragma once

#include "geodata/geometry/AltitudeGrid.h"
#include "geodata/geometry/Math3D.h"
#include "render/BaseQuillonViewPort.h"
#include "render/3d/TerrainLoader.h"

#include <QImage>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

class C3DScene;
class CProjectedPath;
class C3DSceneJob;
class C3DSegmentData;
class CMapSegment;
class CByteStream;
class CGeoPath;
class CUserFeature;

namespace tarnwick {
class I3DScreen;
class IAnimationPump;
struct Sprite;
class TerrainScreenGL;
} // namespace tarnwick

class C3DQuillonViewPort : public CBaseQuillonViewPort {
public:
    // Where a ray from a screen point meets the terrain.
    struct RayHit {
        double north = 0.0;
        double east = 0.0;
        // The distance along the ray to the hit; the far distance without one.
        double length = 0.0;
        bool hit = false;
        // The ray was sampled at all (the scene's near distance is below its far one).
        bool sampled = false;
    };

    // Ticks after which unused segments may go, and the least time between purges.
    static constexpr uint32_t kSegmentLifeMs = 20000;
    static constexpr uint32_t kPurgeIntervalMs = 5000;
    // Frames of climbs, pitches and orientations last 4 ms (then the display's pace).
    static constexpr int kShortFrame = 4;
    // ProjectToScreen's answer for a point behind the eye: far off any view.
    static constexpr int kOffView = -(1 << 24);

    // The altitude grid is read from the program folder; loads run on
    // loaderThreads threads. powerOfTwoTextures: textures must have sides
    // that are powers of two.
    C3DQuillonViewPort(CSourceMap* series, bool powerOfTwoTextures,
                       int loaderThreads = tarnwick::TerrainLoader::kDefaultThreads);
    // Cancels and joins the frames' jobs and the loads, then deletes the
    // scene, every terrain segment and every cached map segment.
    ~C3DQuillonViewPort() override;

    // ---- Virtual operations ----
    // Overlays (labels, draped features) are not laid out again while the view is dragged.
    void EndScroll() override;
    void BeginScroll() override;
    // The altitude of the terrain segment holding the point, else of a map
    // segment found or made at the current tile size; 0 without one.
    int GetAltitude(int north, int east) override;
    // The user feature on the terrain under the point; the last hit again
    // for a point less than 3 pixels from it in x and y, unless a segment's
    // features were reloaded since.
    uint32_t HitTestFeatureId(int x, int y) override;
    // Through the current scene's view and projection over the terrain; a
    // point behind the eye gives (kOffView, kOffView).
    QPoint ProjectToScreen(int north, int east) const override;
    void SetShowHidden(bool show) override;
    // The client rectangle; the view rectangle becomes (0, 0, width, height).
    void SetViewRect(QRect rect) override;
    // With power-of-two textures, half the smallest power of two from 64 on
    // that is at least n (100 gives 64, 512 gives 256, 513 gives 512);
    // otherwise n.
    virtual int GetTextureSize(int n) const;
    // The mean of the altitude grid around the point, over radius × 100 units.
    virtual int GetMeanAltitude(int north, int east, int radius);

    // ---- Scenes ----
    // The current scene. After SetEye it holds the camera only until its
    // segments are found (FindPendingSegments; the next frame does it).
    C3DScene* GetScene() const { return m_scene.get(); }
    // Deletes the current scene and takes the new one.
    void SetScene(std::unique_ptr<C3DScene> scene);
    // The current scene's segments, when SetEye left them to be found.
    void FindPendingSegments();
    bool HasPendingSegments() const { return m_pendingEye.has_value(); }
    // Finds the segments the camera of the scene sees. target at
    // targetAltitude, focus point or null; eye as in C3DScene::SetCamera.
    // Cancelled (the flag set) between samples it returns false with the
    // scene incomplete. The segments are asked to load at the end.
    bool BuildScene(C3DScene& scene, CGroundPoint target, const CGroundPoint* focus, int targetAltitude,
                    int clearance, const tarnwick::Vector3& eyeVector, const std::atomic<bool>* cancel = nullptr);
    // Queued animation frames, built by their jobs; deleted (jobs cancelled
    // and joined) with the viewport.
    std::vector<std::unique_ptr<C3DSceneJob>>& GetFrames() { return m_frames; }
    // A new scene of the document and its job, appended to the frames.
    C3DSceneJob* QueueFrame(CGroundPoint target, const CGroundPoint* focus, int targetAltitude, int clearance,
                            const tarnwick::Vector3& eyeVector);

    // ---- Drawing on screen (3DQuillonViewPortScreen.cpp) ----
    // What Redraw and RenderFrame return.
    enum FrameResult { kFrameDrawn = 0, kNoScene = 1, kDeviceLost = 2, kFrameFailed = -1 };
    // The surface drawn on (not owned; null for none), after its context was
    // made or made anew; paints the marker and arrow images and takes the
    // surface's refresh rate.
    void SetDevice(tarnwick::I3DScreen* screen);
    tarnwick::I3DScreen* GetDevice() const { return m_screen; }
    // kNoScene without a scene; else the scene's segments are asked to load
    // and the frame rendered.
    int Redraw();
    // While the surface paints, draws the scene and the markers and arrow
    // over it; otherwise has the surface paint now. kDeviceLost once for a
    // context made anew (the view then resets the 3D view); kFrameFailed
    // without a surface or a usable context.
    virtual int RenderFrame();
    // The scene's ready segments on the renderer, labels and user features
    // laid out first unless an animation plays or the view is dragged.
    void DrawSegments(tarnwick::TerrainScreenGL& renderer);
    // The look-at and target markers and the north arrow over the frame, in
    // the view's pixels.
    std::vector<tarnwick::Sprite> OverlaySprites();
    // Redraws, then copies the rectangle (in the surface's pixels) of the
    // frame into the buffer as a bottom-up 32-bit bitmap: width × 4 bytes a
    // row, the bottom row first. False without a frame.
    bool CopyFrameToBitmap(uint8_t* buffer, QRect rect);
    uint32_t GetRefreshRate() const { return m_refreshRate; }
    void SetRefreshRate(uint32_t hertz) { m_refreshRate = hertz; }
    // When the last frame started, on the animation clock.
    uint32_t GetFrameStart() const { return m_frameStart; }
    // The ground point under the view's centre at the last frame.
    CGroundPoint GetLastLookAtPoint() const { return m_lastLookAt; }
    const QImage& GetLookAtMarkerImage() const { return m_lookAtMarkerImage; }
    const QImage& GetTargetMarkerImage() const { return m_targetMarkerImage; }
    const QImage& GetNorthArrowImage() const { return m_northArrowImage; }
    // The clock and message pump of animations (an event loop by default).
    void SetAnimationPump(std::unique_ptr<tarnwick::IAnimationPump> pump);
    tarnwick::IAnimationPump& GetAnimationPump() { return *m_pump; }
    bool IsAnimating() const { return m_animating; }

    // ---- Camera actions (3DQuillonViewPortActions.cpp) ----
    // A queued camera action: a scroll by (first, second) pixels, a turn by
    // the angle, a climb by first pixels, a pitch between the mouse
    // coordinates first and second.
    enum ActionType { kScrollAction = 1, kTurnAction = 2, kClimbAction = 3, kPitchAction = 4 };
    struct SAction {
        int32_t type = 0;
        int32_t first = 0;
        int32_t second = 0;
        float angle = 0.0f;
    };
    // Each queues its action and works the queue off, unless input is
    // blocked; actions queued during an animation run after it, in their
    // order. An action of the kind of the last waiting one is added to it
    // (scroll pixels, turn angles, climb pixels and pitch drags add up), so
    // each run of steps of one kind waits as one action.
    void Scroll(int dx, int dy) override;
    void QueueTurn(QPoint first, QPoint second);
    void QueueClimb(int dy);
    void QueuePitch(int first, int second);
    // The angle from the first to the second point seen from the view's
    // centre, y up, within -3.14159 .. 3.14159.
    static float TurnAngle(QPoint first, QPoint second, QSize view);
    void ProcessActions();
    void ClearActions() { m_actions.clear(); }
    const std::deque<SAction>& GetActions() const { return m_actions; }
    bool IsInputBlocked() const { return m_inputBlocked; }
    void SetInputBlocked(bool blocked) { m_inputBlocked = blocked; }
    void ProcessScroll(int dx, int dy);
    void ProcessTurn(float angle);
    void ProcessClimb(int dy);
    void ProcessPitch(int first, int second);
    // Metres a move or a climb advances a frame, from the ground size of a
    // pixel at the view's middle row.
    int ScrollStep(const C3DScene& scene) const;
    int ClimbStep(const C3DScene& scene) const;
    // Within 0.3 .. 1.56 radians.
    static float ClampPitch(float pitch);
    // Within int(pitch × 2000) .. int(pitch × 15000).
    static int ClampClearance(int clearance, float pitch);
    // The smoothed altitude (radius × 100 units) of the highest grid point
    // between the point and the eye, every 100 units of height up to the clearance.
    int GetTargetAltitude(CGroundPoint point, const tarnwick::Vector3& eyeVector, int clearance, int radius);
    // The point of the line of sight through the ground point at the
    // scene's target altitude.
    CGroundPoint TargetFromPoint(const C3DScene& scene, CGroundPoint point);

    // ---- Animations (3DQuillonViewPortAnimation.cpp) ----
    // Shows the queued frames in order, each held for the duration of the
    // picture before it (never shorter than a display refresh) while the
    // program's events are served (at least once a frame, late or not), then
    // deletes them. False at once while an animation plays; otherwise true
    // when it was stopped (the camera stays at the last frame shown).
    bool PlayAnimation();
    // The playing animation stops at its next check.
    void StopAnimation() { m_animating = false; }
    // Turns the camera to the eye vector of the end scene, then moves it to
    // its target, then shows it (with a path: markers along it between the
    // indexes). speed in metres per second. True when stopped.
    bool AnimateTo(const CGeoPath* path, int from, int to, std::unique_ptr<C3DScene> end, int speed);
    // Whether the scene-builder thread runs.
    bool IsSceneBuilderRunning() const { return m_builder.joinable(); }

    // ---- Flights (3DQuillonViewPortFlights.cpp) ----
    // Points the camera at the point at once; clearance 0 keeps the current one.
    void LookAtPoint(CGroundPoint point, int clearance, bool showMarker);
    // Zero arguments take the options' pitch, clearance and 5 × speed. True when stopped.
    bool FlyToPoint(int north, int east, int pitchDegrees, int clearance, int speed);
    // From path point from to path point to; zero arguments take the
    // options. An index outside the path throws std::out_of_range.
    bool FlyAlongPath(const CGeoPath& path, int from, int to, int pitchDegrees, int clearance, int speed);
    // "EyeX", "EyeY", "EyeZ" and "Clearance" as a parameter block; nothing without a scene.
    void SaveEye(CByteStream& stream) const;
    // The camera for the point from the stream's values (or the ones given
    // without a stream), made current without drawing. Its segments are
    // found when they are first needed: a camera set anew before that (as
    // entering 3D mode does, looking at the centre) never searches them.
    void SetEye(CGroundPoint point, int clearance, const tarnwick::Vector3& eyeVector, CByteStream* stream);
    // The same camera, reached in an animation (or at once, not animated).
    // True when stopped.
    bool FlyToSavedEye(CGroundPoint point, CByteStream& stream, bool animated = true);
    // The path point's grid position; std::out_of_range outside the path.
    static CGroundPoint PathPoint(const CGeoPath& path, int index);
    // The ground point under the eye.
    CGroundPoint GetEyePosition() const;
    // The eye and clearance a stored camera gives: the view's default
    // (0, 400, -1000) at 3000 for one that is not finite, does not look
    // down, has no horizontal part or no clearance.
    static void CheckStoredEye(tarnwick::Vector3& eyeVector, int& clearance);

    // ---- Terrain ----
    int GetGridAltitude(int north, int east) const;
    // Casts a ray through the screen point of the scene: through the altitude
    // grid in 250 m steps, or through the segments' grids in 30 m steps.
    RayHit CastRay(int x, int y, const C3DScene& scene, bool gridAltitudes);
    CGroundPoint ScreenToTerrain(int x, int y);
    // Told of every ray cast (screen point, grid altitudes), for measuring
    // what a scene's sampling costs; null for none.
    using RayRecorder = std::function<void(int x, int y, bool gridAltitudes)>;
    void SetRayRecorder(RayRecorder recorder) { m_rayRecorder = std::move(recorder); }
    // The first point near the target, along the line of sight, within 20 m
    // of the terrain; the last tried without one.
    CGroundPoint GetLookAtPoint();
    // The terrain under the middle of the view, as ScreenToTerrain finds it;
    // the look-at point when that ray meets no terrain.
    CGroundPoint GetGroundAtViewCentre();
    // Ground metres a pixel covers on altitude 0 along the row y (-1 bottom
    // .. 1 top); not finite or negative for rows above the horizon.
    double MetresPerPixel(float y, const C3DScene& scene) const;
    // The ground distance between the terrain under the bottom corners.
    int GetViewWidth();
    // The camera of the current scene, or of the last queued frame while
    // frames are queued (where the next action starts from); none without.
    CGroundPoint GetTargetPoint() const;
    int GetClearance() const;
    const tarnwick::Vector3* GetEyeVector() const;

    // ---- Segments ----
    // The first terrain segment holding the point, one reference more and
    // its use refreshed; with create a new one for the point's segment when
    // none holds it. Null otherwise.
    C3DSegmentData* FindSegmentData(CGroundPoint point, bool create);
    // The newest cached map segment holding the point, one use more, else a
    // new one at the tile size.
    CMapSegment* GetMapSegment(int north, int east, int tileWidth, int tileHeight);
    // Deletes segments no scene holds, whose loader is idle and that were not
    // used for 20 s (at most every 5 s); then unused map segments likewise.
    void PurgeSegments();
    void PurgeSegments(uint32_t now);
    int GetSegmentCount() const;
    int GetMapSegmentCount() const;
    void MarkAllForRedraw();
    bool HasAltitudeGrid() const { return !m_altitudeGrid.IsEmpty(); }

    // ---- User features on the terrain ----
    void RefreshFeature(CUserFeature* feature);
    void RefreshFeatures(CDatabaseObjectCollection* features);
    void RefreshAllSegments();
    void ApplyDetailLevel();
    // Kept for the terrain segments of later scenes too.
    void SetShowUserFeatures(bool show);

    // ---- Fields the view sets and reads ----
    bool IsPowerOfTwoTextures() const { return m_powerOfTwo; }
    bool AreOverlaysSuspended() const { return m_overlaysSuspended; }
    QRect GetClientRect() const { return m_clientRect; }
    QPoint GetScreenOffset() const { return m_screenOffset; }
    QSize GetViewSize() const { return m_viewSize; }
    CGroundPoint GetTargetMarkerPoint() const { return m_targetMarker; }
    void SetTargetMarkerPoint(CGroundPoint point) { m_targetMarker = point; }
    tarnwick::TerrainLoader& GetLoader() { return m_loader; }

protected:
    // Whether the scene's segments load for screen (texture and mesh) or for
    // a bitmap (image).
    virtual bool LoadsForScreen() const { return true; }
    // Lays out the scene's labels: the map labels of its ready segments, then
    // its user features' labels around them.
    void LayOutLabels(C3DScene& scene, CProjectedPath& labels);

private:
    void AddSegmentsNear(double north, double east, C3DScene& scene, int tileWidth, int tileHeight);
    // The interior of the view, row by row from the bottom edge towards the
    // far point (null: the top-left corner's point); corners: the rays of
    // the top-left, top-right, bottom-right and bottom-left corners. False
    // when cancelled.
    bool AddInteriorSegments(C3DScene& scene, const RayHit corners[4], const RayHit* farPoint, int tileWidth,
                             int tileHeight, const std::atomic<bool>* cancel);
    // The grid rays through the points, in their order, cast on a few
    // threads; the recorder is told of them all first. Rays not cast once
    // the flag is set stay empty.
    std::vector<RayHit> CastGridRays(const std::vector<QPoint>& points, const C3DScene& scene,
                                     const std::atomic<bool>* cancel);
    // CastRay without the recorder. With grid altitudes it reads only the
    // altitude grid and the scene: several threads may trace at once.
    RayHit TraceRay(int x, int y, const C3DScene& scene, bool gridAltitudes);
    CSourceMap& Series() const { return *GetSourceMap(); }
    // The switch given to new terrain segments: the one set, else the options' on-screen one.
    bool ShowsUserFeatures() const;

    // Draws the scene's frame on the painting surface.
    int DrawFrame();
    // The map segments purged since the last frame: their GL objects go.
    std::vector<uint64_t> TakePurgedSerials();

    // The scene's camera and focus point, without its segments.
    void SetSceneCamera(C3DScene& scene, CGroundPoint target, const CGroundPoint* focus, int targetAltitude,
                        int clearance, const tarnwick::Vector3& eyeVector);
    // A new scene for the camera, built now; null when building failed.
    std::unique_ptr<C3DScene> BuildSceneNow(CGroundPoint target, const CGroundPoint* focus, int targetAltitude,
                                            int clearance, const tarnwick::Vector3& eyeVector);
    // Frames of one duration, marker and focus.
    C3DSceneJob* QueueTimedFrame(CGroundPoint target, const CGroundPoint* focus, int targetAltitude, int clearance,
                                 const tarnwick::Vector3& eyeVector, int duration);
    // The target that puts the point (whose terrain lies at ground) in the
    // middle of the view along v, and the target's altitude; rounds of
    // resting it on the terrain between it and the eye.
    CGroundPoint AimAt(CGroundPoint point, int ground, const tarnwick::Vector3& v, int clearance, int rounds,
                       int& altitude);
    // A flight's pitch (radians), clearance and speed: the options' for
    // zeros (the speed times the factor), else the values within range.
    struct FlightArguments {
        double radians = 0.0;
        int clearance = 0;
        int speed = 0;
    };
    FlightArguments TakeFlightArguments(int pitchDegrees, int clearance, int speed, int speedFactor) const;
    // The slope of the altitude grid from one point to the other, radians.
    double Slope(CGroundPoint from, CGroundPoint to) const;
    // Reads the four values of a stored camera; false for a damaged record.
    static bool ReadEye(CByteStream& stream, tarnwick::Vector3& eyeVector, int& clearance);
    // The final scene of a flight from the start point to the point looked
    // at, pitch in radians.
    std::unique_ptr<C3DScene> FlightScene(CGroundPoint from, CGroundPoint to, float pitch, int clearance,
                                          int targetClearance);
    // Queues the action, merged into the last waiting one when that is of its kind, and works the queue off.
    void QueueAction(const SAction& action);
    static void MergeAction(SAction& into, const SAction& next);
    void StartSceneBuilder();
    void StopSceneBuilder();
    void SceneBuilderProc();

    RayRecorder m_rayRecorder;
    std::deque<SAction> m_actions;
    bool m_processing = false;
    bool m_inputBlocked = false;
    std::thread m_builder;
    std::atomic<bool> m_builderRunning{false};
    std::atomic<bool> m_builderDone{false};
    tarnwick::I3DScreen* m_screen = nullptr;
    QImage m_lookAtMarkerImage;
    QImage m_northArrowImage;
    QImage m_targetMarkerImage;
    std::unique_ptr<tarnwick::IAnimationPump> m_pump;
    uint32_t m_frameStart = 0;
    uint32_t m_refreshRate = 0;
    bool m_animating = false;
    CGroundPoint m_lastLookAt;
    std::vector<uint64_t> m_purgedSerials;
    CAltitudeGrid m_altitudeGrid;
    uint32_t m_hitId = 0;
    int32_t m_hitX = 0;
    int32_t m_hitY = 0;
    uint64_t m_hitReloads = 0;
    mutable std::mutex m_mapSegmentLock;
    mutable std::mutex m_segmentLock;
    std::vector<std::unique_ptr<C3DSegmentData>> m_segments;
    mutable std::vector<std::unique_ptr<CMapSegment>> m_mapSegments;
    std::vector<std::unique_ptr<C3DSceneJob>> m_frames;
    uint32_t m_lastPurge = 0;
    bool m_overlaysSuspended = false;
    CGroundPoint m_targetMarker;
    bool m_powerOfTwo = false;
    std::unique_ptr<C3DScene> m_scene;
    // What SetEye gave the scene whose segments are still to be found.
    struct PendingEye {
        CGroundPoint target;
        int targetAltitude = 0;
        int clearance = 0;
        tarnwick::Vector3 eyeVector;
    };
    std::optional<PendingEye> m_pendingEye;
    QRect m_clientRect;
    QPoint m_screenOffset;
    QSize m_viewSize;
    // The user features switch given to new terrain segments (scene jobs
    // read it): -1 unset (the options' on-screen switch), else 0 or 1.
    std::atomic<int> m_showUserFeatures{-1};
    tarnwick::TerrainLoader m_loader;
};
