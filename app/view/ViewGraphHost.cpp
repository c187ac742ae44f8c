/*
 * Forwards each graph request to the map view it was built on, holding no state beyond that
 * reference. Points from the graphs pass through InSeriesGrid before they reach the view's
 * tooltip, go-to, new-point and split calls. This way north and east are read in the coordinate
 * system of the series shown. With no series shown, a point passes unchanged.
 */
#include "app/view/ViewGraphHost.h"

#include "app/view/QuillonView.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"

namespace tarnwick {

CUserFeature* ViewGraphHost::LoadGraphFeature(uint32_t id)
{
    return m_view.LoadFeature(id);
}

const CQuillonOptions& ViewGraphHost::GetGraphOptions() const
{
    return m_view.GetOptions();
}

// Converts a copy, so the caller's point is left as it was; EnsureGrid runs only when the view has
// a current source map.
CGeoPoint ViewGraphHost::InSeriesGrid(const CGeoPoint& point) const
{
    CGeoPoint converted = point;
    if (const CSourceMap* series = m_view.GetCurrentSourceMap())
        converted.EnsureGrid(series->GetCoordinateSystem());
    return converted;
}

CStringX ViewGraphHost::GetGraphTooltip(CUserFeature* feature, const CGeoPoint& point)
{
    const CGeoPoint at = InSeriesGrid(point);
    // feature is dereferenced without a check, so callers must pass a non-null feature.
    return feature->GetTooltipText(at.north, at.east, m_view.GetOptions());
}

const QFont* ViewGraphHost::GetGraphTooltipFont() const
{
    return m_view.MainWindowFont();
}

void ViewGraphHost::GoToGraphPoint(const CGeoPoint& point)
{
    const CGeoPoint at = InSeriesGrid(point);
    m_view.GoToPosition(at.north, at.east, false);
}

bool ViewGraphHost::Is3DBusy() const
{
    return m_view.Is3DBusy();
}

void ViewGraphHost::NewPointFeatureAt(const CGeoPoint& point)
{
    m_view.NewFeatureAt(InSeriesGrid(point), uftPlace);
}

void ViewGraphHost::SplitTrackAt(CUserFeature* feature, const CGeoPoint& point)
{
    const CGeoPoint at = InSeriesGrid(point);
    m_view.SplitTrack(feature, CGroundPoint{at.north, at.east});
}

CStringX ViewGraphHost::GetGraphJpegFolder() const
{
    return m_view.GetJpegDirectory();
}

} // namespace tarnwick
