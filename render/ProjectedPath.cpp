// The label layout's tiles, vector-feature labels, removal, drawing and queries.
#include "render/ProjectedPath.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "render/CreateMapLabels.h"
#include "render/DrawLabel.h"
#include "render/LabelViewport.h"
#include "render/TextMeasurer.h"

#include <algorithm>
#include <unordered_set>

namespace {

// The side of the index's cells at each detail level: eight default label
// heights, so that a label covers a few cells.
constexpr int kIndexCellByLevel[5] = {5760, 2880, 960, 480, 240};

// A damaged box could span millions of tiles; no real label reaches this far.
constexpr int64_t kMostTilesPerSide = 64;

} // namespace

// The index needs a cell size when it is built. The body then resets it to the cell for the
// viewport's own level.
CProjectedPath::CProjectedPath(const tarnwick::ILabelViewport* viewport)
    : m_pViewPort(viewport), m_index(kIndexCellByLevel[2]), m_measurer(&tarnwick::FontTextMeasurer())
{
    m_index.Reset(kIndexCellByLevel[DetailLevel()]);
}

CProjectedPath::~CProjectedPath()
{
    // Passing no rectangle keeps the view and only empties the layout. The lists are detached
    // before they are destroyed, so they do not unfile their labels one by one.
    SetViewRect(nullptr);
}

int CProjectedPath::DetailLevel() const
{
    // Out-of-range levels are clamped, for example 7 to 4, so the result always indexes
    // kIndexCellByLevel. Without a viewport the level is 2.
    return m_pViewPort ? std::clamp(m_pViewPort->GetDetailLevel(), 0, 4) : 2;
}

bool CProjectedPath::DrawTinyText() const
{
    // Tiny text is drawn only in print or preview mode, never on the screen.
    return m_pViewPort && (m_pViewPort->IsPrinting() || m_pViewPort->IsPreview());
}

void CProjectedPath::SetTextMeasurer(const tarnwick::ITextMeasurer* measurer)
{
    // A null measurer restores the font measurer, so m_measurer is never null.
    m_measurer = measurer ? measurer : &tarnwick::FontTextMeasurer();
}

// ---------------------------------------------------------------- view

void CProjectedPath::SetView(const CMapRect& ground)
{
    m_rcView.SetRect(ground.left, ground.top, ground.right, ground.bottom);
    const CGroundPoint centre = ground.GetCenter();
    m_nViewCentreNorth = centre.north;
    m_nViewCentreEast = centre.east;
}

void CProjectedPath::SetViewRect(const CMapRect* ground)
{
    if (ground)
        SetView(*ground);
    ClearLabels();
}

void CProjectedPath::ClearLabels()
{
    // The index is emptied at once rather than label by label.
    for (auto& entry : m_Labels)
        entry.second->DetachIndex();
    m_Labels.clear();
    // What was drawn belonged to the labels just dropped; a segment drawn
    // again from a new layout must draw its labels again.
    m_DrawnIds.RemoveAll();
    // Only labels are dropped. The obstacle points are filed into the fresh index again, so
    // obstacle queries still see them.
    m_index.Reset(kIndexCellByLevel[DetailLevel()]);
    std::vector<CGroundPoint> points;
    points.reserve(m_obstacles.size());
    for (const CProjectedPoint& point : m_obstacles)
        points.push_back({point.north, point.east});
    m_index.SetPoints(points);
}

// ---------------------------------------------------------------- tiles

CMapLabelList* CProjectedPath::FindMutableList(const CStringX& key)
{
    const auto found = m_Labels.find(key);
    return found == m_Labels.end() ? nullptr : found->second.get();
}

const CMapLabelList* CProjectedPath::FindList(const CStringX& key) const
{
    const auto found = m_Labels.find(key);
    return found == m_Labels.end() ? nullptr : found->second.get();
}

CMapLabelList& CProjectedPath::FindOrCreateList(const CStringX& key)
{
    // operator[] inserts an empty slot for a new key, which is then filled. Every list made here
    // files its labels in m_index.
    std::unique_ptr<CMapLabelList>& list = m_Labels[key];
    if (!list)
        list = std::make_unique<CMapLabelList>(&m_index);
    return *list;
}

