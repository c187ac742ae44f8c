// The properties dialogs run by the map view: editing a feature (the dialog
// records its undo step, the view stores the feature, both in one
// operation), a new feature made and edited at a place, and the small
// dialogs in front of the time-gap split and the conversion to a navigation
// route; the coordinate search.
#include "app/view/QuillonView.h"

#include "app/undo/FeatureOperationScope.h"
#include "app/view/ViewFeatureDialogHost.h"
#include "app/view/ViewNavRouteDialogHost.h"
#include "editing/ConvertTrackToNavRouteDialog.h"
#include "editing/CoordSearchDialog.h"
#include "editing/EnterTimeGapDialog.h"
#include "editing/TabbedNavigationRouteDialog.h"
#include "editing/TrackPropertiesDialog.h"
#include "editing/UndoItem.h"
#include "editing/UserFeaturePropertiesDialog.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"

#include <algorithm>

QRect CQuillonView::FeatureScreenRect(CUserFeature* feature) const
{
    QRect rect;
    if (m_pViewPort && m_pViewPort->ProjectFeature(feature))
        m_pViewPort->GetFeatureScreenRect(feature, &rect);
    return rect;
}

bool CQuillonView::EditFeatureProperties(CBaseUserFeaturePropertiesDialog& dialog, CUserFeature* feature)
{
    if (!feature)
        return false;
    // The area the feature covers now: a new name or label position moves it.
    const QRect before = FeatureScreenRect(feature);
    // Open across the dialog, so that its step and the save are stored or
    // dropped together; a dialog left with Cancel writes nothing.
    tarnwick::FeatureOperationScope scope(*this);
    tarnwick::ViewFeatureDialogHost host(*this);
    dialog.SetFeature(feature);
    dialog.SetHost(&host);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    dialog.SetHost(nullptr);
    if (!accepted)
        return false;
    SaveFeature(feature);
    if (!scope.End())
        return false;
    InvalidateScreenRect(before);
    return true;
}

bool CQuillonView::ShowFeatureProperties(CUserFeature* feature, QWidget* parent)
{
    if (!feature)
        return false;
    switch (feature->GetKind()) {
    case 1: {
        CTrackPropertiesDialog dialog(parent);
        return EditFeatureProperties(dialog, feature);
    }
    case 2:
        return EditNavRoute(feature, parent);
    default: {
        CUserFeaturePropertiesDialog dialog(parent);
        return EditFeatureProperties(dialog, feature);
    }
    }
}

bool CQuillonView::EditNavRoute(CUserFeature* route, QWidget* parent)
{
    if (!route || route->GetType() != uftNavigationRoute)
        return false;
    // Outside any operation: a waypoint edited from the list is stored with
    // its own step while the window is open, and Save opens one of its own.
    const QRect before = FeatureScreenRect(route);
    tarnwick::ViewFeatureDialogHost host(*this);
    tarnwick::ViewNavRouteDialogHost routeHost(*this);
    CTabbedNavigationRouteDialog dialog(parent);
    dialog.SetRoute(route);
    dialog.SetHosts(&host, &routeHost);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!accepted || !dialog.WasStored())
        return false;
    InvalidateScreenRect(before);
    RedrawFeature(route);
    return true;
}

uint32_t CQuillonView::NewFeatureAt(const CGeoPoint& position, int type, CUndoItem** step)
{
    if (step)
        *step = nullptr;
    if (!m_pDocument || !IsMapReady())
        return 0;
    CUserFeature* feature = CreateUserFeature(position, type);
    MoveMarker(position.north, position.east);
    uint32_t id = 0;
    CUndoItem* pushed = nullptr;
    {
        // The save and the step of the new feature are stored, or dropped, together.
        tarnwick::FeatureOperationScope scope(*this);
        bool saved;
        if (UserFeatureKind(type) == 1) {
            CTrackPropertiesDialog dialog(nullptr);
            saved = EditFeatureProperties(dialog, feature);
        } else {
            CUserFeaturePropertiesDialog dialog(nullptr);
            saved = EditFeatureProperties(dialog, feature);
        }
        if (saved) {
            pushed = PushUndoForFeature(feature, ukNew);
            pushed->AddCreatedCopy(feature);
        }
        if (scope.End() && saved)
            id = feature->GetId();
    }
    if (step && id != 0)
        *step = pushed;
    MoveMarker(0, 0);
    update();
    feature->Release();
    return id;
}

void CQuillonView::OnProperties()
{
    CUserFeature* feature = m_pContextFeature;
    if (!feature || !IsMapReady())
        return;
    feature->AddRef();
    const uint32_t id = feature->GetId();
    ShowFeatureProperties(feature, this);
    RedisplayFeatureById(id);
    feature->Release();
}

void CQuillonView::OnNewPointFeature()
{
    CGeoPoint position;
    if (!GetContextPosition(position))
        return;
    if (const uint32_t id = NewFeatureAt(position, uftPlace))
        RedisplayFeatureById(id);
}

void CQuillonView::OnNewTrackInDrawMode()
{
    CGeoPoint position;
    if (!GetContextPosition(position))
        return;
    // Its step is on the stack before drawing begins, as for New/Track.
    // The step that made the route goes with it when nothing is drawn.
    CUndoItem* step = nullptr;
    const uint32_t id = NewFeatureAt(position, uftRoute, &step);
    if (id == 0)
        return;
    SetContextFeature(id);
    if (m_pContextFeature && m_pContextFeature->GetId() == id)
        StartDrawingNewFeature(step);
}

void CQuillonView::OnSplitAtTimeGaps()
{
    CUserFeature* feature = m_pContextFeature;
    if (!feature || !feature->IsTrackOrRoute() || !IsMapReady())
        return;
    feature->AddRef();
    CEnterTimeGapDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        SplitAtTimeGaps(feature, dialog.m_dTimeGap);
    feature->Release();
}

void CQuillonView::OnConvertToNavRoute()
{
    CUserFeature* feature = m_pContextFeature;
    if (!feature || !feature->IsTrackOrRoute() || !IsFree())
        return;
    feature->AddRef();
    CConvertTrackToNavRouteDialog dialog(this);
    dialog.m_nMaxNavPoints = static_cast<uint32_t>(std::max(0, m_Options.TrackConvertMaxPoints));
    dialog.m_nTargetMaxDeviation = static_cast<uint32_t>(std::max(0, m_Options.TrackConvertTargetDeviation));
    if (dialog.exec() == QDialog::Accepted)
        ConvertTrackToNavRoute(feature, static_cast<int>(dialog.m_nMaxNavPoints), dialog.m_nTargetMaxDeviation,
                               dialog.m_bShowPointNames);
    feature->Release();
}

void CQuillonView::OnCoordSearch()
{
    if (!IsFree())
        return;
    tarnwick::ViewFeatureDialogHost host(*this);
    CCoordSearchDialog::GoToTypedPosition(host, this);
}
