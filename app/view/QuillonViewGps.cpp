// The view's GPS commands: downloading a Garmin receiver's routes, waypoints
// and tracks into the import selection, uploading features to it, finding the
// port it answers on and describing it. The communicator runs on the UI
// thread and serves events while it waits, so the map, its status and Cancel
// stay live; a guard keeps the busy flag and the main window's close gate
// right on every way out.
#include "app/view/QuillonView.h"

#include "app/view/GpsPorts.h"
#include "app/view/GpsTransferScope.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/UserException.h"
#include "foundation/Utilities.h"
#include "geodata/features/UserFeature.h"
#include "gps/GPS.h"
#include "gps/GarminCommunicatorDialog.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminRoute.h"
#include "gps/GarminToUserFeature.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"
#include "gps/LocationCommunicatorDialog.h"
#include "gps/ReceiverTable.h"
#include "gps/SupportedGPSDialog.h"
#include "gps/devices/DriveDescription.h"
#include "gps/devices/QuillonDeviceManager.h"
#include "gps/usb/GarminUSBCommunicatorDialog.h"
#include "platform/MessageBox.h"
#include "platform/devices/DriveRoots.h"
#include "platform/WaitCursor.h"


#include <functional>
#include <new>
#include <optional>

using namespace tarnwick;

namespace {

constexpr int kImportFromGpsCommand = 31846;
constexpr int kExportToGpsCommand = 31819;
constexpr int kAboutConnectedGpsCommand = 31854;
constexpr int kSupportedGpsCommand = 230;

// The status window of a live source counts fixes over this period.
constexpr int kLiveStatusPeriodMs = 4000;

constexpr const char* kNoBulkGps = "Could not find bulk mode GPS\nCheck GPS connected and turned on";
constexpr const char* kDuplicateNames = "Duplicate short named features sent\nProbably overwritten by GPS";
constexpr const char* kOutOfMemory = "Not enough memory to finish the GPS transfer";

// The communicator of the port: USB below 1 (the port number is not used), else the serial port.
std::unique_ptr<CBaseGarminCommunicatorDialog> NewCommunicator(QWidget* parent, int port,
                                                               const CQuillonOptions& options)
{
    std::unique_ptr<CBaseGarminCommunicatorDialog> communicator;
    if (port < 1)
        communicator = std::make_unique<CGarminUSBCommunicatorDialog>(parent);
    else
        communicator = std::make_unique<CGarminCommunicatorDialog>(parent);
    communicator->m_PortSettings = options.GPSComPortSettings;
    communicator->m_nPort = port;
    return communicator;
}

// Runs a transfer; an exception ends it with its message (the XML parser has
// shown its own), the transfer cancelled.
void RunTransfer(CBaseGarminCommunicatorDialog& communicator, const std::function<void()>& transfer)
{
    try {
        transfer();
    } catch (const CUserException&) {
        communicator.m_bCancelled = true;
    } catch (const std::bad_alloc&) {
        communicator.m_bCancelled = true;
        ShowMessageBox(kOutOfMemory, "Error", MessageButtons::Ok, MessageIcon::Error);
    }
}

// The communicator's end, as every GPS command ends it.
void Finish(std::unique_ptr<CBaseGarminCommunicatorDialog>& communicator)
{
    communicator->ClosePort();
    communicator->CloseDialog();
    communicator.reset();
}

} // namespace

void CQuillonView::RegisterGpsCommands()
{
    OnCommand(kImportFromGpsCommand, [this] { OnImportFromGps(); });
    OnUpdateCommand(kImportFromGpsCommand,
                    [this](CommandUpdate& update) { UpdateGpsTransferCommand(update, false); });
    OnCommand(kExportToGpsCommand, [this] { OnExportToGps(); });
    OnUpdateCommand(kExportToGpsCommand, [this](CommandUpdate& update) { UpdateGpsTransferCommand(update, true); });
    OnCommand(kAboutConnectedGpsCommand, [this] { OnAboutConnectedGps(); });
    OnUpdateCommand(kAboutConnectedGpsCommand, [](CommandUpdate& update) { update.Enable(true); });
    RegisterLiveCaptureCommands();
    OnCommand(kSupportedGpsCommand, [this] { OnSupportedGps(); });
    OnUpdateCommand(kSupportedGpsCommand, [](CommandUpdate& update) { update.Enable(true); });
}

