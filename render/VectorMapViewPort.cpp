/*
 * Renders a source map's segments as screen or page tiles and composes user features and labels
 * over them. On screen, tiles go into a background layer that Compose copies into the display
 * layer before drawing features and labels. When printing, tiles go straight into the display
 * layer, in bounded batches and in key order. Draw first sizes the layers, then redraws tiles if
 * m_backgroundDirty is set and composes if m_composeDirty is set, and finally blits. The setters
 * only raise these two flags. Scroll shifts the background and renders only the uncovered strips.
 * The segment cache loads, caches and prefetches the segments, and its settings are refreshed
 * before each tile draw.
 */
#include "render/VectorMapViewPort.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Printer.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/MapSegmentCache.h"
#include "geodata/series/SourceMap.h"
#include "platform/LargePages.h"
#include "platform/MessagePump.h"
#include "platform/UserFolders.h"
#include "render/PainterClip.h"
#include "render/PrintPage.h"
#include "render/ProjectedPath.h"
#include "render/ViewWindow.h"

#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

using tarnwick::TruncateToInt;

namespace {

// Moves the layer's pixels by (dx, dy); the rows and columns uncovered keep
// what they held.
void ScrollLayer(QImage& layer, int dx, int dy)
{
    const int width = layer.width();
    const int height = layer.height();
    // If the shift is as large as the layer or larger, nothing is moved; the strips drawn
    // afterwards cover it.
    if (std::abs(dx) >= width || std::abs(dy) >= height)
        return;
    // The number of pixels that stay visible in a row, at four bytes each (RGB32).
    const size_t bytes = static_cast<size_t>(width - std::abs(dx)) * 4;
    // For example, with dx 10, columns 0 to width-11 move to 10 to width-1; with dx -10, columns
    // 10 onward move to 0.
    const int toX = std::max(dx, 0);
    const int fromX = std::max(-dx, 0);
    auto moveRow = [&](int y) {
        std::memmove(layer.scanLine(y) + toX * 4, layer.constScanLine(y - dy) + fromX * 4, bytes);
    };
    // When moving down, rows are copied bottom-up, and when moving up, top-down, so no source row
    // is overwritten before it is read. memmove handles any overlap within a row.
    if (dy > 0) {
        for (int y = height - 1; y >= dy; --y)
            moveRow(y);
    } else {
        for (int y = 0; y < height + dy; ++y)
            moveRow(y);
    }
}

bool ContainsKey(const std::vector<CStringX>& keys, const CStringX& key)
{
    // Keys are matched without regard to case, by a linear scan.
    return std::any_of(keys.begin(), keys.end(), [&](const CStringX& k) { return tarnwick::EqualsNoCase(k, key); });
}

} // namespace

CVectorMapViewPort::CVectorMapViewPort(CSourceMap* series, tarnwick::IViewWindow* window)
    : CBaseQuillonViewPort(series, window)
{
    if (series) {
        series->OpenPackedDatabase();
        // Without a series there is no cache, and drawing, composing and altitude lookups return
        // early.
        m_cache = std::make_unique<CMapSegmentCache>(series);
        m_cache->m_nDetailLevel = GetDetailLevel();
    }
}

CVectorMapViewPort::~CVectorMapViewPort()
{
    // The cache waits for its threads before the layers go.
    m_cache.reset();
}

// ---------------------------------------------------------------- geometry

QRect CVectorMapViewPort::LayerRect() const
{
    // The layer starts at (0, 0); the view rectangle's offset is applied only when blitting in
    // Draw.
    return QRect(QPoint(0, 0), GetViewRect().size());
}

CMapRect CVectorMapViewPort::GroundOfLayer() const
{
    const QRect layer = LayerRect();
    CMapRect ground;
    ScreenRectToGround(&layer, &ground);
    return ground;
}

QPoint CVectorMapViewPort::GroundToScreen(int north, int east) const
{
    // For example, with left easting 1000, x scale 0.25 and east 1400, x is 100. Rows grow as
    // northing falls below the top.
    return QPoint(TruncateToInt((east - GetLeftEasting()) * GetXScale()),
                  TruncateToInt((GetTopNorthing() - north) * GetYScale()));
}

CGroundPoint CVectorMapViewPort::ScreenToGround(int x, int y) const
{
    return {TruncateToInt(GetTopNorthing() - y / GetYScale()), TruncateToInt(x / GetXScale() + GetLeftEasting())};
}

