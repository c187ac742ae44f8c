// C3DSegmentData: one terrain segment of the 3D view: its ground rectangle,
// its map segment (image, texture, elevation grid, mesh), the bare viewport
// that lays its labels and user features out on its texture, and the state
// of its load. Shared between scenes and reference-counted; the viewport
// that made it deletes it once no scene holds it (a purge).
#pragma once

#include "geodata/geometry/GeoPoint.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CBaseQuillonViewPort;
class CMapSegment;
class CMemoryTable;
class CObjectManager;
class CQuillonOptions;
class CSourceMap;
class QImage;

namespace tarnwick {
class TerrainLoader;
struct TerrainGLSegment;
} // namespace tarnwick

class C3DSegmentData {
public:
    C3DSegmentData();
    // origin: the ground point it was made for; loads go to the loader's queue.
    C3DSegmentData(CGroundPoint origin, const CMapRect& rect, const CSourceMap* series,
                   tarnwick::TerrainLoader* loader);
    // Point, rectangle, corners and their valid flag; no viewport, map
    // segment or load state.
    C3DSegmentData(const C3DSegmentData& other);
    C3DSegmentData& operator=(const C3DSegmentData&) = delete;
    // Deletes the overlay viewport and gives the map segment's use back.
    virtual ~C3DSegmentData();

    // Takes the map segment (whose use the caller took for it) and makes the
    // overlay viewport over its image, then loads the viewport's user
    // features (what the document throws meanwhile reaches the caller). False,
    // changing nothing, when one is attached already.
    bool AttachMapSegment(CMapSegment* segment, CSourceMap* series, CMemoryTable* featureTable,
                          CObjectManager* document, const CQuillonOptions* options);

    // Queues a load when the map segment is not loaded or must be drawn
    // again and no load runs; for screen the segment gets a texture and a
    // mesh, otherwise its image. User features marked for reloading while a
    // load ran are reloaded here first.
    void StartLoad(bool forScreen);
    void SetShowHidden(bool show);
    void SetShowUserFeatures(bool show);
    // Drapes the overlay viewport's user features onto the map segment when
    // features are shown and it carries none yet.
    void DrapeUserFeatures();
    // The same onto the texture, once per load.
    void DrapeUserFeaturesOnTexture();
    // The user features changed: the overlay viewport reloads them now and
    // the segment is drawn again; while a load runs the reload waits for the
    // next StartLoad.
    void RefreshFeatures();
    // Draws the segment again at the next StartLoad.
    void MarkForRedraw();
    void SetDetailLevel(int level);

    // ---- Drawing ----
    // The map segment is loaded and no load runs.
    bool IsReadyToDraw() const;
    // What the printed view draws of the segment: a copy of its image, with
    // labels drawn onto the copy (the image itself stays as loaded, so a
    // second render does not draw them twice), packed; and its grid. False
    // without a map segment, while a load runs, or for an empty segment.
    using LabelStep = std::function<void(const CMapSegment&, const CBaseQuillonViewPort& overlay, QImage& image)>;
    bool CopyForDrawing(tarnwick::TerrainGLSegment& copy, const LabelStep& labels) const;

    // Runs the step on the overlay viewport with the segment marked busy
    // when it is idle; false, running nothing, while a load or a reload runs.
    bool WithIdleOverlay(const std::function<void(CBaseQuillonViewPort&)>& step);

    // ---- The loader's side ----
    // The queued load: loads, or drops a load that no scene holds any more.
    // Either way the segment is idle again afterwards and the loader's
    // signal tells the waiting drawing code.
    void RunQueuedLoad();
    // Ends a load that will not run.
    void DropLoad();

    // ---- References and use ----
    // Under the lock; the last use is the tick of the lookup.
    int AddRef(uint32_t tick);
    int Release();
    int GetReferences() const;
    uint32_t GetLastUse() const;
    // A load is queued or runs (a purge leaves the segment alone).
    bool IsBusy() const;

    // ---- Fields ----
    CGroundPoint GetOrigin() const { return m_origin; }
    const CMapRect& GetRect() const { return m_rect; }
    const CGeoPoint& GetTopLeft() const { return m_topLeft; }
    const CGeoPoint& GetBottomRight() const { return m_bottomRight; }
    bool IsTopLeftValid() const { return m_topLeftValid; }
    // Left ≤ E < right and bottom < N ≤ top.
    bool Holds(int north, int east) const;
    // Set once, by AttachMapSegment; the segment is the viewport's cache's.
    CMapSegment* GetMapSegment() const;
    CBaseQuillonViewPort* GetOverlayViewport() const;
    bool GetShowHidden() const;
    bool GetShowUserFeatures() const;
    bool IsRedrawPending() const;

private:
    // Reloads the overlay viewport's features with the segment marked busy.
    void ReloadFeaturesBusy();
    void LoadForScreen(CMapSegment& segment);
    void LoadForPrinting(CMapSegment& segment);
    // Vector labels of the layout drawn onto the map segment's image.
    void DrawVectorLabels(CMapSegment& segment);
    // Not busy any more; tells whoever waits for loads.
    void FinishLoad();

    std::unique_ptr<CBaseQuillonViewPort> m_overlay;
    CGroundPoint m_origin;
    CMapRect m_rect;
    CGeoPoint m_topLeft;
    CGeoPoint m_bottomRight;
    bool m_topLeftValid = false;
    bool m_showHidden = false;
    bool m_showUserFeatures = false;
    CMapSegment* m_mapSegment = nullptr;
    bool m_redraw = false;
    // The overlay must reload its features before the next load.
    bool m_reloadFeatures = false;
    uint32_t m_lastUse = 0;
    int32_t m_references = 0;
    // A load is queued or runs, or the features are being reloaded or
    // draped: the segment is not ready to draw (the ready event of old; the
    // end of each is signalled through the loader).
    bool m_loading = false;
    mutable std::mutex m_lock;
    bool m_forScreen = false;
    // The detail level the next load gives the map segment; -1 for its own.
    int m_detailLevel = -1;
    tarnwick::TerrainLoader* m_loader = nullptr;
};