void CQuillonView::OnSupportedGps()
{
    std::optional<std::vector<std::string>> names;
    try {
        names = tarnwick::ReadReceiverNames();
    } catch (const CUserException&) {
        return; // the parser has said what is wrong with the table
    }
    if (!names)
        return;
    CSupportedGPSDialog dialog(this);
    dialog.SetNames(std::move(*names));
    dialog.exec();
}

void CQuillonView::UpdateGpsTransferCommand(CommandUpdate& update, bool isUpload)
{
    update.Enable((!isUpload || m_pContextFeature) && IsFree() && m_Options.GPS != "NMEA");
}

// ---- Finding and describing the unit ----

bool CQuillonView::FindMassStorageGps(CGPS& unit)
{
    for (const std::string& root : DriveRoots()) {
        switch (FindDriveDescription(root)) {
        case DriveDescription::Garmin:
            unit.ReadGarminDeviceFile(root);
            return true;
        case DriveDescription::Quillon:
            unit.ReadQuillonDeviceFile(root);
            return true;
        case DriveDescription::None:
            break;
        }
    }
    return false;
}

bool CQuillonView::FindPortableDevice(CGPS& unit)
{
    CQuillonDeviceManager manager;
    std::unique_ptr<CQuillonDevice> device = manager.FindDevice();
    if (!device)
        return false;
    unit.InitFromDevice(std::move(device));
    return true;
}

int CQuillonView::DetectGarminUsb(QWidget* parent)
{
    // USB first, then the serial ports in order.
    for (int port : {kPortUsb, 1, 2, 3, 4, 5, 6, 7, 8}) {
        std::unique_ptr<CBaseGarminCommunicatorDialog> communicator = NewCommunicator(parent, port, m_Options);
        const bool found = communicator->ProbePort(port, &m_hGpsDialog);
        // A time-out clears the cancel; one left standing is the user's.
        const bool cancelled = communicator->m_bCancelled;
        communicator.reset();
        m_hGpsDialog = nullptr;
        if (found)
            return port;
        if (cancelled)
            return kPortAutomatic;
    }
    return kPortAutomatic;
}

bool CQuillonView::DescribeConnectedGps(CGPS& unit, const CQuillonOptions& options, QWidget* parent)
{
    tarnwick::WaitCursor wait;
    if (options.GPS == "Internal") {
        CLocationCommunicatorDialog sensor(parent);
        if (!sensor.IsLocationAvailable())
            return false;
        unit.Description = "Internal";
        unit.SetMedia("Location interface");
        return true;
    }
    int port = options.GPSComPort;
    if (port == kPortMassStorage || port == kPortAutomatic) {
        if (FindMassStorageGps(unit)) {
            unit.SetMedia("BULK");
            return true;
        }
        if (FindPortableDevice(unit))
            return true;
        if (port == kPortAutomatic)
            port = DetectGarminUsb(parent);
    }
    if (port < kPortUsb)
        return false;
    std::unique_ptr<CBaseGarminCommunicatorDialog> communicator = NewCommunicator(parent, port, options);
    unit.SetMedia(port < 1 ? std::string("USB") : "COM " + std::to_string(port));
    bool described = false;
    m_hGpsDialog = communicator.get();
    RunTransfer(*communicator, [&] { described = communicator->GetProductData(unit); });
    Finish(communicator);
    m_hGpsDialog = nullptr;
    return described;
}

void CQuillonView::OnAboutConnectedGps()
{
    CGPS unit;
    bool described = false;
    try {
        described = DescribeConnectedGps(unit, m_Options, this);
    } catch (const CUserException&) {
        return; // a unit's description that is not well formed: the parser has said so
    }
    if (!described) {
        ReportNoGps();
        return;
    }
    if (unit.Description == "Internal") {
        ShowMessageBox("Internal GPS supported", "Connection via Location interface");
        return;
    }
    std::string text = "GPS: " + unit.Description;
    if (unit.ProductId != 0)
        text += "(" + std::to_string(unit.ProductId) + ")";
    text += unit.ImportProtocols.empty() ? "\nUnsupported" : "\nSuppported";
    ShowMessageBox(text, "GPS connected on " + unit.Media);
}

// ---- Live positions ----

