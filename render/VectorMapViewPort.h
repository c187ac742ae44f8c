// CVectorMapViewPort: draws a series packed into one file, whose vector
// segments are rendered at the pixel size of the zoom. On screen it paints
// from two layers of the view's size: the background holds the rendered
// segments, the display layer the background with the user features and the
// labels over it. The layers are made by the first draw at a view size, and
// each is drawn again only when marked dirty; the segment cache loads, keeps
// and prefetches the segments, and the label layout places the names. A
// printed page keeps only the display layer: its segments are rendered a few
// at a time and painted into it, each let go once painted.
//
// Layer coordinates start at (0, 0): the ground/screen conversions here leave
// out the view rectangle's left and top, which Draw adds when it copies.
#pragma once

#include "render/BaseQuillonViewPort.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

class CMapSegment;
class CMapSegmentCache;
class CPrinter;

class CVectorMapViewPort : public CBaseQuillonViewPort {
public:
    // Opens the series' packed file and makes its segment cache.
    CVectorMapViewPort(CSourceMap* series, tarnwick::IViewWindow* window);
    ~CVectorMapViewPort() override;

    void Draw(QPainter* dc, int unused, int left, int top, int right, int bottom) override;
    void Scroll(int dx, int dy) override;
    void EndScroll() override;
    int GetAltitude(int north, int east) override;
    uint32_t HitTestFeatureId(int x, int y) override;
    void OnFeaturesChanged() override;
    // The feature's bounds and its label's box, on screen, clipped to the view rectangle.
    void GetFeatureScreenRect(CUserFeature* feature, QRect* rect) override;
    void SetZoom(int level, bool keepOrigin) override;
    // The other conversions go through these two.
    QPoint GroundToScreen(int north, int east) const override;
    CGroundPoint ScreenToGround(int x, int y) const override;
    void SetOptions(const CQuillonOptions* options) override;
    void SetViewRect(QRect rect) override;
    void SetCenter(int north, int east) override;
    void SetDetailLevel(int level) override;

    // The keys of the segments under a rectangle of layer pixels, each once
    // and none of the excluded ones (keys compared without regard to case).
    void EnumerateTiles(const QRect& rect, std::vector<CStringX>& keys,
                        const std::vector<CStringX>* exclude = nullptr) const;
    // A segment's size in pixels at the current scales.
    QSize GetTileSize() const;
    // Writes the layer as a PNG file; failures are not reported.
    static void SavePng(const std::string& path, const QImage& layer);
    // The folder printouts leave their PNG copies in ("Images" in the user's
    // application-data folder); nothing is written unless it exists.
    static std::string PrintImageFolder();

    const QImage& GetDisplayLayer() const { return m_display; }
    const QImage& GetBackgroundLayer() const { return m_background; }
    bool IsBackgroundDirty() const { return m_backgroundDirty; }
    bool IsComposeDirty() const { return m_composeDirty; }
    CMapSegmentCache* GetSegmentCache() const { return m_cache.get(); }
    // For tests: the layer rectangles whose segments were rendered since the last call.
    std::vector<QRect> TakeRenderedAreas();

private:
    // The view's rectangle in layer pixels.
    QRect LayerRect() const;
    // Makes the layers a draw needs at the view's size: both on screen, only
    // the display layer for a page.
    void FitLayersToDrawing();
    // The layer the segments are rendered into.
    QImage& TileLayer();
    CMapRect GroundOfLayer() const;
    // Where tiles go on the layer: the segment at the view's top-left
    // corner, its rectangle on the layer, and a tile's size.
    struct TilePlacement {
        CMapRect reference;
        QRect origin;
        QSize tile;
    };
    // Renders the segments under the rectangle into the tile layer; a page
    // printing on a printer keeps its windows alive meanwhile and stops once
    // the printout is cancelled.
    void DrawTiles(const QRect& rect, const CPrinter* printer = nullptr);
    void RenderScreenTiles(QPainter& painter, const std::vector<CStringX>& keys, const TilePlacement& placement);
    void RenderPageTiles(QPainter& painter, const std::vector<CStringX>& keys, const TilePlacement& placement,
                         const CPrinter* printer);
    // Paints a rendered segment into its tile, lays out its labels and hands it back.
    void PaintSegment(QPainter& painter, std::unique_ptr<CMapSegment> segment, const TilePlacement& placement);
    void Compose();
    void DrawUserFeatures(QPainter& painter);
    void DrawLabels(QPainter& painter);
    void MarkTilesInUse();
    void Prefetch();
    void MarkBothDirty();
    void SetLabelView(bool keepLabels);

    QImage m_display;
    QImage m_background;
    std::unique_ptr<CMapSegmentCache> m_cache;
    bool m_composeDirty = true;
    bool m_backgroundDirty = true;
    std::vector<QRect> m_renderedAreas;
};