QSize CVectorMapViewPort::GetTileSize() const
{
    const CSourceMap* series = GetSourceMap();
    if (!series)
        return QSize();
    // Adding 0.5 rounds to the nearest pixel for positive sizes: 1000 m at 0.1234 px/m gives 123.
    return QSize(TruncateToInt(series->iSegmentGroundWidth * GetXScale() + 0.5),
                 TruncateToInt(series->iSegmentGroundHeight * GetYScale() + 0.5));
}

void CVectorMapViewPort::EnumerateTiles(const QRect& rect, std::vector<CStringX>& keys,
                                        const std::vector<CStringX>* exclude) const
{
    keys.clear();
    const CSourceMap* series = GetSourceMap();
    const QSize tile = GetTileSize();
    // In each of these cases, keys is left empty.
    if (!series || !series->HasSegmentGeometry() || tile.width() < 1 || tile.height() < 1 || rect.isEmpty())
        return;
    const CGroundPoint corner = ScreenToGround(rect.left(), rect.top());
    const CMapRect segment = series->GetSegmentRect(corner);
    // How far into its segment the rectangle's corner lies, in pixels.
    const int64_t intoColumn = TruncateToInt((static_cast<double>(corner.east) - segment.left) * GetXScale() + 0.5);
    const int64_t intoRow = TruncateToInt((static_cast<double>(segment.top) - corner.north) * GetYScale() + 0.5);
    // This is a ceiling over the rectangle plus the corner's offset into its segment. For example,
    // width 500, tile 200 and into 150 give (500+199+150)/200 = 4 columns.
    const int64_t columns = (int64_t{rect.width()} + tile.width() - 1 + intoColumn) / tile.width();
    const int64_t rows = (int64_t{rect.height()} + tile.height() - 1 + intoRow) / tile.height();
    for (int64_t i = 0; i < rows; ++i) {
        for (int64_t j = 0; j < columns; ++j) {
            // Each step moves one segment's ground size from the corner, so each probe lands in
            // the next segment.
            const CGroundPoint point{
                TruncateToInt(static_cast<double>(corner.north) - static_cast<double>(i) * series->iSegmentGroundHeight),
                TruncateToInt(static_cast<double>(corner.east) + static_cast<double>(j) * series->iSegmentGroundWidth)};
            const CStringX key = series->GetSegmentKey(point);
            // Excluded keys and keys already listed are skipped, so each key appears once.
            if ((exclude && ContainsKey(*exclude, key)) || ContainsKey(keys, key))
                continue;
            keys.push_back(key);
        }
    }
}

// ---------------------------------------------------------------- settings

void CVectorMapViewPort::SetOptions(const CQuillonOptions* options)
{
    CBaseQuillonViewPort::SetOptions(options);
    // The cache keeps its own copy of the options pointer, so it has to follow every change.
    if (m_cache)
        m_cache->m_pOptions = options;
}

void CVectorMapViewPort::SetDetailLevel(int level)
{
    CBaseQuillonViewPort::SetDetailLevel(level);
    if (m_cache)
        m_cache->m_nDetailLevel = level;
}

void CVectorMapViewPort::MarkBothDirty()
{
    m_backgroundDirty = true;
    m_composeDirty = true;
}

void CVectorMapViewPort::SetLabelView(bool keepLabels)
{
    CProjectedPath* labels = GetProjectedPath();
    if (!labels)
        return;
    // Scroll keeps the labels (true); view-rect, centre and zoom changes reset them (false).
    const CMapRect ground = GroundOfLayer();
    if (keepLabels)
        labels->SetView(ground);
    else
        labels->SetViewRect(&ground);
}

namespace {

// A layer of the size, zeroed as fresh page-file memory is; null when empty
// or when there is no memory for it.
QImage NewLayer(QSize size)
{
    // An empty size, or an allocation that fails, gives a null image; callers check for it.
    if (size.isEmpty())
        return QImage();
    QImage layer(size, QImage::Format_RGB32);
    if (layer.isNull())
        return layer;
    // A page's layer is some 250 MB at 600 dpi: faulted in 4 KB at a time it
    // costs more than rendering its map.
    tarnwick::PreferLargePages(layer.bits(), static_cast<size_t>(layer.sizeInBytes()));
    // Every pixel is zeroed.
    layer.fill(0);
    return layer;
}

} // namespace

