// Presentations of tracks and navigation routes: the stops found, the map
// centred (or the 3D camera flown) to each, their photos shown on the way,
// all in a loop of its own that takes Home, End, Left and Right.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/PresentationKeys.h"
#include "foundation/ByteStream.h"
#include "foundation/CommandUpdate.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/Query.h"
#include "platform/MessageBox.h"
#include "render/3d/3DQuillonViewPort.h"
#include "render/TrackPresentation.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>

#include <cmath>

using namespace tarnwick;

namespace {

constexpr int kPresentCommand = 32021;
constexpr int kStopPresentationCommand = 31958;
constexpr const char* kNoPresentPointsMessage = "Track must have one or more nearby presentation points";
// Latitude and longitude units (180 / 2^31 degrees) a metre spans, rounded up.
constexpr int kUnitsPerMetre = 1569;
// How far ahead of the first stop the camera looks.
constexpr double kLookAhead = 100.0;

bool IsPresentationKey(int key)
{
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right;
}

// The point 100 m from the first point towards the second: north of it
// without a second point, the point itself when the two coincide.
CGroundPoint LookAheadPoint(const CGeoPath& path)
{
    const CGeoPoint& first = path.GetAt(0);
    if (path.GetCount() < 2)
        return {first.north + int(kLookAhead), first.east};
    const CGeoPoint& second = path.GetAt(1);
    const double dn = double(second.north) - first.north;
    const double de = double(second.east) - first.east;
    const double length = std::hypot(dn, de);
    if (length < 1.0)
        return {first.north, first.east};
    return {first.north + int(std::lround(dn / length * kLookAhead)),
            first.east + int(std::lround(de / length * kLookAhead))};
}

} // namespace

// The presentation's side of the view: photos, centring and flights over one path.
class CQuillonView::PresentationView : public IPresentationView {
public:
    PresentationView(CQuillonView& view, const CGeoPath& path, CUserFeature& feature)
        : m_view(view), m_path(path), m_feature(feature)
    {
    }
    int ShowPhotos(CUserFeature* feature, bool fromLast) override
    {
        m_view.m_bPresentingPhotos = true;
        const int key = m_view.m_PhotoViewer ? m_view.m_PhotoViewer(feature, fromLast)
                                             : m_view.ShowFeaturePhotos(feature, fromLast);
        m_view.m_bPresentingPhotos = false;
        return key;
    }
    void CentreOn(int index, bool lookIn3D) override
    {
        if (index >= 0 && index < m_path.GetCount())
            m_view.CentrePresentation(m_path.GetAt(index), lookIn3D);
    }
    void FlyAlong(int from, int to) override
    {
        C3DQuillonViewPort* viewport = Viewport();
        if (!viewport || from < 0 || to < 0 || from >= m_path.GetCount() || to >= m_path.GetCount())
            return;
        Fly([&] {
            return viewport->FlyAlongPath(m_path, from, to, m_feature.GetFlyPitchAngle(), m_feature.GetFlyClearance(),
                                          m_feature.GetFlySpeed());
        });
    }
    // In 3D: the camera looks ahead, flies to the first stop and is saved.
    void FlyToFirstStop(CGroundPoint ahead, const CGeoPoint& first, CByteStream& savedEye)
    {
        C3DQuillonViewPort* viewport = Viewport();
        if (!viewport)
            return;
        viewport->LookAtPoint(ahead, 0, false);
        Fly([&] {
            return viewport->FlyToPoint(first.north, first.east, m_feature.GetFlyPitchAngle(),
                                        m_feature.GetFlyClearance(), m_feature.GetFlySpeed());
        });
        viewport->SaveEye(savedEye);
    }
    // The presentation ended by stopping one of its flights.
    bool EndedInFlight() const { return m_endedInFlight; }

private:
    C3DQuillonViewPort* Viewport() const { return m_view.m_b3DMode ? m_view.m_p3DViewPort.get() : nullptr; }
    void Fly(const std::function<bool()>& flight)
    {
        m_view.m_bFlying = true;
        const bool stopped = flight();
        m_view.m_bFlying = false;
        m_endedInFlight = m_endedInFlight || (stopped && !m_view.m_bPresenting);
    }