std::vector<CStringX> CProjectedPath::TileKeys(const CMapRect& bounds) const
{
    std::vector<CStringX> keys;
    const CSourceMap* series = m_pViewPort ? m_pViewPort->GetSourceMap() : nullptr;
    if (!series || !series->HasSegmentGeometry())
        return keys;
    const auto [w, h] = series->GetSegmentGroundSize();
    // This is the tile holding the box's top-left corner (north = top, east = left).
    const CMapRect tile = series->GetSegmentRect({bounds.top, bounds.left});
    // Measured from that tile's left and top edges, in 64 bits. Example: w = 1000, tile.left = 0
    // and bounds.right = 2500 give width 2500, so (2500 + 999) / 1000 = 3 columns.
    const int64_t width = static_cast<int64_t>(bounds.right) - tile.left;
    const int64_t height = static_cast<int64_t>(tile.top) - bounds.bottom;
    // A box of no width or height still lies in the tile that holds its corner.
    const int64_t columns = std::clamp<int64_t>((width + w - 1) / w, 1, kMostTilesPerSide);
    const int64_t rows = std::clamp<int64_t>((height + h - 1) / h, 1, kMostTilesPerSide);
    for (int64_t i = 0; i < rows; ++i) {
        for (int64_t j = 0; j < columns; ++j) {
            // Row i lies i tile heights south and column j lies j tile widths east. Keys are
            // pushed row by row, so the first key is the corner tile.
            const CGroundPoint corner{tarnwick::TruncateToInt(static_cast<double>(tile.top - i * h)),
                                      tarnwick::TruncateToInt(static_cast<double>(tile.left + j * w))};
            keys.push_back(series->GetSegmentKey(corner));
        }
    }
    return keys;
}

// ---------------------------------------------------------------- vector-feature labels

void CProjectedPath::AddSegmentLabels(const CMapSegment& segment)
{
    const CStringX& key = segment.GetKey();
    CMapLabelList& list = FindOrCreateList(key);
    // Labels of the own kind mark this segment as already labelled in this layout. A list holding
    // only continued or user labels is still filled.
    if (list.GetOwnCount() > 0)
        return;
    for (const CDigitalMapFeature* feature : segment.GetLabelledFeatures()) {
        // Null features and features without a name get no label.
        if (!feature || !feature->GetName())
            continue;
        // An empty source key marks the segment's own labels; AddLabel passes the tile they came
        // from instead.
        CreateMapLabels(list, CStringX(), *feature, DetailLevel());
        AddContinuationLabels(key, *feature);
    }
}

void CProjectedPath::AddContinuationLabels(const CStringX& key, const CDigitalMapFeature& feature)
{
    if (feature.m_pParts.empty())
        return;
    // Only the first part's bounds decide the tiles. One tile or none means the feature stays
    // inside its own tile.
    const std::vector<CStringX> tiles = TileKeys(feature.m_pParts[0].GetBounds());
    if (tiles.size() <= 1)
        return;
    for (const CStringX& tile : tiles)
        if (tile != key)
            AddLabel(tile, key, feature);
}

void CProjectedPath::AddLabel(const CStringX& tileKey, const CStringX& sourceKey, const CDigitalMapFeature& feature)
{
    CreateMapLabels(FindOrCreateList(tileKey), sourceKey, feature, DetailLevel());
}

// ---------------------------------------------------------------- removing user-feature labels

void CProjectedPath::RemoveUserFeatureLabels(const CDatabaseObjectCollection* features)
{
    if (!features) {
        // With no collection, every user-feature label in every tile goes.
        for (auto& entry : m_Labels)
            entry.second->RemoveUserLabels([](const CMapLabel&) { return true; });
        return;
    }
    // Gathering the ids into a set makes each label's test one lookup instead of a walk over the
    // collection.
    std::unordered_set<uint32_t> ids;
    for (int i = 0; i < features->GetCount(); ++i)
        ids.insert(features->GetIdAt(i));
    for (auto& entry : m_Labels)
        entry.second->RemoveUserLabels(
            [&ids](const CMapLabel& label) { return ids.count(label.GetUserFeatureId()) != 0; });
}

