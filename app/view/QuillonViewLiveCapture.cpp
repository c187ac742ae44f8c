// Live GPS capture: a track of fixes at least 40 m apart, a point averaged
// from every fix, or only the position shown with its heading, from a Garmin
// receiver, an NMEA receiver or the computer's location sensor, the map
// following. Each store of the recorded feature (its creation, every fifth
// point, the end) is an operation of its own, so that no savepoint stays open
// while the source runs and a failed store leaves the feature as last stored.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/view/DistanceTexts.h"
#include "app/view/GpsPorts.h"
#include "app/view/GpsTransferScope.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/series/SourceMap.h"
#include "render/BaseQuillonViewPort.h"

#include <QDateTime>

#include <algorithm>
#include <cstdlib>

using namespace tarnwick;

namespace {

constexpr int kCaptureTrackCommand = 31881;
constexpr int kCapturePointCommand = 31882;
constexpr int kTrackPositionCommand = 31967;


// A track keeps a fix 40 m from the last one kept.
constexpr double kTrackSpacingSquared = 1600.0;
// The map follows a recorded fix 300 m from its centre, a shown one 500 m away.
constexpr double kRecordFollowSquared = 90000.0;
constexpr double kPositionFollowSquared = 250000.0;
// A heading counts as turned when it differs from the shown one by more than 5; for example, 96
// against 90 is 6 and triggers a redraw.
constexpr int kHeadingTolerance = 5;
// The document hears of the growing path every fifth point.
constexpr int kStoreEvery = 5;

// Returns " dd/mm/yy hh:mm" with a leading space, each field two digits and the year taken modulo
// 100; if the clock gives no valid day or time, every field is -1, formatted as -01.
CStringX CaptureDescription()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const QTime time = now.time();
    if (!day.isValid() || !time.isValid())
        return CStringX::Formatted(" %.2d/%.2d/%.2d %.2d:%.2d", -1, -1, -1, -1, -1);
    return CStringX::Formatted(" %.2d/%.2d/%.2d %.2d:%.2d", day.day(), day.month(), day.year() % 100, time.hour(),
                               time.minute());
}

bool HeadingTurned(int heading, int shown)
{
    return std::abs(heading - shown) > kHeadingTolerance;
}

} // namespace

void CQuillonView::RegisterLiveCaptureCommands()
{
    OnCommand(kCaptureTrackCommand, [this] { OnCaptureTrack(); });
    OnCommand(kCapturePointCommand, [this] { OnCapturePointByAveraging(); });
    OnCommand(kTrackPositionCommand, [this] { OnTrackPosition(); });
    for (int command : {kCaptureTrackCommand, kCapturePointCommand, kTrackPositionCommand})
        OnUpdateCommand(command, [this](CommandUpdate& update) { UpdateLiveCaptureCommand(update); });
}

void CQuillonView::UpdateLiveCaptureCommand(CommandUpdate& update)
{
    // Capture is offered only when the map is ready, no drawing or move is under way, the GPS is
    // not busy and no manage-features window is open.
    update.Enable(!m_bDrawing && !m_bMoving && IsMapReady() && !m_bGpsBusy && !m_hManageFeaturesWnd);
}

void CQuillonView::OnCaptureTrack()
{
    m_bCaptureTrack = true;
    m_bPositionOnly = false;
    CaptureLiveGps();
}

void CQuillonView::OnCapturePointByAveraging()
{
    m_bCaptureTrack = false;
    m_bPositionOnly = false;
    CaptureLiveGps();
}

// Position-only mode makes CaptureLiveGps skip creating a feature, so TakeLivePosition follows
// fixes instead of recording them.
void CQuillonView::OnTrackPosition()
{
    m_bCaptureTrack = true;
    m_bPositionOnly = true;
    CaptureLiveGps();
}

void CQuillonView::CaptureLiveGps()
{
    GpsTransferScope transfer(*this, true);
    const bool sensor = m_Options.GPS == "Internal";
    int port = m_Options.GPSComPort;
    // Only a Garmin set on the automatic port is probed over USB; the sensor ignores the port, and
    // a probe that still gives kPortAutomatic ends in ReportNoGps.
    if (!sensor && port == kPortAutomatic && m_Options.GPS == "Garmin")
        port = DetectGarminUsb(this);
    // NMEA is read from serial ports only: on USB nothing could arrive.
    const bool nmeaOnUsb = m_Options.GPS == "NMEA" && port < 1;
    if (!sensor && (port == kPortAutomatic || nmeaOnUsb)) {
        ReportNoGps();
        return;
    }
    // The failure flag is cleared before each capture so that a failure in an earlier capture does
    // not block this one.
    m_bCaptureStoreFailed = false;
    if (!m_bPositionOnly && !CreateCaptureFeature())
        return;
    // The distance window is opened blank in both track modes, so TakeLivePosition's IsCreated
    // check then shows the speed.
    if (m_bCaptureTrack)
        ShowDistanceText(" ");
    m_bCaptureDialogOpen = true;
    // Receiving blocks until the capture ends; m_bCaptureDialogOpen is true only for that span.
    ReceiveLivePositions(transfer, port, sensor);
    m_bCaptureDialogOpen = false;
    m_DistanceWnd.Hide();
    // An empty point with heading -1 clears the shown position marker.
    SetGpsPosition(CGeoPoint(), 0, -1);
    if (!m_bPositionOnly)
        FinishCaptureFeature();
    update();
}

