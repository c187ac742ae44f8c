// The base viewport's user features: which are in view, projecting them to
// the series' grid, the one under the mouse, their screen rectangles, and
// drawing them over a map.
#include "render/BaseQuillonViewPort.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/FeatureDrapeLock.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/geometry/GridRectBounds.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "render/PainterClip.h"
#include "render/ProjectedPath.h"
#include "render/ViewWindow.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

CUserFeature* AsFeature(CDatabaseObject* object)
{
    return dynamic_cast<CUserFeature*>(object);
}

bool IsPathType(int type)
{
    return type == uftTrack || type == uftRoute || type == uftNavigationRoute;
}

} // namespace

void CBaseQuillonViewPort::GetFeatureScreenRect(CUserFeature* feature, QRect* rect)
{
    ProjectFeature(feature);
    CMapRect bounds;
    feature->GetBoundingRect(bounds, *this, nullptr);
    *rect = FeatureBoundsToScreen(*feature, bounds);
}

QRect CBaseQuillonViewPort::FeatureBoundsToScreen(const CUserFeature& feature, const CMapRect& bounds) const
{
    QRect screen;
    GroundRectToScreen(&bounds, &screen);
    // The bounds' margin is in metres: zoomed out, the end marks of a path
    // being drawn and a wide pen reach past it, and what is repainted must
    // hold all of them.
    const int reach = feature.GetScreenReach(*this);
    return screen.adjusted(-reach, -reach, reach, reach) & m_viewRect;
}

void CBaseQuillonViewPort::InvalidateFeature(CUserFeature* feature)
{
    QRect rect;
    GetFeatureScreenRect(feature, &rect);
    if (m_window)
        m_window->Invalidate(rect);
    OnFeaturesChanged();
}

int CBaseQuillonViewPort::GetFeatureFontHeight(const CUserFeature* feature) const
{
    const int64_t height = tarnwick::TruncateToInt(feature->GetFontSize() * m_yScale + 0.5);
    return static_cast<int>(-(height * GetSeriesScale() / 50000));
}

bool CBaseQuillonViewPort::AreUserFeaturesShown() const
{
    if (!m_options)
        return false;
    if (m_printing || m_preview)
        return m_options->ShowUserFeaturesOnPrintout;
    return m_options->ShowUserFeaturesOnScreen || m_showHidden;
}

bool CBaseQuillonViewPort::IsFeatureVisible(const CUserFeature* feature) const
{
    if (m_showHidden)
        return true;
    if (m_printing || m_preview)
        return !feature->GetHideOnPrintout();
    return !feature->GetHideOnScreen();
}

bool CBaseQuillonViewPort::AnyHiddenFeature() const
{
    if (!m_visibleFeatures)
        return false;
    for (int i = 0; i < m_visibleFeatures->GetCount(); ++i) {
        const CUserFeature* feature = AsFeature(m_visibleFeatures->GetEntry(i).object);
        if (feature && feature->GetHideOnScreen())
            return true;
    }
    return false;
}

bool CBaseQuillonViewPort::ProjectFeature(CUserFeature* feature) const
{
    return m_sourceMap && feature->SetGridKind(m_sourceMap->GetCoordinateSystem());
}

void CBaseQuillonViewPort::ProjectFeatures(CDatabaseObjectCollection* collection) const
{
    if (m_document)
        m_document->LoadCollection(collection);
    for (int i = 0; i < collection->GetCount(); ++i)
        if (CUserFeature* feature = AsFeature(collection->GetAt(i)))
            ProjectFeature(feature);
}

void CBaseQuillonViewPort::LoadVisibleFeatures()
{
    // The cached hit may be one of the features about to be let go.
    ClearHitCache();
    if (!m_visibleFeatures)
        m_visibleFeatures = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, m_document);
    m_visibleFeatures->RemoveAll();
    m_visibleFeatures->SetManager(m_document);
    if (!m_sourceMap || !m_featureTable)
        return;

    // A view reaching past the grid (zoomed far out) looks in the box of
    // what it shows of the grid.
    CMapRect ground;
    ScreenRectToGround(&m_viewRect, &ground);
    const std::optional<CGeoPath::LatLonBounds> view =
        tarnwick::LatLonBoundsOfGridRect(ground, m_sourceMap->GetCoordinateSystem());
    if (!view)
        return;

    const CMemoryTable& table = *m_featureTable;
    const int left = table.GetColumnIndex("Left");
    const int top = table.GetColumnIndex("Top");
    const int right = table.GetColumnIndex("Right");
    const int bottom = table.GetColumnIndex("Bottom");
    const int id = table.GetColumnIndex("Id");
    if (left < 0 || top < 0 || right < 0 || bottom < 0 || id < 0)
        return;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        CGeoPath::LatLonBounds bounds;
        bounds.minLongitude = table.GetInt(row, left);
        bounds.maxLatitude = table.GetInt(row, top);
        bounds.maxLongitude = table.GetInt(row, right);
        bounds.minLatitude = table.GetInt(row, bottom);
        if (tarnwick::LatLonBoundsMeet(*view, bounds))
            m_visibleFeatures->AppendId(static_cast<uint32_t>(table.GetInt(row, id)));
    }
    ProjectFeatures(m_visibleFeatures.get());
    OnFeaturesChanged();
}

