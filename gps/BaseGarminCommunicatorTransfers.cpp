// The transfers of CBaseGarminCommunicatorDialog: Garmin's application
// protocols for waypoints (A100), proximity waypoints (A400), routes (A200,
// A201), tracks (A300, A301) and position data (D800), over whatever link the
// derived kind provides.
#include "gps/BaseGarminCommunicatorDialog.h"

#include "foundation/CaseFold.h"
#include "foundation/DebugLog.h"
#include "foundation/Utilities.h"
#include "gps/GarminObjectArray.h"
#include "gps/GarminPacketBase.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/GarminPacketIds.h"
#include "gps/GarminRoute.h"
#include "gps/GarminTrack.h"
#include "gps/GarminWayPoint.h"
#include "gps/PvtRecord.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <unordered_set>

using namespace tarnwick::garmin;
using tarnwick::GarminRecordChoice;
using tarnwick::GarminTransfer;

namespace {

using WaypointReader = bool (CGarminWayPoint::*)(CGarminPacketBase&);
using WaypointWriter = void (CGarminWayPoint::*)(CGarminPacketBase&, const CGPS&) const;
using RouteReader = bool (CGarminRoute::*)(CGarminPacketBaseArray&);
using RouteWriter = std::function<void(const CGarminRoute&, CGarminPacketBaseArray&, const CGPS&, int)>;
using TrackReader = bool (CGarminTrack::*)(CGarminPacketBaseArray&);
using TrackWriter = void (CGarminTrack::*)(CGarminPacketBaseArray&, const CGPS&) const;

// Holds only when the unit offered a data type for the transfer and it matches exactly; a null
// dataType means no choice was made, so every ...For lookup below then returns null.
bool Is(const GarminRecordChoice& choice, const char* dataType)
{
    return choice.dataType != nullptr && std::strcmp(choice.dataType, dataType) == 0;
}

// Maps the chosen waypoint data type to its reader; any type outside these five yields null, which
// the callers report as an unsupported feature before asking the unit for anything.
WaypointReader WaypointReaderFor(const GarminRecordChoice& choice)
{
    if (Is(choice, "D108")) return &CGarminWayPoint::ReadD108;
    if (Is(choice, "D109")) return &CGarminWayPoint::ReadD109;
    if (Is(choice, "D110")) return &CGarminWayPoint::ReadD110;
    if (Is(choice, "D103")) return &CGarminWayPoint::ReadD103;
    if (Is(choice, "D154")) return &CGarminWayPoint::ReadD154;
    return nullptr;
}

// The writing half of WaypointReaderFor, keyed by the type chosen from the export list. Null again
// means the upload is refused before any packet is built.
WaypointWriter WaypointWriterFor(const GarminRecordChoice& choice)
{
    if (Is(choice, "D108")) return &CGarminWayPoint::WriteD108;
    if (Is(choice, "D109")) return &CGarminWayPoint::WriteD109;
    if (Is(choice, "D110")) return &CGarminWayPoint::WriteD110;
    if (Is(choice, "D103")) return &CGarminWayPoint::WriteD103;
    if (Is(choice, "D154")) return &CGarminWayPoint::WriteD154;
    return nullptr;
}

// A route's points are waypoint records, so the route reader is picked by the waypoint data type
// the unit uses inside its routes.
RouteReader RouteReaderFor(const GarminRecordChoice& choice)
{
    if (Is(choice, "D110")) return &CGarminRoute::ReadD110Route;
    if (Is(choice, "D108")) return &CGarminRoute::ReadD108Route;
    if (Is(choice, "D109")) return &CGarminRoute::ReadD109Route;
    if (Is(choice, "D103")) return &CGarminRoute::ReadD103Route;
    if (Is(choice, "D154")) return &CGarminRoute::ReadD154Route;
    return nullptr;
}

// Wraps the two writer shapes in one signature. D108, D109 and D110 routes get D202 headers and
// ignore the number. D103 and D154 routes get D201 headers, which carry the route's index in the
// list, e.g. the third entry is written with number 2.
RouteWriter RouteWriterFor(const GarminRecordChoice& choice)
{
    using Packets = CGarminPacketBaseArray;
    if (Is(choice, "D108"))
        return [](const CGarminRoute& route, Packets& packets, const CGPS& gps, int) { route.WriteD202D108(packets, gps); };
    if (Is(choice, "D109"))
        return [](const CGarminRoute& route, Packets& packets, const CGPS& gps, int) { route.WriteD202D109(packets, gps); };
    if (Is(choice, "D110"))
        return [](const CGarminRoute& route, Packets& packets, const CGPS& gps, int) { route.WriteD202D110(packets, gps); };
    if (Is(choice, "D103"))
        return [](const CGarminRoute& route, Packets& packets, const CGPS& gps, int number) {
            route.WriteD201D103(packets, gps, number);
        };
    if (Is(choice, "D154"))
        return [](const CGarminRoute& route, Packets& packets, const CGPS& gps, int number) {
            route.WriteD201D154(packets, gps, number);
        };
    return nullptr;
}

// Picks the track reader from the chosen track point type; other types give null, so no track can
// be read.
TrackReader TrackReaderFor(const GarminRecordChoice& choice)
{
    if (Is(choice, "D301")) return &CGarminTrack::ReadD301;
    if (Is(choice, "D302")) return &CGarminTrack::ReadD302;
    if (Is(choice, "D300")) return &CGarminTrack::ReadD300;
    return nullptr;
}

// Reads a route or a track from its packets; empty when the unit has no record type for it.
template <typename Object, typename Reader>
tarnwick::GarminGroupReader GroupReaderFor(Reader read)
{
    // A null member pointer gives an empty function, which CloseGroup takes as "the unit has no
    // record type" rather than as a refused record.
    if (!read)
        return nullptr;
    // Each call builds a fresh object from one group's packets. A refusal drops the half-read
    // object and returns null.
    return [read](CGarminPacketBaseArray& packets) -> std::unique_ptr<CGarminObject> {
        auto object = std::make_unique<Object>();
        if (!((*object).*read)(packets))
            return nullptr;
        return object;
    };
}

// The track writer for the type chosen from the export list; null makes SendTracks report an
// unsupported feature.
TrackWriter TrackWriterFor(const GarminRecordChoice& choice)
{
    if (Is(choice, "D301")) return &CGarminTrack::WriteD301;
    if (Is(choice, "D302")) return &CGarminTrack::WriteD302;
    if (Is(choice, "D300")) return &CGarminTrack::WriteD300;
    return nullptr;
}

// The names that CGarminObjectArray::ContainsName finds in the route and
// proximity lists (a route's or waypoint's own name exactly, a route point's
// without regard to case), looked up at once rather than by a walk over every
// route point for each waypoint.
class TakenNames {
public:
    // Collects names from both lists once. Every object's own name goes in the exact set, and only
    // route points go in the folded set.
    TakenNames(const CGarminObjectArray& routes, const CGarminObjectArray& proximity)
    {
        for (const CGarminObjectArray* list : {&routes, &proximity})
            for (int i = 0; i < list->GetSize(); ++i) {
                const CGarminObject& object = list->GetAt(i);
                m_exact.insert(object.m_Name);
                if (const auto* route = dynamic_cast<const CGarminRoute*>(&object))
                    for (int p = 0; p < route->m_WayPoints.GetSize(); ++p)
                        m_folded.insert(tarnwick::FoldUtf8(route->m_WayPoints.GetAt(p).m_Name));
            }
    }
    // Example: with a route point "Camp" in a route, a waypoint "CAMP" is found through the folded
    // set when FoldUtf8 folds both names alike. A proximity waypoint "Camp" would only match
    // "Camp" exactly.
    bool Contains(const std::string& name) const { return m_exact.count(name) || m_folded.count(tarnwick::FoldUtf8(name)); }

private:
    std::unordered_set<std::string> m_exact;
    std::unordered_set<std::string> m_folded;
};

} // namespace

