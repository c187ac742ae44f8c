/*
 * Holds one terrain segment's load state and runs its loads, with a single busy flag (m_loading)
 * guarding the overlay viewport. Each operation that touches the overlay's features sets the flag
 * under m_lock, does the slow work outside the lock, then calls FinishLoad, which clears the flag
 * and signals the loader. AttachMapSegment must come first. StartLoad then hands the object to the
 * loader's queue, and the loader's RunQueuedLoad picks the screen or the printing path. Requests
 * that arrive while a load runs are only recorded in m_redraw and m_reloadFeatures, and the next
 * StartLoad acts on them.
 */
#include "render/3d/3DSegmentData.h"

#include "foundation/DebugLog.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "render/3d/TerrainGL.h"
#include "render/3d/TerrainLoader.h"
#include "render/BaseQuillonViewPort.h"
#include "render/ProjectedPath.h"
#include "render/SegmentOverlay.h"

#include <exception>

namespace {

// Writes one debug line with the segment's key (an empty key for a null segment), the step and the
// exception text. Callers log this way and carry on with the load.
void LogFailure(const CMapSegment* segment, const char* step, const char* reason)
{
    DebugLog(CStringX("3D segment ") + (segment ? segment->GetKey() : CStringX()) + ": " + step + " failed: " + reason);
}

} // namespace

C3DSegmentData::C3DSegmentData() = default;

C3DSegmentData::C3DSegmentData(CGroundPoint origin, const CMapRect& rect, const CSourceMap* series,
                               tarnwick::TerrainLoader* loader)
    : m_origin(origin), m_rect(rect), m_loader(loader)
{
    // Without a series the coordinate system kind is 0. Only the top-left conversion's result is
    // kept; the bottom-right one's is not recorded.
    const int kind = series ? series->GetCoordinateSystem() : 0;
    m_topLeftValid = m_topLeft.SetFromGrid(rect.left, rect.top, 0, 0, kind);
    m_bottomRight.SetFromGrid(rect.right, rect.bottom, 0, 0, kind);
}

C3DSegmentData::C3DSegmentData(const C3DSegmentData& other)
    : m_origin(other.m_origin), m_rect(other.m_rect), m_topLeft(other.m_topLeft),
      m_bottomRight(other.m_bottomRight), m_topLeftValid(other.m_topLeftValid)
{
}

C3DSegmentData::~C3DSegmentData()
{
    // The overlay viewport goes first, then the map segment's use is given back: the reverse of
    // the order in which AttachMapSegment set them up.
    m_overlay.reset();
    if (m_mapSegment)
        m_mapSegment->Release();
}

bool C3DSegmentData::AttachMapSegment(CMapSegment* segment, CSourceMap* series, CMemoryTable* featureTable,
                                      CObjectManager* document, const CQuillonOptions* options)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The check is made under the lock, so two attaches cannot both take a segment; a second
        // call returns false and leaves the first segment as it is.
        if (m_mapSegment || !segment || !series)
            return false;
        m_mapSegment = segment;
        m_overlay = std::make_unique<CBaseQuillonViewPort>(series, nullptr);
        m_overlay->SetViewRect(QRect(0, 0, segment->GetWidth(), segment->GetHeight()));
        m_overlay->SetFeatureTable(featureTable);
        // The scale is pixels per ground unit: a segment 512 pixels wide over a series ground
        // width of 1000 gives 0.512. A ground width of 0 or less gives a scale of 0 instead of a
        // division by zero.
        m_overlay->SetScales(series->iSegmentGroundWidth > 0 ? double(segment->GetWidth()) / series->iSegmentGroundWidth
                                                             : 0.0,
                             series->iSegmentGroundHeight > 0
                                 ? double(segment->GetHeight()) / series->iSegmentGroundHeight
                                 : 0.0);
        // Last: the size and scales keep the centre, the corner is the segment's.
        m_overlay->SetTopLeft(m_rect.top, m_rect.left);
        m_overlay->ClearCache();
        m_overlay->SetDocument(document);
        m_overlay->SetOptions(options);
        m_overlay->SetShowHidden(m_showHidden);
        // No load may drape the collection while it is filled.
        m_loading = true;
    }
    // The features load outside the lock while m_loading is set, so StartLoad, RefreshFeatures and
    // WithIdleOverlay back off meanwhile. On a throw FinishLoad still clears the flag before the
    // exception goes on; without that the segment would stay busy and never be ready to draw.
    try {
        m_overlay->LoadVisibleFeatures();
    } catch (...) {
        FinishLoad();
        throw; // the scene being built fails
    }
    FinishLoad();
    return true;
}

