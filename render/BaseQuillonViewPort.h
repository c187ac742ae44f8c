// CBaseQuillonViewPort: turns ground coordinates of a map series into pixels
// of a window or a printed page and back, zooms, finds the user features in
// view and the one under the mouse, and writes the grid labels and the
// caption of printouts. The raster, vector and 3D viewports derive from it;
// a bare one lays features out on a 3D terrain segment.
//
// Ground points are int32 metres (northing, easting) of the series' grid;
// screen points are int32 pixels, y downwards. A double becomes an int32 by
// truncation toward zero, after + 0.5 only where a rounding is wanted.
#pragma once

#include "foundation/StringX.h"
#include "geodata/features/FeatureViewport.h"
#include "geodata/geometry/GeoPoint.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"
#include "geodata/series/SegmentFile.h"
#include "render/LabelViewport.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <memory>

class CDatabaseObjectCollection;
class CDigitalMapFeature;
class CMemoryTable;
class CObjectManager;
class CPrinter;
class CProjectedPath;
class CQuillonOptions;
class CSourceMap;
class CUserFeature;
class QPainter;

namespace tarnwick {
class IViewWindow;
}

class CBaseQuillonViewPort : public tarnwick::IFeatureViewport, public tarnwick::ILabelViewport {
public:
    static constexpr int kMinZoomLevel = -5;
    static constexpr int kMaxZoomLevel = 10;
    // The factor of a zoom level; 1 for a level outside -5..10.
    static double GetZoomFactor(int level);
    // The percentage shown for a level of -5..10 (100 / 3 at level 0).
    static double GetZoomPercent(int level);

    CBaseQuillonViewPort(CSourceMap* series, tarnwick::IViewWindow* window);
    ~CBaseQuillonViewPort() override;
    CBaseQuillonViewPort(const CBaseQuillonViewPort&) = delete;
    CBaseQuillonViewPort& operator=(const CBaseQuillonViewPort&) = delete;

    // ---- The viewport's virtual operations, in their order ----
    virtual void ClearCache();
    // Draws the update rectangle (left, top, right, bottom; right and bottom
    // outside it) onto the painter; the integer is not used.
    virtual void Draw(QPainter* dc, int unused, int left, int top, int right, int bottom);
    virtual void Scroll(int dx, int dy);
    virtual void EndScroll();
    virtual void BeginScroll();
    virtual bool IsGroundPointInView(int north, int east);
    // Metres above sea level from the series' elevation data, 0 without.
    virtual int GetAltitude(int north, int east);
    // The map's colour at a ground position as 0x00BBGGRR, 0 without one.
    virtual uint32_t GetPixelColour(int unused, int north, int east);
    // The id of the user feature under the screen point, 0 for none.
    virtual uint32_t HitTestFeatureId(int x, int y);
    virtual void OnFeaturesChanged();
    virtual void InvalidateFeature(CUserFeature* feature);
    // The feature's bounds on screen, clipped to the view rectangle.
    virtual void GetFeatureScreenRect(CUserFeature* feature, QRect* rect);
    virtual void SetZoom(int level, bool keepOrigin);
    QPoint GroundToScreen(int north, int east) const override;
    virtual QPoint GroundXYToScreen(int east, int north) const;
    // count points given as (easting, northing) pairs.
    virtual void PointsToScreen(const int32_t* points, int count, QPoint* screen) const;
    virtual void GroundRectToScreen(const CMapRect* rect, QRect* screen) const;
    virtual void BoundsToScreen(const CMapRect* rect, QRect* screen) const;
    // GroundToScreen here; the 3D viewport projects over its terrain, so code
    // that must also work in 3D calls this one.
    virtual QPoint ProjectToScreen(int north, int east) const;
    virtual void ScreenRectToGround(const QRect* rect, CMapRect* ground) const;
    CGroundPoint ScreenToGround(int x, int y) const override;
    // A slot no viewport gives an effect.
    virtual void ReservedSlot(void* unused);
    virtual void SetOptions(const CQuillonOptions* options);
    virtual void SetShowHidden(bool show);
    // The view keeps its centre; its corner follows.
    virtual void SetViewRect(QRect rect);
    virtual void SetCenter(int north, int east);
    virtual void SetDetailLevel(int level);