// Looks the tag up in the import protocols read from the unit, so it is meaningful only after a
// connect has filled m_GPS.
bool CBaseGarminCommunicatorDialog::HasImport(const char* tag) const
{
    return CGPS::HasTag(m_GPS.ImportProtocols, tag);
}

bool CBaseGarminCommunicatorDialog::HasExport(const char* tag) const
{
    return CGPS::HasTag(m_GPS.ExportProtocols, tag);
}

// An empty import list is the only case refused here. ReportUnsupportedGPS also halts the link, so
// callers just return.
bool CBaseGarminCommunicatorDialog::IsSupportedUnit()
{
    if (!m_GPS.ImportProtocols.empty())
        return true;
    ReportUnsupportedGPS();
    return false;
}

// Retries without limit: a failed command or an empty reply sends the command again after serving
// events. Only Cancel, seen through m_bCancelled, ends the loop. Records that arrive after a
// cancel are discarded.
std::unique_ptr<CGarminPacketBaseArray> CBaseGarminCommunicatorDialog::RequestRecords(int command)
{
    while (!m_bCancelled) {
        if (SendCommand(command)) {
            std::unique_ptr<CGarminPacketBaseArray> records = ReceiveRecords();
            if (records)
                return m_bCancelled ? nullptr : std::move(records);
        }
        PumpMessages();
    }
    return nullptr;
}