void C3DSegmentData::StartLoad(bool forScreen)
{
    bool reload = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Recorded even when no load is queued: RunQueuedLoad reads m_forScreen when it runs, so a
        // load still waiting in the queue uses the latest choice.
        m_forScreen = forScreen;
        if (!m_mapSegment || !m_loader || m_loading)
            return;
        // A loaded segment with nothing pending needs no load, while one not yet loaded is queued.
        if (m_mapSegment->IsLoaded() && !m_redraw && !m_reloadFeatures)
            return;
        // The pending reload and redraw are consumed, and m_loading is set before the lock is
        // released, so a concurrent StartLoad sees the load as running and does not queue it a
        // second time.
        reload = m_reloadFeatures;
        m_reloadFeatures = false;
        m_redraw = false;
        m_loading = true;
    }
    // The reload runs on the caller's thread before the load is queued, with m_loading keeping the
    // other overlay users out. A failed reload is logged and the load is still queued.
    if (reload) {
        try {
            m_overlay->LoadVisibleFeatures();
        } catch (const std::exception& error) {
            LogFailure(m_mapSegment, "reloading its user features", error.what());
        }
        m_loader->NoteOverlayReload();
    }
    // From here the loader ends the busy state: RunQueuedLoad or DropLoad each finish with
    // FinishLoad.
    m_loader->Queue(this);
}

void C3DSegmentData::SetShowHidden(bool show)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (show == m_showHidden)
        return;
    m_showHidden = show;
    if (!m_overlay)
        return;
    // A redraw is needed only when the switch changes what is drawn, that is, when a map segment
    // is attached and the overlay has at least one hidden feature. Otherwise only the overlay's
    // flag changes.
    if (m_mapSegment && m_overlay->AnyHiddenFeature())
        m_redraw = true;
    m_overlay->SetShowHidden(show);
}

void C3DSegmentData::SetShowUserFeatures(bool show)
{
    bool drapeNow = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (show == m_showUserFeatures)
            return;
        m_showUserFeatures = show;
        if (!m_overlay || !m_mapSegment)
            return;
        // Hiding features on a segment that already carries a drape needs a redraw to take them
        // off. Showing them on a loaded, idle segment drapes at once on this thread, with
        // m_loading set under the lock so that no load starts in between.
        if (!show) {
            if (m_mapSegment->IsDraped())
                m_redraw = true;
        } else if (m_mapSegment->IsLoaded() && !m_loading) {
            // A running load reads the switch when it drapes; otherwise drape now.
            m_loading = true;
            drapeNow = true;
        }
    }
    if (!drapeNow)
        return;
    try {
        DrapeUserFeatures();
    } catch (const std::exception& error) {
        LogFailure(m_mapSegment, "draping its user features", error.what());
    }
    FinishLoad();
}

void C3DSegmentData::DrapeUserFeatures()
{
    CMapSegment* segment = nullptr;
    bool hidden = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only the segment pointer and the hidden switch are copied under the lock, and the drape
        // uses those copies even if the switches change meanwhile.
        if (!m_showUserFeatures || !m_mapSegment || !m_overlay || m_mapSegment->IsDraped())
            return;
        segment = m_mapSegment;
        hidden = m_showHidden;
    }
    // Outside the lock: a drape takes a while. The segment is marked busy by
    // whoever drapes it; the features, shared with the other segments, are
    // drawn under the drape lock.
    segment->DrapeUserFeatures(*m_overlay, m_overlay->GetVisibleFeatures(), hidden);
}