bool CQuillonView::CreateCaptureFeature()
{
    const CSourceMap* series = GetCurrentSourceMap();
    // With no current series the grid kind is 0.
    const int gridKind = series ? series->GetCoordinateSystem() : 0;
    // The document keeps the object it stores: the new one is released, not deleted.
    CUserFeature* feature = new CUserFeature;
    feature->AddRef();
    feature->SetGridKind(gridKind);
    feature->SetFontSize(m_Options.FeatureFontHeight);
    feature->SetFontColor(m_Options.FeatureFontColor);
    feature->SetTrackColor(m_Options.TrackColor);
    feature->SetGpsColor(m_Options.GPSColor);
    feature->SetLineStyle(m_Options.LineStyle);
    feature->SetLayout(0);
    feature->SetFlyClearance(m_Options.FlyClearance);
    feature->SetFlyPitchAngle(m_Options.FlyPitchAngle);
    feature->SetFlySpeed(m_Options.FlySpeed);
    feature->SetType(uftRoute);
    feature->SetDescription(CaptureDescription());
    CStringX name;
    // Numbers count up from 1 to the first free name: if LiveCapture1 and LiveCapture2 exist, the
    // new feature is LiveCapture3.
    for (int number = 1;; ++number) {
        name = CStringX::Formatted("LiveCapture%d", number);
        if (!FeatureNameExists(name))
            break;
    }
    feature->SetName(name);
    feature->SetShortName(CUserFeature::MakeGpsName(name, m_Options.MaxPointName, m_Options.GPSExtendedCharSet));
    const bool saved = SaveFeature(feature);
    // The id is read before Release, and the created pointer is not used after it.
    const uint32_t id = feature->GetId();
    feature->Release();
    if (!saved)
        return false;
    // The capture then edits the copy loaded from the document, not the object created above;
    // FinishCaptureFeature releases that copy.
    m_pEditFeature2 = LoadFeature(id);
    if (!m_pEditFeature2)
        return false;
    m_pEditFeature2->SetGridKind(gridKind);
    return true;
}

bool CQuillonView::StoreCaptureFeature()
{
    // Once a store has failed, every later store is refused at once, so the feature stays as it
    // was last stored.
    if (m_bCaptureStoreFailed)
        return false;
    if (RaiseFeatureEvent(m_pEditFeature2, ObjectChanged))
        return true;
    // The operation has said why and put the feature back as last stored.
    m_bCaptureStoreFailed = true;
    // m_EndCapture, if it is set, is called so the receiving loop stops.
    if (m_EndCapture)
        m_EndCapture();
    return false;
}

void CQuillonView::FinishCaptureFeature()
{
    CUserFeature* feature = m_pEditFeature2;
    if (!feature)
        return;
    RedrawFeature(feature);
    CGeoPath& path = feature->GetPath();
    if (path.GetCount() > 0) {
        // In averaging mode the mean of every point's coordinates becomes the place's root. The
        // int casts truncate: latitudes 10, 11 and 13 give 34/3, which is 11. This step is skipped
        // after a failed store.
        if (!m_bCaptureTrack && !m_bCaptureStoreFailed) {
            double latitude = 0;
            double longitude = 0;
            double altitude = 0;
            for (const CGeoPoint& point : path.GetPoints()) {
                latitude += point.latitude;
                longitude += point.longitude;
                altitude += point.altitude;
            }
            const double count = path.GetCount();
            const CGeoPoint mean(static_cast<int>(latitude / count), static_cast<int>(longitude / count),
                                 static_cast<int>(altitude / count), 0);
            path.Clear();
            feature->SetType(uftPlace);
            feature->SetTrackColor(m_Options.PointColor);
            CGeoPoint root = mean;
            // The mean is converted into the path's grid before it becomes the root.
            root.EnsureGrid(path.GetGridKind());
            feature->SetRoot(root);
        }
        if (StoreCaptureFeature())
            UpdateFeatureRow(feature);
    } else {
        // A capture that recorded no point leaves nothing behind: the feature is deleted.
        DeleteFeature(feature, false, nullptr);
    }
    // This releases the reference that LoadFeature returned in CreateCaptureFeature.
    feature->Release();
    m_pEditFeature2 = nullptr;
}