// Logs every packet of the list, not only the one refused, so the whole transfer can be inspected.
void CBaseGarminCommunicatorDialog::LogRefusedRecords(const char* what, const CGarminPacketBaseArray& packets)
{
    DebugLog(std::string("Refused ") + what + " records from GPS (ID: " + std::to_string(m_GPS.ProductId) + ")");
    for (int i = 0; i < packets.GetSize(); ++i) {
        DebugLog("Packet " + std::to_string(packets.GetAt(i).m_Id));
        DebugHexDump(packets.GetAt(i).m_Data);
    }
}

// ---- Receiving ----------------------------------------------------------

void CBaseGarminCommunicatorDialog::ReceiveWaypoints(CGarminObjectArray& out, bool connect,
                                                     const CGarminObjectArray* receivedRoutes)
{
    if (connect)
        Connect();
    // Tests m_bConnected rather than the result of Connect, so a caller passing connect false
    // relies on an earlier connection.
    if (!m_bConnected || !IsSupportedUnit())
        return;
    // Both lists are local. Proximity waypoints go into out only after the ordinary ones, and only
    // when the whole transfer succeeds.
    CGarminObjectArray proximity;
    CGarminObjectArray routes;
    if (HasImport("A400"))
        ReceiveProximityWaypoints(proximity);
    // The routes name the waypoints that belong to them; a caller that has
    // just received them spares the unit a second transfer.
    if (!receivedRoutes)
        ReceiveRoutes(routes, false);

    // Waypoints build up here so that a refused record or a cancel returns with nothing added to
    // out.
    CGarminObjectArray waypoints;
    if (HasImport("A100")) {
        // The reader is chosen before the request, so a unit with no usable type is never asked
        // for its waypoints.
        const WaypointReader read =
            WaypointReaderFor(tarnwick::ChooseGarminRecords(GarminTransfer::ReceiveWaypoints, m_GPS.ImportProtocols));
        if (!read) {
            ReportUnsupportedFeature();
            return;
        }
        const std::unique_ptr<CGarminPacketBaseArray> records = RequestRecords(kCommandTransferWaypoints);
        if (!records)
            return;
        // Uses the caller's routes when given, else the ones just received; the proximity list
        // filters the same way.
        const TakenNames taken(receivedRoutes ? *receivedRoutes : routes, proximity);
        for (int i = 0; i < records->GetSize(); ++i) {
            auto waypoint = std::make_unique<CGarminWayPoint>();
            CGarminPacketBase& packet = records->GetAt(i);
            // Reading starts from the packet's beginning, whatever position it was left at.
            packet.Rewind();
            if (!((*waypoint).*read)(packet)) {
                LogRefusedRecords("waypoint", *records);
                ReportUnsupportedFeature();
                return;
            }
            // A route's points come with the routes; proximity waypoints come on their own.
            if (taken.Contains(waypoint->m_Name))
                continue;
            waypoints.Add(std::move(waypoint));
        }
    }
    // Release(0) hands ownership over in order, so out receives the waypoints in the unit's order,
    // then the proximity ones.
    while (!waypoints.IsEmpty())
        out.Add(waypoints.Release(0));
    while (!proximity.IsEmpty())
        out.Add(proximity.Release(0));
}