void CVectorMapViewPort::SetViewRect(QRect rect)
{
    const QSize before = GetViewRect().size();
    CBaseQuillonViewPort::SetViewRect(rect);
    // An unchanged size keeps the layers and leaves the dirty flags alone.
    if (rect.size() == before)
        return;
    // The layers are made by the first draw at the new size: a page viewport
    // that is only asked for its ground (a preview's source, the navigator's
    // page) never holds layers of a page at the printer's resolution.
    m_display = QImage();
    m_background = QImage();
    MarkBothDirty();
    SetLabelView(false);
}

void CVectorMapViewPort::FitLayersToDrawing()
{
    const QSize size = LayerRect().size();
    if (m_display.size() != size) {
        // A resized display invalidates both the tiles and the composition.
        m_display = NewLayer(size);
        MarkBothDirty();
    }
    // A page renders its segments straight into its one layer.
    const bool wantBackground = !IsPrinting() && !m_display.isNull();
    // The background exists exactly when it is wanted, so it is made or dropped when printing or
    // the display's presence changes.
    if (wantBackground == m_background.isNull()) {
        m_background = wantBackground ? NewLayer(size) : QImage();
        MarkBothDirty();
    }
}

QImage& CVectorMapViewPort::TileLayer()
{
    // A page draws its tiles into the display layer, and the screen draws them into the
    // background.
    return IsPrinting() ? m_display : m_background;
}

void CVectorMapViewPort::SetCenter(int north, int east)
{
    CBaseQuillonViewPort::SetCenter(north, east);
    if (GetSourceMap() && GetSourceMap()->bPacked)
        EnsureProjectedPath();
    SetLabelView(false);
    MarkBothDirty();
}

void CVectorMapViewPort::SetZoom(int level, bool keepOrigin)
{
    CBaseQuillonViewPort::SetZoom(level, keepOrigin);
    if (m_cache) {
        // After the base class changes zoom, the cache is flushed and takes the possibly new
        // detail level. keepOrigin leaves the label view as it is.
        m_cache->Flush();
        m_cache->m_nDetailLevel = GetDetailLevel();
    }
    if (!keepOrigin)
        SetLabelView(false);
    MarkBothDirty();
}

// ---------------------------------------------------------------- features

int CVectorMapViewPort::GetAltitude(int north, int east)
{
    // Without a cache, the altitude is 0.
    return m_cache ? m_cache->GetAltitude({north, east}) : 0;
}

uint32_t CVectorMapViewPort::HitTestFeatureId(int x, int y)
{
    return HitTestFeatureIdCached(x, y);
}

void CVectorMapViewPort::OnFeaturesChanged()
{
    // Features lie only in the composed layer, so the tiles stay valid.
    m_composeDirty = true;
}

void CVectorMapViewPort::EndScroll()
{
    m_composeDirty = true;
}

void CVectorMapViewPort::GetFeatureScreenRect(CUserFeature* feature, QRect* rect)
{
    // The feature is projected through this viewport first, and then its bounds are taken.
    ProjectFeature(feature);
    CMapRect bounds;
    feature->GetBoundingRect(bounds, *this, nullptr);
    if (CProjectedPath* labels = GetProjectedPath()) {
        const CMapRect label = labels->GetFeatureLabelRect(*feature);
        // A default-constructed rectangle means the feature has no label; otherwise the bounds
        // grow to include the label.
        if (label != CMapRect())
            bounds.Widen(label);
    }
    *rect = FeatureBoundsToScreen(*feature, bounds);
}

// ---------------------------------------------------------------- drawing

std::vector<QRect> CVectorMapViewPort::TakeRenderedAreas()
{
    // Hands over the areas recorded since the last call and leaves the list empty.
    return std::exchange(m_renderedAreas, {});
}

void CVectorMapViewPort::DrawTiles(const QRect& rect, const CPrinter* printer)
{
    CSourceMap* series = GetSourceMap();
    QImage& layer = TileLayer();
    // Nothing is drawn when the layer is empty, the left easting is 0, or the cache, series or
    // layer is missing.
    if (LayerRect().width() < 1 || GetLeftEasting() == 0 || !m_cache || !series || layer.isNull())
        return;
    m_renderedAreas.push_back(rect);
    // Before each draw, the cache drops pending prefetches and takes the current modes, detail
    // level and options.
    m_cache->CancelPrefetch();
    m_cache->m_bCaching = IsCaching();
    m_cache->m_bPrintMode = IsPrinting();
    m_cache->m_bPrintOnLoaders = IsPrinting();
    m_cache->m_nDetailLevel = GetDetailLevel();
    m_cache->m_pOptions = GetOptions();

    std::vector<CStringX> keys;
    EnumerateTiles(rect, keys);
    tarnwick::IViewWindow* window = GetWindow();
    if (window)
        window->BeginWaitCursor();

    QPainter painter(&layer);
    // The clip keeps tiles inside rect, so a scroll's strip draw leaves the rest of the layer
    // untouched.
    painter.setClipRect(rect);
    // Tiles are laid out from the segment at the view's top-left corner.
    TilePlacement placement;
    placement.reference =
        series->GetSegmentRect({TruncateToInt(GetTopNorthing()), TruncateToInt(GetLeftEasting())});
    // origin is the reference segment's screen rectangle, and PaintSegment places every tile
    // relative to it.
    BoundsToScreen(&placement.reference, &placement.origin);
    placement.tile = GetTileSize();
    if (IsPrinting())
        RenderPageTiles(painter, keys, placement, printer);
    else
        RenderScreenTiles(painter, keys, placement);
    painter.end();
    if (window)
        window->EndWaitCursor();
}

