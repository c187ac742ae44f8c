// CProjectedPath: the label layout of one viewport. Per map segment (tile) it
// keeps the placed labels: those of the segment's vector features, made when
// the segment is drawn, and those of the user features in view, placed around
// their symbols or along their lines so that no placed name hides another.
#pragma once

#include "foundation/IntegerHashList.h"
#include "foundation/StringX.h"
#include "geodata/geometry/Geometry.h"
#include "geodata/geometry/MapRect.h"
#include "geodata/geometry/RotatedRect.h"
#include "render/LabelIndex.h"
#include "render/MapLabelList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CDatabaseObjectCollection;
class CDigitalMapFeature;
class CMapSegment;
class CUserFeature;
class QPainter;

namespace tarnwick {
class ILabelViewport;
class ITextMeasurer;
} // namespace tarnwick

// One obstacle: the root position of a point-like user feature in view.
struct CProjectedPoint {
    int32_t north = 0;
    int32_t east = 0;
};

class CProjectedPath {
public:
    struct KeyLess {
        bool operator()(const CStringX& a, const CStringX& b) const { return tarnwick::CompareNoCase(a, b) < 0; }
    };
    // Segment key -> the tile's labels, keys ordered without regard to case.
    using LabelMap = std::map<CStringX, std::unique_ptr<CMapLabelList>, KeyLess>;

    explicit CProjectedPath(const tarnwick::ILabelViewport* viewport);
    virtual ~CProjectedPath();
    CProjectedPath(const CProjectedPath&) = delete;
    CProjectedPath& operator=(const CProjectedPath&) = delete;

    // ---- The view (ground units) ----
    // Moves the view and keeps the layout (scrolling).
    void SetView(const CMapRect& ground);
    // Moves the view, when one is given, and empties the layout (size, zoom or
    // centre changed): it is then built again from scratch.
    void SetViewRect(const CMapRect* ground);
    const CRotatedRect& GetView() const { return m_rcView; }
    CGroundPoint GetViewCentre() const { return {m_nViewCentreNorth, m_nViewCentreEast}; }

    // ---- Vector-feature labels ----
    // Labels the segment's named label features, once per layout.
    void AddSegmentLabels(const CMapSegment& segment);
    // Adds the feature's label to every other tile its box reaches into.
    void AddContinuationLabels(const CStringX& key, const CDigitalMapFeature& feature);
    void AddLabel(const CStringX& tileKey, const CStringX& sourceKey, const CDigitalMapFeature& feature);

    // ---- User-feature labels ----
    void SetObstacles(CDatabaseObjectCollection& features);
    // Point features first, then tracks, routes and navigation routes, each in collection order.
    void AddUserFeatureLabels(CDatabaseObjectCollection& features);
    // With none, every user-feature label goes; otherwise those of the collection's features.
    void RemoveUserFeatureLabels(const CDatabaseObjectCollection* features);
    void RebuildUserFeatureLabels(CDatabaseObjectCollection& features);
    void RemoveFeatureLabel(const CUserFeature& feature);
    void ReplaceFeatureLabel(CUserFeature& feature);
    void AddFeatureLabel(CUserFeature& feature);

    // ---- Placement steps ----
    // The label's height in ground units at the detail level.
    int GetLabelHeight(const CUserFeature& feature) const;
    int GetLabelWidth(const CUserFeature& feature, int height) const;
    bool IntersectsLabel(const CRotatedRect& rect) const;
    // How many obstacle points the rectangle contains.
    int CountObstacles(const CRotatedRect& rect) const;
    // Lower is better; 100000 or more is rejected.
    int ScoreCandidate(const CRotatedRect& rect) const;
    // The box at the feature's own layout.
    CRotatedRect PlacePointLabelAt(const CUserFeature& feature) const;
    // The box at one layout, offset and height.
    CRotatedRect PointLabelBox(const CUserFeature& feature, int layout, int offset, int height, int width) const;
    std::optional<CRotatedRect> PlacePointLabel(const CUserFeature& feature) const;
    // One label per window along the line; whether any was placed.
    bool PlaceLineLabel(CUserFeature& feature);
    void InsertFeatureLabel(const CUserFeature& feature, const CRotatedRect& rect, int a);

    // ---- Drawing: the painter's world transform maps ground to pixels ----
    void DrawSegments(QPainter& painter, const std::vector<CStringX>& keys);
    void DrawMapLabels(QPainter& painter, const CStringX& key, bool flipped, const CRotatedRect& clip);
    void DrawFeatureLabels(QPainter& painter, const CStringX& key, bool flipped);

    // ---- Queries ----
    bool HasFeatureLabels(const CStringX& key) const;
    // Places the feature's label again, then the bounds of its first label in key order; zero when none.
    CMapRect GetFeatureLabelRect(CUserFeature& feature);
    // The id of the user feature whose label in the tile under the point holds it; 0 when none.
    uint32_t HitTestUserFeatureLabel(CGroundPoint point) const;

    // The keys of the tiles a ground rectangle covers, row by row.
    std::vector<CStringX> TileKeys(const CMapRect& bounds) const;
    const LabelMap& GetLabelMap() const { return m_Labels; }
    const CMapLabelList* FindList(const CStringX& key) const;
    const std::vector<CProjectedPoint>& GetObstacles() const { return m_obstacles; }
    const tarnwick::ILabelViewport* GetViewport() const { return m_pViewPort; }

    // Label widths come from the measurer (the font's advances unless set).
    void SetTextMeasurer(const tarnwick::ITextMeasurer* measurer);
    // Free-box and obstacle questions go through the index of label bounds;
    // off, they walk every list and every point instead (same answers).
    void SetUseLabelIndex(bool use) { m_useIndex = use; }
    // Exact rectangle overlap tests made by IntersectsLabel so far.
    uint64_t GetRectangleTests() const { return m_rectangleTests; }

private:
    CMapLabelList& FindOrCreateList(const CStringX& key);
    CMapLabelList* FindMutableList(const CStringX& key);
    int DetailLevel() const;
    void ClearLabels();
    bool DrawTinyText() const;

    // Obstacle points (the design's base array).
    std::vector<CProjectedPoint> m_obstacles;
    CRotatedRect m_rcView;
    int32_t m_nViewCentreNorth = 0;
    int32_t m_nViewCentreEast = 0;
    const tarnwick::ILabelViewport* m_pViewPort = nullptr;
    LabelMap m_Labels;
    CIntegerHashList m_DrawnIds;

    tarnwick::CLabelIndex m_index;
    const tarnwick::ITextMeasurer* m_measurer = nullptr;
    bool m_useIndex = true;
    mutable uint64_t m_rectangleTests = 0;
};