    CQuillonView& m_view;
    const CGeoPath& m_path;
    CUserFeature& m_feature;
    bool m_endedInFlight = false;
};

void CQuillonView::RegisterPresentationCommands()
{
    OnCommand(kPresentCommand, [this] { OnPresent(); });
    OnUpdateCommand(kPresentCommand, [this](CommandUpdate& update) {
        update.Enable(!m_bPresenting && m_bMapLoaded && m_pContextFeature &&
                      (m_pContextFeature->IsTrackOrRoute() || m_pContextFeature->GetType() == uftNavigationRoute));
    });
    OnCommand(kStopPresentationCommand, [this] { OnStopPresentation(); });
    OnUpdateCommand(kStopPresentationCommand, [this](CommandUpdate& update) { update.Enable(m_bPresenting); });
}

std::unique_ptr<CQuery> CQuillonView::FindPresentPoints(int west, int east, int north, int south)
{
    std::unique_ptr<CQuery> query = m_UserFeaturesTable.GetAllRows()->Clone();
    const int present = m_UserFeaturesTable.GetColumnIndex("PresentPoint");
    const int eastColumn = m_UserFeaturesTable.GetColumnIndex("East");
    const int northColumn = m_UserFeaturesTable.GetColumnIndex("North");
    std::vector<int32_t>& rows = query->Rows();
    std::erase_if(rows, [&](int32_t row) {
        const int x = m_UserFeaturesTable.GetInt(row, eastColumn);
        const int y = m_UserFeaturesTable.GetInt(row, northColumn);
        return !m_UserFeaturesTable.GetBool(row, present) || x < west || x > east || y < south || y > north;
    });
    return query;
}

void CQuillonView::OnPresent()
{
    if (!m_pContextFeature || m_bPresenting || !m_bMapLoaded)
        return;
    if (m_pContextFeature->GetType() == uftNavigationRoute)
        PresentNavRoute(m_pContextFeature);
    else
        PresentTrack(m_pContextFeature);
}

void CQuillonView::OnStopPresentation()
{
    if (m_hPhotoWnd)
        m_hPhotoWnd->close();
    m_bPresenting = false;
    if (m_pPresentLoop) {
        m_pPresentLoop->quit();
    } else if (m_pPresentFeature) {
        m_pPresentFeature->Release();
        m_pPresentFeature = nullptr;
    }
}

void CQuillonView::CentrePresentation(const CGeoPoint& point, bool lookIn3D)
{
    GoToPosition(point.north, point.east, true);
    if (lookIn3D && m_b3DMode && m_p3DViewPort)
        m_p3DViewPort->LookAtPoint({point.north, point.east}, 0, true);
}

void CQuillonView::PresentTrack(CUserFeature* feature)
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!feature || !feature->IsTrackOrRoute() || !series || m_bPresenting)
        return;
    CGeoPath path = feature->GetPath();
    if (path.IsEmpty() || !path.SetGridKind(series->GetCoordinateSystem()))
        return;
    const int margin = m_Options.PresentationDistance * kUnitsPerMetre;
    const CGeoPath::LatLonBounds bounds = path.GetLatLonBounds();
    std::unique_ptr<CQuery> points =
        FindPresentPoints(bounds.minLongitude - margin, bounds.maxLongitude + margin, bounds.maxLatitude + margin,
                          bounds.minLatitude - margin);
    CTrackPresentation stops(feature, points.get(), m_Options.PresentationDistance, m_pDocument);
    // The ends of a track are always stops: without a point near it there is nothing to present.
    bool nearby = false;
    for (const CTrackPresentation::Stop& stop : stops.GetStops())
        nearby = nearby || !stop.second->IsEmpty();
    if (!nearby) {
        ShowMessageBox(kNoPresentPointsMessage, "Error", MessageButtons::Ok, MessageIcon::Error);
        return;
    }
    MoveMarker(0, 0);
    feature->AddRef();
    m_pPresentFeature = feature;
    m_bPresenting = true;
    // The look-ahead follows the path from the first stop's point.
    CGeoPath ahead(path.GetGridKind());
    for (int i = stops.GetCurrentPoint(); i < path.GetCount() && ahead.GetCount() < 2; ++i)
        ahead.GetPoints().push_back(path.GetAt(i));
    const CGeoPoint& first = path.GetAt(stops.GetCurrentPoint());
    GoToPosition(first.north, first.east, true);
    PresentationView view(*this, path, *feature);
    CByteStream savedEye;
    view.FlyToFirstStop(LookAheadPoint(ahead), first, savedEye);
    TrackPresentationKeys keys(view, stops);
    RunPresentationLoop(keys);
    EndPresentation(savedEye, view.EndedInFlight());
}