void CVectorMapViewPort::RenderScreenTiles(QPainter& painter, const std::vector<CStringX>& keys,
                                           const TilePlacement& placement)
{
    // Every segment is asked for at once, for the loader threads.
    for (const CStringX& key : keys)
        m_cache->Request(key, placement.tile.width(), placement.tile.height());
    // All requests are queued before loading starts.
    m_cache->StartLoading();
    // At most one segment is popped per key, and each is painted as soon as it is popped; a null
    // pop is skipped.
    for (size_t i = 0; i < keys.size(); ++i)
        if (std::unique_ptr<CMapSegment> segment = m_cache->PopLoaded())
            PaintSegment(painter, std::move(segment), placement);
}

namespace {

// What a page renders at once: as many segments as fit in this many bytes of
// images, at least one, and two for each loader thread at most.
constexpr double kPageBatchBytes = 64.0 * 1024 * 1024;
constexpr size_t kLargestPageBatch = 8;

size_t PageBatchSize(QSize tile)
{
    // For example, a 1000x1000 tile takes 4 MB, so 64 MB fits 16, clamped to 8; a 4000x4000 tile
    // gives 1.
    const double bytes = 4.0 * std::max(tile.width(), 1) * std::max(tile.height(), 1);
    return std::clamp(static_cast<size_t>(kPageBatchBytes / bytes), size_t{1}, kLargestPageBatch);
}

bool Aborted(const CPrinter* printer)
{
    // Without a printer, nothing is ever aborted.
    return printer && printer->IsAborted();
}

} // namespace

void CVectorMapViewPort::RenderPageTiles(QPainter& painter, const std::vector<CStringX>& keys,
                                         const TilePlacement& placement, const CPrinter* printer)
{
    // A page renders a few segments at a time on the loader threads and
    // paints them in the order of their keys, each let go once painted: its
    // segments are never all in memory together (the page holds their
    // pixels), and the labels are laid out in the same order whichever
    // loader finishes first.
    const size_t batch = PageBatchSize(placement.tile);
    // Once printing is aborted, no further batch is started.
    for (size_t first = 0; first < keys.size() && !Aborted(printer); first += batch) {
        const size_t end = std::min(keys.size(), first + batch);
        for (size_t i = first; i < end; ++i)
            m_cache->Request(keys[i], placement.tile.width(), placement.tile.height());
        m_cache->StartLoading();
        std::vector<std::unique_ptr<CMapSegment>> ready(end - first);
        // Every loaded segment is drained. Any segment whose key is not in this batch is destroyed
        // at the end of the loop body.
        while (std::unique_ptr<CMapSegment> segment = m_cache->PopLoaded()) {
            const auto at = std::find_if(keys.begin() + first, keys.begin() + end, [&](const CStringX& key) {
                return tarnwick::EqualsNoCase(key, segment->GetKey());
            });
            if (at != keys.begin() + end)
                ready[at - (keys.begin() + first)] = std::move(segment);
        }
        // Slots whose segment never arrived stay null and are skipped.
        for (std::unique_ptr<CMapSegment>& segment : ready) {
            // The progress window's Cancel sets the printer's aborted flag.
            if (printer)
                PumpMessages();
            if (Aborted(printer))
                break;
            if (segment)
                PaintSegment(painter, std::move(segment), placement);
        }
    }
}