// Static callback for the position source; context carries the view, and a null context drops the
// fix.
void CQuillonView::OnLivePosition(void* context, CGeoPoint fix, double speed, int heading)
{
    if (auto* view = static_cast<CQuillonView*>(context))
        view->TakeLivePosition(fix, speed, heading);
}

void CQuillonView::TakeLivePosition(CGeoPoint fix, double speed, int heading)
{
    // After a failed store the capture has ended: the feature stays as last stored.
    if (m_bCaptureStoreFailed)
        return;
    const CSourceMap* series = GetCurrentSourceMap();
    // A fix is dropped when there is no series or viewport, or when it cannot be converted into
    // the series' grid.
    if (!series || !m_pViewPort || !fix.EnsureGrid(series->GetCoordinateSystem()))
        return;
    if (m_pEditFeature2)
        RecordLiveFix(fix, speed, heading);
    else
        FollowLiveFix(fix, speed, heading);
    if (m_DistanceWnd.IsCreated())
        ShowSpeed(speed * 3.6);
}

void CQuillonView::RecordLiveFix(const CGeoPoint& fix, double speed, int heading)
{
    CUserFeature* feature = m_pEditFeature2;
    CGeoPath& path = feature->GetPath();
    CGeoPoint last;
    QRect invalid;
    // The repaint rectangle covers the segment from the last point to the new fix, widened by
    // max(3, round(20 × x-scale)) pixels. At a scale of 0.5 that is 10 pixels; at 0.1 it is 2,
    // which is raised to 3.
    if (path.GetCount() > 0) {
        last = path.GetAt(path.GetCount() - 1);
        CMapRect bounds;
        bounds.left = bounds.right = last.east;
        bounds.top = bounds.bottom = last.north;
        bounds.gridKind = fix.gridKind;
        bounds.Widen(fix.east, fix.north);
        m_pViewPort->BoundsToScreen(&bounds, &invalid);
        const int margin = std::max(3, static_cast<int>(20 * m_pViewPort->GetXScale() + 0.5));
        invalid.adjust(-margin, -margin, margin, margin);
    } else {
        feature->SetRoot(fix);
        RedrawFeature(feature);
        UpdateFeatureRow(feature);
        ReloadVisibleFeatures();
    }
    const double squared = last.SquaredChordTo(fix);
    // In averaging mode every fix is kept; in track mode a fix is kept only when it is at least 40
    // m from the last point.
    if (!m_bCaptureTrack || squared >= kTrackSpacingSquared) {
        CGeoPoint point = fix;
        path.AddPointInKind(point);
        // The path is stored at 5, 10, 15 … points. A failed store returns before the row update,
        // the redraw and the recentring.
        if (path.GetCount() % kStoreEvery == 0 && !StoreCaptureFeature())
            return;
        UpdateFeatureRow(feature);
    }
    // The segment is repainted and the marker moved only after real movement or a turn, which
    // limits repaints between close fixes.
    if (squared >= kTrackSpacingSquared || HeadingTurned(heading, m_LivePosition.heading)) {
        update(invalid);
        SetGpsPosition(fix, speed, heading);
    }
    // The map is recentred once the fix is more than 300 m from the map centre.
    if (fix.SquaredChordTo(GetMapCentrePosition()) > kRecordFollowSquared)
        CentreOnLiveFix(fix);
}

void CQuillonView::FollowLiveFix(const CGeoPoint& fix, double speed, int heading)
{
    const CGroundPoint centre = m_pViewPort->GetCenter();
    const double north = static_cast<double>(fix.north) - centre.north;
    const double east = static_cast<double>(fix.east) - centre.east;
    if (north * north + east * east > kPositionFollowSquared)
        CentreOnLiveFix(fix);
    // An east of 0 is taken to mean that no position is shown yet.
    const bool shown = m_LivePosition.point.east != 0;
    // The marker moves on the first fix, after more than 40 m, or after a turn.
    if (!shown || m_LivePosition.fix.SquaredChordTo(fix) > kTrackSpacingSquared ||
        HeadingTurned(heading, m_LivePosition.heading))
        SetGpsPosition(fix, speed, heading);
}

void CQuillonView::CentreOnLiveFix(const CGeoPoint& fix)
{
    m_pViewPort->SetCenter(fix.north, fix.east);
    update();
    ReloadVisibleFeatures();
}

void CQuillonView::ShowSpeed(double kilometresPerHour)
{
    ShowDistanceText(FormatSpeed(kilometresPerHour, m_Options.DistanceUnits));
}