void CQuillonView::PresentNavRoute(CUserFeature* route)
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!route || route->GetType() != uftNavigationRoute || !series || m_bPresenting)
        return;
    CDatabaseObjectCollection* children = route->GetChildren();
    if (!children || children->IsEmpty())
        return;
    // The waypoints' positions in the series' grid, one a waypoint.
    CGeoPath path(series->GetCoordinateSystem());
    for (int i = 0; i < children->GetCount(); ++i) {
        auto* waypoint = static_cast<CUserFeature*>(children->GetAt(i));
        CGeoPoint root = waypoint ? waypoint->GetRoot() : CGeoPoint();
        if (!waypoint || !root.EnsureGrid(series->GetCoordinateSystem()))
            return;
        path.GetPoints().push_back(root);
    }
    MoveMarker(0, 0);
    route->AddRef();
    m_pPresentFeature = route;
    m_bPresenting = true;
    const CGeoPoint& first = path.GetAt(0);
    GoToPosition(first.north, first.east, true);
    PresentationView view(*this, path, *route);
    CByteStream savedEye;
    view.FlyToFirstStop(LookAheadPoint(path), first, savedEye);
    RoutePresentationKeys keys(view, *children);
    RunPresentationLoop(keys);
    EndPresentation(savedEye, view.EndedInFlight());
}

// Takes the presentation keys of the view's window while the presentation
// runs and no photo viewer has them; ends the loop when the program closes.
class PresentationKeyFilter : public QObject {
public:
    PresentationKeyFilter(QWidget* window, PresentationKeys& keys, const bool& presenting, const bool& photos,
                          std::function<void()> stop)
        : m_window(window), m_keys(keys), m_presenting(presenting), m_photos(photos), m_stop(std::move(stop))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const CWinAppX* app = CWinAppX::GetApp();
        if (app && app->IsClosing()) {
            m_stop();
            return false;
        }
        // Keys still queued when the presentation stopped are not its own.
        if (event->type() != QEvent::KeyPress || m_photos || !m_presenting)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (!widget || widget->window() != m_window || !IsPresentationKey(key->key()))
            return false;
        m_keys.OnKey(key->key(), key->modifiers() & Qt::ControlModifier);
        if (app && app->IsClosing())
            m_stop();
        return true;
    }

private:
    QWidget* m_window;
    PresentationKeys& m_keys;
    const bool& m_presenting;
    const bool& m_photos;
    std::function<void()> m_stop;
};

void CQuillonView::RunPresentationLoop(PresentationKeys& keys)
{
    QEventLoop loop;
    PresentationKeyFilter filter(window(), keys, m_bPresenting, m_bPresentingPhotos, [this, &loop] {
        m_bPresenting = false;
        loop.quit();
    });
    QEventLoop* outer = m_pPresentLoop;
    m_pPresentLoop = &loop;
    qApp->installEventFilter(&filter);
    // A quit of the application ends the loop with the presentation still on: it ends too.
    if (m_bPresenting)
        loop.exec();
    m_bPresenting = false;
    qApp->removeEventFilter(&filter);
    m_pPresentLoop = outer;
}

void CQuillonView::EndPresentation(CByteStream& savedEye, bool stoppedInFlight)
{
    if (m_pPresentFeature) {
        m_pPresentFeature->Release();
        m_pPresentFeature = nullptr;
    }
    if (m_b3DMode && m_p3DViewPort && m_Options.RestoreStateAfterFly && savedEye.GetSize() > 0) {
        savedEye.SetPosition(0);
        // As a stopped flight does, a presentation stopped in flight ends at
        // the stop: the camera goes back at once, with no flight back playing on.
        m_bFlying = true;
        m_p3DViewPort->FlyToSavedEye(m_p3DViewPort->GetLookAtPoint(), savedEye, !stoppedInFlight);
        m_bFlying = false;
    }
}