void CQuillonView::ReceiveLivePositions(GpsTransferScope& transfer, int port, bool sensor)
{
    if (sensor) {
        CLocationCommunicatorDialog dialog(this);
        dialog.m_StatusPeriod = kLiveStatusPeriodMs;
        dialog.m_pSourceMap = GetCurrentSourceMap();
        transfer.Watch(&dialog);
        m_EndCapture = [&dialog] {
            dialog.m_bCancelled = true;
            dialog.CloseDialog();
        };
        dialog.ReceivePositions(this, &CQuillonView::OnLivePosition);
        m_EndCapture = nullptr;
        dialog.Halt();
        dialog.CloseDialog();
        return;
    }
    std::unique_ptr<CBaseGarminCommunicatorDialog> communicator = NewCommunicator(this, port, m_Options);
    communicator->m_StatusPeriod = kLiveStatusPeriodMs;
    transfer.Watch(communicator.get());
    CBaseGarminCommunicatorDialog* running = communicator.get();
    // Ended by the view (a failed store): quietly, as a cancel.
    m_EndCapture = [running] {
        running->m_bCancelled = true;
        running->CloseDialog();
    };
    if (m_Options.GPS == "Garmin")
        RunTransfer(*communicator, [&] { communicator->ReceivePvtPositions(this, &CQuillonView::OnLivePosition); });
    else if (m_Options.GPS == "NMEA")
        RunTransfer(*communicator, [&] { communicator->ReceiveNmeaPositions(this, &CQuillonView::OnLivePosition); });
    m_EndCapture = nullptr;
    Finish(communicator);
}

// ---- Download ----

void CQuillonView::OnImportFromGps()
{
    int port = m_Options.GPSComPort;
    if (port == kPortAutomatic || port == kPortMassStorage) {
        // A unit reached as files; else the search goes on over USB (a
        // mass-storage setting too) or the serial ports.
        CGPS unit;
        bool found = false;
        try {
            if ((found = FindMassStorageGps(unit)))
                ImportFromMassStorage(unit);
            else if ((found = FindPortableDevice(unit)))
                ImportFromDevice(unit);
        } catch (const CUserException&) {
            return; // a description that is not well formed: the parser has said so
        }
        if (found)
            return;
    }
    GpsTransferScope transfer(*this, true);
    if (port == kPortAutomatic) {
        port = DetectGarminUsb(this);
        if (port == kPortAutomatic) {
            ReportNoGps();
            return;
        }
    }
    std::unique_ptr<CBaseGarminCommunicatorDialog> communicator = NewCommunicator(this, port, m_Options);
    transfer.Watch(communicator.get());

    const CSourceMap* series = GetCurrentSourceMap();
    const int gridKind = series ? series->GetCoordinateSystem() : 0;
    auto candidates = std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, nullptr);
    using Convert = std::function<std::unique_ptr<CUserFeature>(const CGarminObject&)>;
    // A list is offered only when it arrived whole: a cancel or a failure
    // drops the list arriving and keeps those before it.
    auto receive = [&](CGarminObjectArray& objects, const std::function<void(CGarminObjectArray&)>& request,
                       const Convert& convert) {
        if (communicator->m_bCancelled)
            return;
        RunTransfer(*communicator, [&] { request(objects); });
        if (communicator->m_bCancelled)
            return;
        for (int i = 0; i < objects.GetSize(); ++i)
            if (std::unique_ptr<CUserFeature> feature = convert(objects.GetAt(i)))
                candidates->Add(feature.release());
    };
    // The routes stay until the waypoints have come: they name the waypoints
    // that belong to them, so the unit is asked for its routes once.
    CGarminObjectArray routes;
    receive(routes, [&](CGarminObjectArray& out) { communicator->ReceiveRoutes(out, true); },
            [&](const CGarminObject& object) -> std::unique_ptr<CUserFeature> {
                const auto* route = dynamic_cast<const CGarminRoute*>(&object);
                return route ? NavigationRouteFromGarmin(*route, m_Options, gridKind) : nullptr;
            });
    CGarminObjectArray waypoints;
    receive(waypoints, [&](CGarminObjectArray& out) { communicator->ReceiveWaypoints(out, false, &routes); },
            [&](const CGarminObject& object) { return PlaceFromGarmin(object, m_Options, gridKind); });
    CGarminObjectArray tracks;
    receive(tracks, [&](CGarminObjectArray& out) { communicator->ReceiveTracks(out, true); },
            [&](const CGarminObject& object) -> std::unique_ptr<CUserFeature> {
                const auto* track = dynamic_cast<const CGarminTrack*>(&object);
                return track ? TrackFromGarmin(*track, m_Options, gridKind) : nullptr;
            });
    Finish(communicator);
    if (candidates->GetCount() > 0)
        OfferReadCandidates(*candidates, true);
}