    // ---- Position ----
    // The viewport holds its centre, to the fraction of a metre a scroll
    // leaves; the corner the transforms start from is derived from it, the
    // view's size and the scales. Zooming, resizing and scrolling move the
    // centre only by what they mean to, so that a GetCenter given back to
    // SetCenter, or stored and restored, is the same ground.
    // The centre to the nearest metre.
    CGroundPoint GetCenter() const;
    CGeoPoint GetCenterPoint() const;
    // The bottom-left corner of the view.
    CGroundPoint GetOrigin() const;
    // The point on the series' grid nearest to it, unless the series has no
    // grid or the options leave printouts unaligned.
    CGroundPoint SnapToGrid(CGroundPoint point) const;
    // The segment file (or packed file) of the segment holding the point.
    CSegmentFile GetSegmentFile(int north, int east) const;
    // The series' vector feature at the point; null when there is none.
    std::unique_ptr<CDigitalMapFeature> FindFeatureAt(int north, int east) const;

    // ---- User features ----
    // The LOGFONT height (negative: character height) of the feature's label.
    int GetFeatureFontHeight(const CUserFeature* feature) const;
    bool AreUserFeaturesShown() const override;
    bool IsFeatureVisible(const CUserFeature* feature) const override;
    bool AnyHiddenFeature() const;
    // Converts the feature's points to the series' grid; false when its root
    // cannot be.
    bool ProjectFeature(CUserFeature* feature) const;
    // Loads the collection's features, then projects them.
    void ProjectFeatures(CDatabaseObjectCollection* collection) const;
    // Rebuilds the features whose bounds meet the view from the feature
    // table, loads and projects them; the feature under the mouse is looked
    // for again afterwards.
    void LoadVisibleFeatures();
    // The visible feature nearest the ground point within the hit tolerance,
    // else the one whose label holds it; null for none. Kept as the hit.
    CUserFeature* HitTestFeature(int north, int east);

    // ---- Printouts ----
    void DrawGridLabels(QPainter* dc);
    void DrawPrintedBy(QPainter* dc, bool onPrinter);
    // The zoom percentage as "%.0f%%".
    CStringX FormatZoomPercent() const;

    // ---- What user features ask of a viewport ----
    double GetXScale() const override { return m_xScale; }
    double GetYScale() const override { return m_yScale; }
    double GetZoomFactor() const override { return m_zoomFactor; }
    int GetSeriesScale() const override;
    bool IsSeriesPacked() const override;
    int GetDetailLevel() const override { return m_detailLevel; }
    bool IsPrinting() const override { return m_printing; }
    const CQuillonOptions* GetOptions() const override { return m_options; }
    QRect GetViewRect() const override { return m_viewRect; }