void CVectorMapViewPort::PaintSegment(QPainter& painter, std::unique_ptr<CMapSegment> segment,
                                      const TilePlacement& placement)
{
    const CSourceMap* series = GetSourceMap();
    const CMapRect& reference = placement.reference;
    const QRect& origin = placement.origin;
    const QSize tile = placement.tile;
    // The column is the ground offset divided by the segment width. For example, reference left 0,
    // segment left 3000 and width 1000 give column 3, so with a 200-pixel tile x is 600 plus
    // origin.left().
    const int x = TruncateToInt((segment->GetLeft() - reference.left) / series->iSegmentGroundWidth) * tile.width() +
                  origin.left();
    const int y = tile.height() * TruncateToInt((reference.top - segment->GetTop()) / series->iSegmentGroundHeight) +
                  origin.top();
    QRect target(x, y, tile.width(), tile.height());
    // On paper a tile spans exactly its segment's ground, its edges
    // rounded to device pixels: tiles of a whole number of pixels each
    // would shrink the map by up to half a pixel a tile, parting it from
    // its grid labels and the user features across a page.
    if (IsPrinting()) {
        const auto edgeX = [&](double east) {
            // floor(v + 0.5) rounds to the nearest pixel edge. Because a tile's inclusive right
            // edge is the next tile's left edge minus 1, neighbouring tiles neither overlap nor
            // leave gaps.
            return origin.left() + TruncateToInt(std::floor((east - reference.left) * GetXScale() + 0.5));
        };
        const auto edgeY = [&](double north) {
            return origin.top() + TruncateToInt(std::floor((reference.top - north) * GetYScale() + 0.5));
        };
        target = QRect(QPoint(edgeX(segment->GetLeft()), edgeY(segment->GetTop())),
                       QPoint(edgeX(segment->GetRight()) - 1, edgeY(segment->GetBottom()) - 1));
    }
    // The segment is drawn before its labels are added; if it is not cached, it is destroyed when
    // the function returns.
    segment->Draw(painter, target);
    if (CProjectedPath* labels = GetProjectedPath())
        labels->AddSegmentLabels(*segment);
    if (IsCaching())
        m_cache->AddToCache(std::move(segment));
}

void CVectorMapViewPort::DrawUserFeatures(QPainter& painter)
{
    DrawFeaturesOver(painter, LayerRect());
}

void CVectorMapViewPort::DrawLabels(QPainter& painter)
{
    CProjectedPath* labels = GetProjectedPath();
    // Labels are drawn only for a packed series that has a label layout.
    if (!GetSourceMap() || !GetSourceMap()->bPacked || !labels)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // This is the same mapping as a segment picture's, but from the view's left easting and top
    // northing to layer pixels.
    painter.setWorldTransform(QTransform::fromTranslate(-GetLeftEasting(), -GetTopNorthing()) *
                              QTransform::fromScale(GetXScale(), -GetYScale()));
    labels->RemoveUserFeatureLabels(nullptr);
    // User-feature labels are rebuilt from the visible features at each compose.
    if (CDatabaseObjectCollection* visible = GetVisibleFeatures())
        labels->AddUserFeatureLabels(*visible);
    std::vector<CStringX> keys;
    EnumerateTiles(LayerRect(), keys);
    labels->DrawSegments(painter, keys);
    painter.restore();
}

void CVectorMapViewPort::MarkTilesInUse()
{
    std::vector<CStringX> keys;
    EnumerateTiles(LayerRect(), keys);
    // The cache learns which keys are in view now.
    m_cache->RetireInvisible(keys);
}

void CVectorMapViewPort::Prefetch()
{
    // The previous prefetch is finished before the new ring is queued.
    m_cache->WaitForPrefetch();
    std::vector<CStringX> inView;
    EnumerateTiles(LayerRect(), inView);
    const QSize tile = GetTileSize();
    const QRect layer = LayerRect();
    // The ring is up to two tiles wide but no more than a quarter of the layer. For example, a
    // 256-pixel tile and a 1200x800 layer give 300 by 200.
    const int dx = std::min(2 * tile.width(), layer.width() / 4);
    const int dy = std::min(2 * tile.height(), layer.height() / 4);
    std::vector<CStringX> ring;
    // The enlarged rectangle minus the tiles in view leaves only the ring.
    EnumerateTiles(layer.adjusted(-dx, -dy, dx, dy), ring, &inView);
    for (const CStringX& key : ring)
        m_cache->Prefetch(key, tile.width(), tile.height());
    m_cache->StartPrefetch();
}