// Unlike the other receives, it always calls Connect and uses its result. A unit without A400
// returns silently with out untouched.
void CBaseGarminCommunicatorDialog::ReceiveProximityWaypoints(CGarminObjectArray& out)
{
    if (!Connect() || !IsSupportedUnit() || !HasImport("A400"))
        return;
    const WaypointReader read = WaypointReaderFor(
        tarnwick::ChooseGarminRecords(GarminTransfer::ReceiveProximityWaypoints, m_GPS.ImportProtocols));
    if (!read) {
        ReportUnsupportedFeature();
        return;
    }
    const std::unique_ptr<CGarminPacketBaseArray> records = RequestRecords(kCommandTransferProximityWaypoints);
    if (!records)
        return;
    CGarminObjectArray received;
    for (int i = 0; i < records->GetSize(); ++i) {
        auto waypoint = std::make_unique<CGarminWayPoint>();
        CGarminPacketBase& packet = records->GetAt(i);
        packet.Rewind();
        if (!((*waypoint).*read)(packet)) {
            LogRefusedRecords("proximity waypoint", *records);
            ReportUnsupportedFeature();
            return;
        }
        received.Add(std::move(waypoint));
    }
    // As in ReceiveWaypoints, out grows only after every record has been read.
    while (!received.IsEmpty())
        out.Add(received.Release(0));
}

// Called for each group SplitAtHeaders forms. A true return lets splitting go on and false stops
// it.
bool CBaseGarminCommunicatorDialog::CloseGroup(std::unique_ptr<CGarminPacketBaseArray>& packets,
                                               CGarminObjectArray& out, int minimum, const char* what,
                                               const GroupReader& read)
{
    // Shorter groups are dropped: a route needs a header and two points, a track two packets.
    if (!packets || packets->GetSize() < minimum)
        return true;
    // No reader means no record type, reported without a log. A reader that refuses logs the
    // group's bytes first. Both cases report the unit unsupported, which halts the link.
    std::unique_ptr<CGarminObject> object = read ? read(*packets) : nullptr;
    if (!object) {
        if (read)
            LogRefusedRecords(what, *packets);
        ReportUnsupportedGPS();
        return false;
    }
    out.Add(std::move(object));
    return true;
}

// Each header packet starts a new group and is its first member. Example: H1 P P H2 P P: at H1 the
// still empty first group is closed and dropped by its minimum, at H2 [H1 P P] is closed, and
// closeLast gets [H2 P P].
void CBaseGarminCommunicatorDialog::SplitAtHeaders(const CGarminPacketBaseArray& records, uint32_t headerId,
                                                   const GroupCloser& close, const GroupCloser& closeLast)
{
    std::unique_ptr<CGarminPacketBaseArray> group = NewPacketArray();
    for (int i = 0; i < records.GetSize(); ++i) {
        const CGarminPacketBase& packet = records.GetAt(i);
        if (packet.m_Id == headerId) {
            if (!close(group))
                return;
            group = NewPacketArray();
        }
        // Packets are copied into groups of the link's own kind, because records stays with the
        // caller.
        std::unique_ptr<CGarminPacketBase> copy = NewPacket();
        copy->CopyFrom(packet);
        group->Add(std::move(copy));
    }
    // The last closer's result is not needed: nothing follows it.
    closeLast(group);
}

// Either A200 or A201 lets routes be requested. A null reader is found only once a group long
// enough to read is closed.
void CBaseGarminCommunicatorDialog::ReceiveRoutes(CGarminObjectArray& out, bool connect)
{
    if (connect)
        Connect();
    if (!m_bConnected || !IsSupportedUnit() || (!HasImport("A201") && !HasImport("A200")))
        return;
    const GroupReader read = GroupReaderFor<CGarminRoute>(
        RouteReaderFor(tarnwick::ChooseGarminRecords(GarminTransfer::ReceiveRoutes, m_GPS.ImportProtocols)));
    const std::unique_ptr<CGarminPacketBaseArray> records = RequestRecords(kCommandTransferRoutes);
    if (!records)
        return;
    // The same closer serves the last group too, since routes use one reader throughout.
    const GroupCloser close = [&](std::unique_ptr<CGarminPacketBaseArray>& group) {
        return CloseGroup(group, out, 3, "route", read);
    };
    SplitAtHeaders(*records, kPidRouteHeader, close, close);
}

