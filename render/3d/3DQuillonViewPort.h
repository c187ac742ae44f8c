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

#include <atomic>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

class C3DScene;
class C3DSceneJob;
class C3DSegmentData;
class CMapSegment;
class CUserFeature;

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
    C3DScene* GetScene() const { return m_scene.get(); }
    // Deletes the current scene and takes the new one.
    void SetScene(std::unique_ptr<C3DScene> scene);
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

    // ---- Terrain ----
    int GetGridAltitude(int north, int east) const;
    // Casts a ray through the screen point of the scene: through the altitude
    // grid in 250 m steps, or through the segments' grids in 30 m steps.
    RayHit CastRay(int x, int y, const C3DScene& scene, bool gridAltitudes);
    CGroundPoint ScreenToTerrain(int x, int y);
    // The first point near the target, along the line of sight, within 20 m
    // of the terrain; the last tried without one.
    CGroundPoint GetLookAtPoint();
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

private:
    void AddSegmentsAt(int x, int y, C3DScene& scene, int tileWidth, int tileHeight);
    void AddSegmentsNear(double north, double east, C3DScene& scene, int tileWidth, int tileHeight);
    // The interior of the view, row by row from the bottom edge towards the
    // far point (null: the top-left corner's point); false when cancelled.
    bool AddInteriorSegments(C3DScene& scene, const RayHit* farPoint, int tileWidth, int tileHeight,
                             const std::atomic<bool>* cancel);
    CSourceMap& Series() const { return *GetSourceMap(); }
    // The switch given to new terrain segments: the one set, else the options' on-screen one.
    bool ShowsUserFeatures() const;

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
    QRect m_clientRect;
    QPoint m_screenOffset;
    QSize m_viewSize;
    // The user features switch given to new terrain segments (scene jobs
    // read it): -1 unset (the options' on-screen switch), else 0 or 1.
    std::atomic<int> m_showUserFeatures{-1};
    tarnwick::TerrainLoader m_loader;
};