void CVectorMapViewPort::Compose()
{
    if (m_display.isNull() || !m_cache)
        return;
    // A page's segments are in its one layer already.
    if (!IsPrinting()) {
        // On screen, nothing is composed until a background exists.
        if (m_background.isNull())
            return;
        // Both layers were made by NewLayer at the layer size, so a byte copy matches them pixel
        // for pixel.
        std::memcpy(m_display.bits(), m_background.constBits(), static_cast<size_t>(m_background.sizeInBytes()));
    }
    {
        // The block ends the painter before the cache housekeeping.
        QPainter painter(&m_display);
        DrawUserFeatures(painter);
        DrawLabels(painter);
    }
    MarkTilesInUse();
    m_cache->Trim();
    // Only a caching screen view, not a print or preview, prefetches.
    if (IsCaching() && !IsPrinting() && !IsPreview())
        Prefetch();
}

std::string CVectorMapViewPort::PrintImageFolder()
{
    return tarnwick::AppDataFolder() + "/Images";
}

void CVectorMapViewPort::SavePng(const std::string& path, const QImage& layer)
{
    QImageWriter writer(QString::fromStdString(path), "png");
    writer.setQuality(90);
    writer.write(layer);
}

void CVectorMapViewPort::Draw(QPainter* dc, int, int left, int top, int right, int bottom)
{
    // This is set first because FitLayersToDrawing, TileLayer and DrawTiles all depend on it.
    SetPrinting(tarnwick::PaintsPrintout(dc));
    if (GetViewRect().width() < 1 || GetLeftEasting() == 0 || !GetProjectedPath())
        return;
    FitLayersToDrawing();
    if (m_display.isNull())
        return;
    // The view rectangle narrows whatever clip the caller already set.
    dc->setClipRect(GetViewRect(), Qt::IntersectClip);
    const CPrinter* printer = CPrinter::FromPainter(dc);
    // Tiles are drawn before composing, since Compose copies the background.
    if (m_backgroundDirty)
        DrawTiles(LayerRect(), printer);
    // A cancelled printout is dropped: the page goes no further.
    if (Aborted(printer))
        return;
    if (m_composeDirty)
        Compose();
    // The flags are cleared even when Compose returned without drawing.
    m_backgroundDirty = false;
    m_composeDirty = false;
    if (IsPrinting() || IsPreview()) {
        const std::string folder = PrintImageFolder();
        std::error_code error;
        // The image is saved only if the folder already exists; it is never created here.
        if (std::filesystem::is_directory(folder, error)) {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%d%m%y %H%M%S", &local);
            SavePng(folder + "/PrintImage" + stamp + ".png", m_display);
        }
    }
    const QRect update = tarnwick::RectFromEdges(left, top, right, bottom);
    // update is in layer coordinates and is placed at the view rectangle's offset on the device.
    dc->drawImage(update.topLeft() + GetViewRect().topLeft(), m_display, update);
}

void CVectorMapViewPort::Scroll(int dx, int dy)
{
    if (m_cache)
        m_cache->CancelPrefetch();
    // Cached hit tests refer to the old position, so they are cleared before the view moves.
    ClearHitCache();
    MoveByPixels(dx, dy);
    if (dx == 0 && dy == 0)
        return;
    const int width = m_background.width();
    const int height = m_background.height();
    // For example, with dx 30 the content moves right and columns 0 to 29 are uncovered; with dx
    // -30, the last 30 columns are uncovered.
    const QRect columns = dx > 0 ? QRect(0, 0, dx, height) : QRect(width + dx, 0, -dx, height);
    const QRect rows = dy > 0 ? QRect(0, 0, width, dy) : QRect(0, height + dy, width, -dy);
    tarnwick::IViewWindow* window = GetWindow();
    // The window scrolls its on-screen pixels and returns the region left uncovered.
    const QRegion uncovered = window ? window->ScrollPixels(dx, dy) : QRegion();
    if (GetZoomPercentShown() >= 20 && !m_background.isNull()) {
        // Only the strips the scroll uncovered are rendered.
        ScrollLayer(m_background, dx, dy);
        // The column and row strips can overlap at a corner, and the corner is simply drawn twice.
        if (dx != 0)
            DrawTiles(columns);
        if (dy != 0)
            DrawTiles(rows);
        if (window)
            window->PutPixels(m_background, GetViewRect().topLeft(), uncovered, true);
        // The display still shows features and labels at the old position, so it has to be
        // composed again.
        m_composeDirty = true;
    } else {
        // A segment covers few pixels here, or no draw has made the layer
        // yet: the next draw renders everything.
        if (window)
            window->FillWhite(uncovered, true);
        MarkBothDirty();
    }
    // A scroll keeps the laid-out labels and only moves the label view.
    SetLabelView(true);
}