// The records are requested before the readers are chosen, so a unit without a usable track type
// still transfers and is then reported at the first group.
void CBaseGarminCommunicatorDialog::ReceiveTracks(CGarminObjectArray& out, bool connect)
{
    if (connect)
        Connect();
    if (!m_bConnected || !IsSupportedUnit() || (!HasImport("A301") && !HasImport("A300")))
        return;
    const std::unique_ptr<CGarminPacketBaseArray> records = RequestRecords(kCommandTransferTracks);
    if (!records)
        return;
    // Two readers, because the group after the last header is chosen as its own transfer
    // (ReceiveLastTrack) and may be another record type.
    const GroupReader read = GroupReaderFor<CGarminTrack>(
        TrackReaderFor(tarnwick::ChooseGarminRecords(GarminTransfer::ReceiveTracks, m_GPS.ImportProtocols)));
    // What came after the last header, or everything when no header came (A300 sends none).
    const GroupReader readLast = GroupReaderFor<CGarminTrack>(
        TrackReaderFor(tarnwick::ChooseGarminRecords(GarminTransfer::ReceiveLastTrack, m_GPS.ImportProtocols)));
    SplitAtHeaders(
        *records, kPidTrackHeader,
        [&](std::unique_ptr<CGarminPacketBaseArray>& group) { return CloseGroup(group, out, 2, "track", read); },
        [&](std::unique_ptr<CGarminPacketBaseArray>& group) { return CloseGroup(group, out, 2, "track", readLast); });
}

// ---- Sending -------------------------------------------------------------

bool CBaseGarminCommunicatorDialog::SendWaypoints(CGarminObjectArray& list)
{
    // Connect failure gives false, the same value as "no collisions".
    if (!Connect())
        return false;
    return SendWaypointList(list, GarminTransfer::SendWaypoints, kPidWaypoint, kCommandTransferWaypoints);
}

// A unit that does not export A400 gets the list as ordinary waypoints, proximity data and all.
bool CBaseGarminCommunicatorDialog::SendProximityWaypoints(CGarminObjectArray& list)
{
    if (!Connect())
        return false;
    if (!HasExport("A400"))
        return SendWaypoints(list);
    return SendWaypointList(list, GarminTransfer::SendProximityWaypoints, kPidProximityWaypoint,
                            kCommandTransferProximityWaypoints);
}

// Shared by both waypoint uploads; the caller has already connected.
bool CBaseGarminCommunicatorDialog::SendWaypointList(CGarminObjectArray& list, GarminTransfer transfer, uint32_t id,
                                                     int command)
{
    if (!IsSupportedUnit())
        return false;
    // A limit below 1 is treated as unknown, so no collision is reported. The check runs before
    // sending, but it only reaches the caller when the send succeeds.
    const bool collide = m_GPS.MaxPointName >= 1 && list.HasDuplicateShortNames(m_GPS.MaxPointName);
    const WaypointWriter write = WaypointWriterFor(tarnwick::ChooseGarminRecords(transfer, m_GPS.ExportProtocols));
    if (!write) {
        ReportUnsupportedFeature();
        return false;
    }
    std::unique_ptr<CGarminPacketBaseArray> packets = NewPacketArray();
    for (int i = 0; i < list.GetSize(); ++i) {
        // Entries that are not waypoints are skipped without notice.
        const auto* waypoint = dynamic_cast<const CGarminWayPoint*>(&list.GetAt(i));
        if (!waypoint)
            continue;
        std::unique_ptr<CGarminPacketBase> packet = NewPacket();
        (waypoint->*write)(*packet, m_GPS);
        // Set after the writer runs, so the packet id always matches the transfer, whatever the
        // writer put there.
        packet->m_Id = id;
        packets->Add(std::move(packet));
    }
    // The whole list goes in one SendRecords call.
    return SendRecords(command, packets.get()) && collide;
}

