// Flights of the 3D view along tracks, routes and navigation routes, and the
// commands that enter 3D mode to fly or present a feature.
#include "app/view/QuillonView.h"

#include "app/view/FlightLegs.h"
#include "foundation/ByteStream.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/3d/3DQuillonViewPort.h"

#include <QMetaObject>

using namespace tarnwick;

void CQuillonView::OnFly3D()
{
    m_nFlyFeatureId = m_pContextFeature ? m_pContextFeature->GetId() : 0;
    QMetaObject::invokeMethod(this, [this] { OnFly3DMessage(); }, Qt::QueuedConnection);
}

void CQuillonView::OnPresent3D()
{
    m_nFlyFeatureId = m_pContextFeature ? m_pContextFeature->GetId() : 0;
    QMetaObject::invokeMethod(this, [this] { OnPresent3DMessage(); }, Qt::QueuedConnection);
}

bool CQuillonView::Enter3DForFeature()
{
    MoveMarker(0, 0);
    if (!OnEnter3DMessage())
        return false;
    SetContextFeature(m_nFlyFeatureId);
    return true;
}

bool CQuillonView::OnFly3DMessage()
{
    if (!Enter3DForFeature())
        return false;
    OnFly();
    return true;
}

bool CQuillonView::OnPresent3DMessage()
{
    if (!Enter3DForFeature())
        return false;
    OnPresent();
    return true;
}

void CQuillonView::OnFly()
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!m_b3DMode || !m_p3DViewPort || !m_pContextFeature || !series || m_bFlying)
        return;
    CUserFeature* feature = m_pContextFeature;
    // A copy in the series' grid: the feature may change while the flight runs.
    CGeoPath path = feature->GetPath();
    if (!path.SetGridKind(series->GetCoordinateSystem()))
        return;
    const std::vector<std::pair<int, int>> legs = FlightLegs(path, feature->GetType() == uftNavigationRoute);
    if (legs.empty())
        return;
    const int pitch = feature->GetFlyPitchAngle();
    const int clearance = feature->GetFlyClearance();
    const int speed = feature->GetFlySpeed();
    feature->AddRef();
    m_bFlying = true;
    C3DQuillonViewPort* viewport = m_p3DViewPort.get();
    viewport->ClearActions();
    CByteStream saved;
    viewport->SaveEye(saved);
    RememberPosition();
    viewport->LookAtPoint(C3DQuillonViewPort::PathPoint(path, 0), clearance != 0 ? clearance : m_Options.FlyClearance,
                          false);
    CentreOn3DLookAt();
    RememberPosition();
    bool stopped = false;
    for (const auto& [from, to] : legs)
        if ((stopped = viewport->FlyAlongPath(path, from, to, pitch, clearance, speed)))
            break;
    if (m_Options.RestoreStateAfterFly) {
        saved.SetPosition(0);
        // A stopped flight ends at the stop: a flight back would go on
        // playing, keeping "Normal" and the rest off, so the camera goes back at once.
        viewport->FlyToSavedEye(viewport->GetLookAtPoint(), saved, !stopped);
    }
    CentreOn3DLookAt();
    m_bFlying = false;
    feature->Release();
    InvalidateWindow();
}

void CQuillonView::OnStopPlay()
{
    if (IsFlightPlaying())
        m_p3DViewPort->StopAnimation();
}