void C3DSegmentData::DrapeUserFeaturesOnTexture()
{
    CMapSegment* segment = nullptr;
    bool hidden = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Unlike DrapeUserFeatures, this asks nothing of IsDraped: whether the texture already
        // carries the features is left to the map segment.
        if (!m_showUserFeatures || !m_mapSegment || !m_overlay)
            return;
        segment = m_mapSegment;
        hidden = m_showHidden;
    }
    segment->DrapeUserFeaturesOnTexture(*m_overlay, m_overlay->GetVisibleFeatures(), hidden);
}

void C3DSegmentData::RefreshFeatures()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_overlay)
            return;
        // The redraw is marked in both cases. While a load runs, the reload is deferred to the
        // next StartLoad, which consumes m_reloadFeatures.
        m_redraw = true;
        if (m_loading) {
            // The running load drapes this collection: replace it only afterwards.
            m_reloadFeatures = true;
            return;
        }
        m_loading = true;
    }
    try {
        m_overlay->LoadVisibleFeatures();
    } catch (const std::exception& error) {
        LogFailure(m_mapSegment, "reloading its user features", error.what());
    }
    // The loader hears of the reload even when it failed.
    if (m_loader)
        m_loader->NoteOverlayReload();
    FinishLoad();
}

void C3DSegmentData::MarkForRedraw()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_redraw = true;
}

void C3DSegmentData::SetDetailLevel(int level)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_detailLevel = level;
    m_redraw = true;
}

bool C3DSegmentData::IsReadyToDraw() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // m_loading is also set during feature reloads and drapes, so the segment counts as not ready
    // during those as well as during queued loads.
    return m_mapSegment && !m_loading && m_mapSegment->IsLoaded();
}

bool C3DSegmentData::CopyForDrawing(tarnwick::TerrainGLSegment& copy, const LabelStep& labels) const
{
    QImage image;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The checks and the copies of image, extent and heights all happen under one lock, so no
        // load can start between them.
        if (!m_mapSegment || m_loading || !m_mapSegment->IsLoaded() || m_mapSegment->IsEmpty())
            return false;
        const CMapSegment& segment = *m_mapSegment;
        image = segment.GetImage();
        copy.extent = segment.GetGridExtent();
        if (segment.IsGridReady())
            copy.heights = segment.GetHeights();
        else
            copy.heights.clear();
    }
    // The copy shares the image's pixels until the labels are drawn on it.
    if (labels && m_overlay)
        labels(*m_mapSegment, *m_overlay, image);
    // The texture size is taken from the same labelled copy that is packed, so the size matches
    // the packed buffer.
    copy.packedRgb = CMapSegment::ToPackedRGB(image);
    copy.textureWidth = image.width();
    copy.textureHeight = image.height();
    return true;
}

bool C3DSegmentData::WithIdleOverlay(const std::function<void(CBaseQuillonViewPort&)>& step)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Refuses instead of waiting; a caller that gets false must try again later.
        if (!m_overlay || m_loading)
            return false;
        m_loading = true;
    }
    try {
        step(*m_overlay);
    } catch (...) {
        FinishLoad();
        throw;
    }
    FinishLoad();
    return true;
}