// Routes go one SendRecords call each, reusing one packet array emptied before every route. The
// number passed to the writer is the index in the list, skipped entries included.
bool CBaseGarminCommunicatorDialog::SendRoutes(CGarminObjectArray& list)
{
    if (!Connect() || !IsSupportedUnit())
        return false;
    const bool collide = m_GPS.MaxRouteName >= 1 && list.HasDuplicateShortNames(m_GPS.MaxRouteName);
    const RouteWriter write =
        RouteWriterFor(tarnwick::ChooseGarminRecords(GarminTransfer::SendRoutes, m_GPS.ExportProtocols));
    if (!write) {
        ReportUnsupportedFeature();
        return false;
    }
    std::unique_ptr<CGarminPacketBaseArray> packets = NewPacketArray();
    // Cancel is checked between routes. A cancelled upload returns false even when names collide.
    for (int i = 0; i < list.GetSize() && !m_bCancelled; ++i) {
        const auto* route = dynamic_cast<const CGarminRoute*>(&list.GetAt(i));
        if (!route)
            continue;
        packets->RemoveAll();
        write(*route, *packets, m_GPS, i);
        if (!SendRecords(kCommandTransferRoutes, packets.get()))
            return false;
    }
    return !m_bCancelled && collide;
}

bool CBaseGarminCommunicatorDialog::SendTracks(CGarminObjectArray& list)
{
    if (!Connect() || !IsSupportedUnit())
        return false;
    const bool collide = m_GPS.MaxTrackName >= 1 && list.HasDuplicateShortNames(m_GPS.MaxTrackName);
    // Only a warning: every track is still sent. A MaxTracks below 1 means no limit is checked.
    if (m_GPS.MaxTracks >= 1 && list.GetSize() > m_GPS.MaxTracks)
        tarnwick::ShowMessageBox("Sending more tracks than this GPS supports", "Warning",
                                 tarnwick::MessageButtons::Ok, tarnwick::MessageIcon::Warning);
    const TrackWriter write =
        TrackWriterFor(tarnwick::ChooseGarminRecords(GarminTransfer::SendTracks, m_GPS.ExportProtocols));
    if (!write) {
        ReportUnsupportedFeature();
        return false;
    }
    std::unique_ptr<CGarminPacketBaseArray> packets = NewPacketArray();
    for (int i = 0; i < list.GetSize() && !m_bCancelled; ++i) {
        const auto* track = dynamic_cast<const CGarminTrack*>(&list.GetAt(i));
        if (!track)
            continue;
        packets->RemoveAll();
        (track->*write)(*packets, m_GPS);
        // Some units need a rest between tracks; the pause is the unit's own figure.
        if (m_GPS.PauseBetweenTracks >= 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_GPS.PauseBetweenTracks));
        // The first failed track ends the upload, and tracks already sent stay on the unit.
        if (!SendRecords(kCommandTransferTracks, packets.get()))
            return false;
    }
    return !m_bCancelled && collide;
}

// ---- Position data --------------------------------------------------------

void CBaseGarminCommunicatorDialog::DecodePvtPacket(CGarminPacketBase& packet, void* context,
                                                    LivePositionCallback callback)
{
    // The fix's time is worked out against the computer's UTC clock, which tests can replace
    // through SetUtcClock. A packet that does not read as D800 is skipped.
    tarnwick::PvtFix fix;
    if (!tarnwick::ReadD800(packet, UtcNow(), fix))
        return;
    // The heading is kept in m_Heading even when no callback is given.
    m_Heading = fix.heading;
    if (callback)
        callback(context, fix.point, fix.speed, m_Heading);
}

// m_bPvtStarted is raised before the start command, so it stays set even when SendCommand fails.
void CBaseGarminCommunicatorDialog::ReceivePvtPositions(void* context, LivePositionCallback callback)
{
    if (!Connect() || !IsSupportedUnit())
        return;
    m_bPvtStarted = true;
    if (!SendCommand(kCommandStartPositionData))
        return;
    while (!m_bCancelled) {
        // Each wait lasts at most 500 ms, so Cancel is seen within about that time. Packets of any
        // other id are dropped.
        std::unique_ptr<CGarminPacketBase> packet = ReceivePacket(500, false);
        if (packet && packet->m_Id == kPidPositionVelocityTime)
            DecodePvtPacket(*packet, context, callback);
        packet.reset();
        PumpMessages();
    }
}