    // ---- Fields the view and the print code set and copy ----
    CSourceMap* GetSourceMap() const override { return m_sourceMap; }
    tarnwick::IViewWindow* GetWindow() const { return m_window; }
    double GetZoomPercentShown() const { return m_zoomPercent; }
    // A page viewport shows the screen's percentage; its factor follows.
    void SetZoomPercent(double percent);
    double GetTopNorthing() const { return m_topNorthing; }
    double GetLeftEasting() const { return m_leftEasting; }
    // Puts the view's top-left corner at the ground position.
    void SetTopLeft(double topNorthing, double leftEasting);
    // The centre stays where it is.
    void SetScales(double xScale, double yScale);
    CPrinter* GetPrinter() const { return m_printer; }
    void SetPrinter(CPrinter* printer) { m_printer = printer; }
    CMemoryTable* GetFeatureTable() const { return m_featureTable; }
    void SetFeatureTable(CMemoryTable* table) { m_featureTable = table; }
    CObjectManager* GetDocument() const { return m_document; }
    void SetDocument(CObjectManager* document) { m_document = document; }
    void SetPrinting(bool printing) { m_printing = printing; }
    bool IsPreview() const override { return m_preview; }
    void SetPreview(bool preview) { m_preview = preview; }
    bool GetShowHidden() const { return m_showHidden; }
    CDatabaseObjectCollection* GetVisibleFeatures() const { return m_visibleFeatures.get(); }
    // The label layout; a packed series has one from the start.
    CProjectedPath* GetProjectedPath() const { return m_projectedPath.get(); }
    CUserFeature* GetHitFeature() const { return m_hitFeature; }
    const CStringX& GetCaption() const { return m_caption; }
    void SetCaption(const CStringX& caption) { m_caption = caption; }
    double GetGridLabelHeight() const { return m_gridLabelHeight; }
    void SetGridLabelHeight(double fraction) { m_gridLabelHeight = fraction; }
    bool IsCaching() const { return m_caching; }
    void SetCaching(bool caching) { m_caching = caching; }

protected:
    // The hit test of the raster and vector viewports: a point less than 3
    // pixels from the last hit in both directions gives that hit again.
    uint32_t HitTestFeatureIdCached(int x, int y);
    void ClearHitCache();
    // The feature's ground bounds on screen, grown by what its drawing
    // reaches beyond them, clipped to the view rectangle.
    QRect FeatureBoundsToScreen(const CUserFeature& feature, const CMapRect& bounds) const;
    // Draws the visible user features that meet the painter's clip: paths
    // first, then points.
    void DrawFeaturesOver(QPainter& painter, const QRect& clipBox);
    // Makes the label layout when there is none.
    void EnsureProjectedPath();
    // The ground moves with the pixels of a scroll by (dx, dy).
    void MoveByPixels(int dx, int dy);

private:
    struct HalfView {
        double width;
        double height;
    };
    // What decides the ground each pixel of the window shows.
    struct ShownPlace {
        double topNorthing;
        double leftEasting;
        double xScale;
        double yScale;
        QRect viewRect;
        bool operator==(const ShownPlace&) const = default;
    };
    // Half the view's ground width and height; 0 along an axis without a scale.
    HalfView GetHalfView() const;
    // The corner from the centre, once the viewport has been given a place.
    void PlaceOrigin();
    // The centre from the corner; the viewport then has a place.
    void HoldCentreOfOrigin();
    ShownPlace GetShownPlace() const;
    // The whole window waits for paint when the place differs from the one given.
    void InvalidateWindowOnceMoved(const ShownPlace& before);
    // Hit tests hold the drape lock wherever the 3D loaders may be draping.
    CUserFeature* NearestFeature(int north, int east, uint64_t& distance);
    CUserFeature* FeatureWithLabelAt(int north, int east);
    // The visible feature whose placed label holds the point (packed series).
    CUserFeature* FeatureWithPlacedLabelAt(int north, int east);
    bool IsHiddenForHitTest(const CUserFeature* feature) const;

    double m_zoomPercent = 0.0;
    // Derived from the centre (PlaceOrigin).
    double m_topNorthing = 0.0;
    double m_leftEasting = 0.0;
    double m_centreNorth = 0.0;
    double m_centreEast = 0.0;
    // A centre or a corner has been given.
    bool m_placed = false;
    CSourceMap* m_sourceMap = nullptr;
    const CQuillonOptions* m_options = nullptr;
    CPrinter* m_printer = nullptr;
    CMemoryTable* m_featureTable = nullptr;
    CObjectManager* m_document = nullptr;
    bool m_printing = false;
    bool m_preview = false;
    double m_xScale = 0.2;
    double m_yScale = 0.2;
    QRect m_viewRect;
    std::unique_ptr<CDatabaseObjectCollection> m_visibleFeatures;
    bool m_showHidden = false;
    // The label layout of packed series.
    std::unique_ptr<CProjectedPath> m_projectedPath;
    CUserFeature* m_hitFeature = nullptr;
    int32_t m_hitX = 0;
    int32_t m_hitY = 0;
    CStringX m_caption;
    int32_t m_detailLevel = 2;
    tarnwick::IViewWindow* m_window = nullptr;
    double m_gridLabelHeight = 0.0;
    bool m_caching = true;
    // The factor of the zoom shown (percent / 100 for a page viewport).
    double m_zoomFactor = 1.0;
};