void CProjectedPath::RebuildUserFeatureLabels(CDatabaseObjectCollection& features)
{
    // Obstacles are set before labels are placed again, so new placements avoid the new points.
    SetObstacles(features);
    RemoveUserFeatureLabels(nullptr);
    AddUserFeatureLabels(features);
}

void CProjectedPath::RemoveFeatureLabel(const CUserFeature& feature)
{
    const uint32_t id = feature.GetId();
    for (auto& entry : m_Labels)
        entry.second->RemoveUserLabels([id](const CMapLabel& label) { return label.GetUserFeatureId() == id; });
}

void CProjectedPath::ReplaceFeatureLabel(CUserFeature& feature)
{
    // The old label is removed first, so it cannot block the new placement of the same feature.
    RemoveFeatureLabel(feature);
    AddFeatureLabel(feature);
}

// ---------------------------------------------------------------- drawing

void CProjectedPath::DrawSegments(QPainter& painter, const std::vector<CStringX>& keys)
{
    // Drawn tags are reset per pass. A tagged label listed in several tiles then draws once across
    // these keys, while untagged labels (tag 0) always draw.
    m_DrawnIds.RemoveAll();
    for (const CStringX& key : keys) {
        DrawMapLabels(painter, key, false, m_rcView);
        // Each tile's user-feature labels are drawn after its map labels, so they lie over them.
        // They are not clipped to the view.
        DrawFeatureLabels(painter, key, false);
    }
}

void CProjectedPath::DrawMapLabels(QPainter& painter, const CStringX& key, bool flipped, const CRotatedRect& clip)
{
    const CMapLabelList* list = FindList(key);
    if (!list)
        return;
    const bool tiny = DrawTinyText();
    for (const auto& label : list->GetLabels()) {
        // Skips user labels, tags already drawn in this pass and labels outside the clip.
        if (label->IsUserLabel() || m_DrawnIds.Contains(label->GetTag()) || !label->GetRect().Intersects(clip))
            continue;
        DrawLabel(painter, *label, label->GetHalo(), flipped, tiny);
        if (label->GetTag() != 0)
            m_DrawnIds.Add(label->GetTag());
    }
}

void CProjectedPath::DrawFeatureLabels(QPainter& painter, const CStringX& key, bool flipped)
{
    const CMapLabelList* list = FindList(key);
    if (!list)
        return;
    const bool tiny = DrawTinyText();
    for (const auto& label : list->GetLabels())
        if (label->IsUserLabel())
            DrawLabel(painter, *label, label->GetHalo(), flipped, tiny);
}

// ---------------------------------------------------------------- queries

bool CProjectedPath::HasFeatureLabels(const CStringX& key) const
{
    const CMapLabelList* list = FindList(key);
    // Only user-feature labels count; a list holding only map labels answers false.
    return list && list->GetUserCount() > 0;
}

CMapRect CProjectedPath::GetFeatureLabelRect(CUserFeature& feature)
{
    // The label is placed afresh first, so the box matches the current layout; this changes the
    // layout as a side effect.
    ReplaceFeatureLabel(feature);
    const uint32_t id = feature.GetId();
    for (const auto& entry : m_Labels) {
        for (const auto& label : entry.second->GetLabels()) {
            if (label->IsUserLabel() && label->GetUserFeatureId() == id) {
                CRotatedRect rect = label->GetRect();
                // Only the first match is returned, even when several labels carry this id.
                return rect.GetBounds();
            }
        }
    }
    return CMapRect();
}

uint32_t CProjectedPath::HitTestUserFeatureLabel(CGroundPoint point) const
{
    const CSourceMap* series = m_pViewPort ? m_pViewPort->GetSourceMap() : nullptr;
    if (!series)
        return 0;
    // Only the tile holding the point is searched. A label reaching over from a neighbouring tile
    // is found only if this tile lists it too.
    const CMapLabelList* list = FindList(series->GetSegmentKey(point));
    if (!list)
        return 0;
    for (const auto& label : list->GetLabels())
        if (label->IsUserLabel() && label->GetRect().Contains(point.east, point.north))
            return label->GetUserFeatureId();
    return 0;
}