// ---- Upload ----

void CQuillonView::OnExportToGps()
{
    if (!m_pContextFeature)
        return;
    CDatabaseObjectCollection collection(m_pContextFeature);
    GpsTransferScope busy(*this, true);
    ExportFeaturesToGps(this, &collection);
}

bool CQuillonView::ExportFeaturesToGps(QWidget* parent, CDatabaseObjectCollection* collection)
{
    int port = m_Options.GPSComPort;
    if (port == kPortMassStorage || port == kPortAutomatic) {
        // A unit reached as files takes a GPX file; else the search goes on
        // over USB and the serial ports ("AUTO" only).
        CGPS unit;
        bool onDrive = false;
        bool onDevice = false;
        try {
            onDrive = FindMassStorageGps(unit);
            onDevice = !onDrive && FindPortableDevice(unit);
        } catch (const CUserException&) {
            // A description that is not well formed: the parser has said so,
            // and the upload ends there rather than search on and say more.
            return false;
        }
        if (onDrive)
            return ExportToMassStorage(unit, parent, collection);
        if (onDevice)
            return ExportToPortableDevice(unit, parent, collection);
        if (port == kPortMassStorage) {
            ShowMessageBox(kNoBulkGps, "Error", MessageButtons::Ok, MessageIcon::Error);
            return false;
        }
    }
    GpsTransferScope transfer(*this, false);
    if (port == kPortAutomatic) {
        port = DetectGarminUsb(parent);
        if (port == kPortAutomatic) {
            ReportNoGps();
            return false;
        }
    }
    std::unique_ptr<CBaseGarminCommunicatorDialog> communicator = NewCommunicator(parent, port, m_Options);
    transfer.Watch(communicator.get());

    CGarminObjectArray waypoints;
    CGarminObjectArray proximity;
    CGarminObjectArray tracks;
    CGarminObjectArray routes;
    for (int i = 0; collection && i < collection->GetCount(); ++i) {
        auto* feature = dynamic_cast<CUserFeature*>(collection->GetAt(i));
        if (!feature)
            continue;
        const int type = feature->GetType();
        if (type == uftTrack || type == uftRoute) {
            // A single point makes no track on the unit.
            if (feature->PathRef().GetCount() < 2)
                continue;
            auto track = std::make_unique<CGarminTrack>();
            feature->ToGarminTrack(*track);
            tracks.Add(std::move(track));
        } else if (type == uftNavigationRoute) {
            if (feature->GetPath().GetCount() < 1)
                continue;
            auto route = std::make_unique<CGarminRoute>();
            feature->ToGarminRoute(*route);
            routes.Add(std::move(route));
        } else {
            auto waypoint = std::make_unique<CGarminWayPoint>();
            feature->ToGarminWayPoint(*waypoint);
            (feature->GetGpsProximity() >= 1 ? proximity : waypoints).Add(std::move(waypoint));
        }
    }

    bool collided = false;
    using Send = bool (CBaseGarminCommunicatorDialog::*)(CGarminObjectArray&);
    const std::pair<CGarminObjectArray*, Send> lists[] = {
        {&waypoints, &CBaseGarminCommunicatorDialog::SendWaypoints},
        {&proximity, &CBaseGarminCommunicatorDialog::SendProximityWaypoints},
        {&tracks, &CBaseGarminCommunicatorDialog::SendTracks},
        {&routes, &CBaseGarminCommunicatorDialog::SendRoutes},
    };
    for (const auto& [list, send] : lists) {
        // A cancelled or failed list ends the upload: later lists are not sent.
        if (list->IsEmpty() || communicator->m_bCancelled)
            continue;
        RunTransfer(*communicator, [&] { collided = ((*communicator).*send)(*list) || collided; });
    }
    const bool sent = !communicator->m_bCancelled;
    Finish(communicator);
    if (collided)
        ShowMessageBox(kDuplicateNames, "Warning");
    return sent;
}