void C3DSegmentData::RunQueuedLoad()
{
    CMapSegment* segment = nullptr;
    bool forScreen = false;
    int detailLevel = -1;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A segment that no scene references any more, or one that was never attached, is dropped
        // instead of loaded. The switches are copied under the lock, so the load uses the values
        // current when it starts.
        if (m_references <= 0 || !m_mapSegment)
            segment = nullptr;
        else
            segment = m_mapSegment;
        forScreen = m_forScreen;
        detailLevel = m_detailLevel;
    }
    if (!segment) {
        // No scene shows it any more: not worth the load.
        DropLoad();
        return;
    }
    try {
        // -1 leaves the map segment's own detail level.
        if (detailLevel >= 0)
            segment->SetDetailLevel(detailLevel);
        if (forScreen)
            LoadForScreen(*segment);
        else
            LoadForPrinting(*segment);
    } catch (const std::exception& error) {
        // The segment stays loaded (a load never throws): drawn without
        // what failed, typically its user features.
        LogFailure(segment, "loading", error.what());
    }
    FinishLoad();
}

void C3DSegmentData::DropLoad()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The load it stood for is still owed to a segment drawn before.
        if (m_mapSegment && m_mapSegment->IsLoaded())
            m_redraw = true;
    }
    // FinishLoad runs even though nothing loaded: it clears the flag that StartLoad set and wakes
    // whoever waits.
    FinishLoad();
}

void C3DSegmentData::LoadForScreen(CMapSegment& segment)
{
    // Screen path: the texture is loaded first. With a projected path, labels are drawn onto the
    // image and the texture is uploaded again, and user features are not draped on that branch.
    // The mesh is made only if missing, and the texture levels are made last.
    segment.SetForScreen(true);
    segment.LoadTexture();
    if (m_overlay && m_overlay->GetProjectedPath()) {
        m_overlay->GetProjectedPath()->AddSegmentLabels(segment);
        DrawVectorLabels(segment);
        segment.UploadTexture();
    } else {
        DrapeUserFeatures();
    }
    if (!segment.HasMesh())
        segment.CreateTerrainMesh();
    segment.MakeTextureLevels();
}

void C3DSegmentData::LoadForPrinting(CMapSegment& segment)
{
    // Printing path: a full Load, labels when a projected path exists, and then user features
    // draped in every case, unlike the screen path.
    segment.Load();
    if (m_overlay && m_overlay->GetProjectedPath()) {
        m_overlay->GetProjectedPath()->AddSegmentLabels(segment);
        DrawVectorLabels(segment);
    }
    DrapeUserFeatures();
}

void C3DSegmentData::DrawVectorLabels(CMapSegment& segment)
{
    // A segment without an image gets no labels.
    if (!segment.GetImage().isNull())
        DrawLabelsOnTexture(segment, *m_overlay, m_rect, segment.GetImage());
}

void C3DSegmentData::FinishLoad()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The flag is cleared under the lock, but the loader is told only after the lock is
        // released.
        m_loading = false;
    }
    if (m_loader)
        m_loader->NotifyLoadEnded();
}

int C3DSegmentData::AddRef(uint32_t tick)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastUse = tick;
    // Each lookup stamps its tick and returns the new count, which is 1 for the first scene to
    // take the segment.
    return ++m_references;
}

int C3DSegmentData::Release()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Returns the count left, which may reach 0 or go below; nothing is deleted here, and
    // RunQueuedLoad drops the load of any segment whose count is 0 or less.
    return --m_references;
}

int C3DSegmentData::GetReferences() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_references;
}

uint32_t C3DSegmentData::GetLastUse() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastUse;
}

bool C3DSegmentData::IsBusy() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_loading;
}

bool C3DSegmentData::Holds(int north, int east) const
{
    // North is counted down from the top: with top 100 and bottom 0, north 100 is inside and north
    // 0 is not. With left 0 and right 50, east 0 is inside and east 50 is not.
    return m_rect.left <= east && east < m_rect.right && m_rect.bottom < north && north <= m_rect.top;
}

CMapSegment* C3DSegmentData::GetMapSegment() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mapSegment;
}

CBaseQuillonViewPort* C3DSegmentData::GetOverlayViewport() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_overlay.get();
}

bool C3DSegmentData::GetShowHidden() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_showHidden;
}

bool C3DSegmentData::GetShowUserFeatures() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_showUserFeatures;
}

bool C3DSegmentData::IsRedrawPending() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_redraw;
}