bool CBaseQuillonViewPort::IsHiddenForHitTest(const CUserFeature* feature) const
{
    return feature->GetHideOnScreen() && !m_showHidden;
}

CUserFeature* CBaseQuillonViewPort::NearestFeature(int north, int east, uint64_t& distance)
{
    CUserFeature* nearest = nullptr;
    distance = std::numeric_limits<int32_t>::max();
    for (int i = 0; i < m_visibleFeatures->GetCount(); ++i) {
        CUserFeature* feature = AsFeature(m_visibleFeatures->GetAt(i));
        if (!feature || IsHiddenForHitTest(feature))
            continue;
        ProjectFeature(feature);
        const uint64_t d = feature->HitDistance(north, east);
        if (d < distance) {
            distance = d;
            nearest = feature;
        }
    }
    return nearest;
}

CUserFeature* CBaseQuillonViewPort::FeatureWithLabelAt(int north, int east)
{
    for (int i = 0; i < m_visibleFeatures->GetCount(); ++i) {
        CUserFeature* feature = AsFeature(m_visibleFeatures->GetAt(i));
        if (!feature || IsHiddenForHitTest(feature) || feature->GetDontShowName())
            continue;
        CMapRect label;
        feature->GetLabelMapRect(label, *this, nullptr);
        if (label.left <= east && east < label.right && label.bottom < north && north <= label.top)
            return feature;
    }
    return nullptr;
}

CUserFeature* CBaseQuillonViewPort::FeatureWithPlacedLabelAt(int north, int east)
{
    const uint32_t id = m_projectedPath->HitTestUserFeatureLabel({north, east});
    if (id == 0)
        return nullptr;
    for (int i = 0; i < m_visibleFeatures->GetCount(); ++i)
        if (m_visibleFeatures->GetIdAt(i) == id)
            return AsFeature(m_visibleFeatures->GetAt(i));
    return nullptr;
}

CUserFeature* CBaseQuillonViewPort::HitTestFeature(int north, int east)
{
    CUserFeature* hit = nullptr;
    if (m_visibleFeatures) {
        const int tolerance = std::max(8, m_viewRect.height() / 80);
        const double groundTolerance = tolerance / m_yScale;
        uint64_t distance = 0;
        CUserFeature* nearest = NearestFeature(north, east, distance);
        if (nearest && static_cast<double>(distance) < groundTolerance * groundTolerance)
            hit = nearest;
        else if (m_projectedPath)
            hit = FeatureWithPlacedLabelAt(north, east);
        else
            hit = FeatureWithLabelAt(north, east);
    }
    m_hitFeature = hit;
    return hit;
}

uint32_t CBaseQuillonViewPort::HitTestFeatureIdCached(int x, int y)
{
    if (m_hitFeature && std::llabs(int64_t{x} - m_hitX) < 3 && std::llabs(int64_t{y} - m_hitY) < 3)
        return m_hitFeature->GetId();
    const CGroundPoint ground = ScreenToGround(x, y);
    CUserFeature* hit = HitTestFeature(ground.north, ground.east);
    if (!hit)
        return 0;
    m_hitX = x;
    m_hitY = y;
    return hit->GetId();
}

void CBaseQuillonViewPort::ClearHitCache()
{
    m_hitFeature = nullptr;
    m_hitX = std::numeric_limits<int32_t>::max();
    m_hitY = std::numeric_limits<int32_t>::max();
}

void CBaseQuillonViewPort::DrawFeaturesOver(QPainter& painter, const QRect& clipBox)
{
    if (!AreUserFeaturesShown() || !m_visibleFeatures)
        return;
    const QRegion visible = tarnwick::VisibleRegion(painter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The 3D view's loads may still be draping these features onto segments.
    std::lock_guard featuresLock(tarnwick::FeatureDrapeLock());
    for (bool paths : {true, false}) {
        for (int i = 0; i < m_visibleFeatures->GetCount(); ++i) {
            CUserFeature* feature = AsFeature(m_visibleFeatures->GetAt(i));
            if (!feature || IsPathType(feature->GetType()) != paths)
                continue;
            ProjectFeature(feature);
            if (!IsFeatureVisible(feature))
                continue;
            CMapRect bounds;
            feature->GetBoundingRect(bounds, *this, painter.device());
            QRect screen;
            BoundsToScreen(&bounds, &screen);
            if (screen.intersects(clipBox) && tarnwick::RectVisible(visible, screen))
                feature->Draw(*this, painter);
        }
    }
    painter.restore();
}
