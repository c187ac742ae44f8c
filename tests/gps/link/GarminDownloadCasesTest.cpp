// Every download of a track from a Garmin unit on a serial line that meets
// up to two faults on the line, run through the program's own serial link
// (its packet receiver and sending judge, as a download uses them) over a
// simulated line and clock: no threads and no sleeping, so that each case
// runs in microseconds and the same way every time. Each kind of fault at
// each of the unit's packets, alone and with every other; on every walk of
// up to seven points, each point standing where the last stood or not; at 9,600
// and 115,200 baud; over the unit's wait for an ACK and the program's delay
// in answering, sampled where the outcome can change. No point may be lost,
// and a point may be kept twice only where the README lists it: two faults
// that each bring a record the unit sent on its own after its wait (an ACK
// lost, a first sending lost, an ACK crossing a copy) put records in doubt
// that the unit's count cannot settle.
#include "gps/GarminLinkWindow.h"
#include "gps/GarminPacketBaseArray.h"
#include "gps/GarminSerialLink.h"

#include "support/GarminSimUnits.h"
#include "support/SimulatedGarminLine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace garmin_download_cases_test {

using namespace tarnwick::test;
using namespace std::chrono_literals;

namespace {

// The places a walk passed, in order, by number: points of one number are
// one place (the unit stood still), so that their records are alike.
using Walk = std::vector<int>;

// The command that asks a unit for its tracks.
constexpr int kTransferTracks = 6;

// A saved track (no times) of the walk: one place per number.
SimTrack TrackOf(const Walk& walk)
{
    constexpr uint32_t kNoTime = 0xFFFFFFFF;
    SimTrack track{"WALK", 2, {}};
    for (int place : walk)
        track.points.push_back({Semicircles(-41.2800 - place * 0.001), Semicircles(174.7700 + place * 0.0007), kNoTime,
                                10.0f * static_cast<float>(place)});
    return track;
}

// A fault of the line's at one of the unit's packets.
struct FaultKind {
    const char* name;
    std::vector<GarminSimFault> faults;
    // The unit sends its packet again on its own, after its wait: such a
    // fault puts a record in doubt (README).
    bool sentAgainAfterWait;
};

const FaultKind kFaultKinds[] = {
    {"damaged", {GarminSimFault::BadChecksum}, false},
    // As when the host's ACKs came after each of the unit's waits.
    {"damaged, then its copies", {GarminSimFault::BadChecksum, GarminSimFault::Resend}, false},
    {"its copy damaged", {GarminSimFault::CopyDamaged}, false},
    {"its ACK lost", {GarminSimFault::AckLost}, true},
    {"its first sending lost", {GarminSimFault::SendingLost}, true},
    {"its ACK crossing its copy", {GarminSimFault::AckCrossed}, true},
};
constexpr int kKinds = static_cast<int>(std::size(kFaultKinds));

// A kind of fault at one of the unit's packets in the download, counted
// from 1: the records' start, the track's header, the points, the
// transfer's end.
struct FaultAt {
    int kind;
    int packet;
};

// The line's speed, the unit's wait for an ACK, and how late the program
// wakes from each of its waits (what a busy machine does to it), within the
// range the README gives: the unit waits three quarters of a second or
// more, and the program's answers reach it within that wait. Sweeps of
// every pair of faults on five of the walks, the wait from 750 ms to 3.2 s
// in steps of a millisecond at delays from none to 150 ms, and the delay
// from none to 150 ms in steps of a quarter of a millisecond at waits from
// 750 ms to 3 s, found the outcome to change only at the shortest wait,
// where the unit's wait outlasts the program's second and a half before it
// asks a silent unit to send again (so that the request comes first), and
// where the unit's own sending crosses that request on the line: waits of
// about 1.51 s plus six times the delay, and a quarter of a second more
// where the program held an ACK back before the silence, each as wide as the
// request takes on the line (8 ms at 9,600 baud, under one at 115,200); and
// never along the delay otherwise. Every walk takes the ends of the range
// on either side of the silence, and at 9,600 baud the longest wait with
// the latest program, where a long record after a copy in doubt comes late
// enough to be in doubt too (README); the longer walks also the crossings,
// at 9,600 baud on their edges and within them, at 115,200 at their start.
using Timing = SimulatedGarminLine::Timing;

Timing At(int baud, int ackWaitMs, int hostDelayUs)
{
    return {baud, ackWaitMs * 1000LL, hostDelayUs};
}

const std::vector<Timing> kRangeEnds = {
    At(9600, 1000, 0),   At(9600, 750, 150000),   At(9600, 3000, 0),   At(9600, 3000, 150000),
    At(115200, 1000, 0), At(115200, 750, 150000), At(115200, 3000, 0),
};
const std::vector<Timing> kCrossings = {
    At(9600, 1509, 0),   At(9600, 1510, 0),       At(9600, 1511, 0),   At(9600, 1519, 0),
    At(9600, 1690, 30000), At(9600, 1755, 0),     At(9600, 1760, 0),   At(9600, 1769, 0),
    At(115200, 1510, 0), At(115200, 1690, 30000), At(115200, 1755, 0), At(115200, 1760, 0),
};
const int kBauds[] = {9600, 115200};

std::string PacketName(int packet, const Walk& walk)
{
    const int points = static_cast<int>(walk.size());
    if (packet == 1)
        return "the records' start";
    if (packet == 2)
        return "the track's header";
    if (packet <= points + 2)
        return "point " + std::to_string(packet - 2);
    return "the transfer's end";
}

std::string WalkText(const Walk& walk)
{
    std::string text;
    for (int place : walk)
        text += (text.empty() ? "" : " ") + std::to_string(place);
    return text;
}

// The records stored, as numbers: 0 for the header, a point by its place,
// -1 for anything else.
std::vector<int> Stored(const CGarminPacketBaseArray& records, const std::vector<GarminSimPacket>& sent, const Walk& walk)
{
    std::vector<int> stored;
    for (int i = 0; i < records.GetSize(); ++i) {
        const CGarminPacketBase& record = records.GetAt(i);
        const std::string data(reinterpret_cast<const char*>(record.m_Data.GetData()),
                               static_cast<size_t>(record.m_Data.GetSize()));
        int number = -1;
        for (size_t k = 0; k < sent.size(); ++k) {
            if (sent[k].id == record.m_Id && sent[k].data == data)
                number = k == 0 ? 0 : walk[k - 1];
        }
        stored.push_back(number);
    }
    return stored;
}

// Runs of alike records: a number and how often it comes in a row.
std::vector<std::pair<int, int>> Runs(const std::vector<int>& numbers)
{
    std::vector<std::pair<int, int>> runs;
    for (int number : numbers) {
        if (!runs.empty() && runs.back().first == number)
            ++runs.back().second;
        else
            runs.emplace_back(number, 1);
    }
    return runs;
}

enum class Outcome { Exact, OneKeptTwice, Wrong };

Outcome OutcomeOf(const std::vector<int>& stored, const std::vector<int>& held)
{
    if (stored == held)
        return Outcome::Exact;
    const auto storedRuns = Runs(stored), heldRuns = Runs(held);
    if (storedRuns.size() != heldRuns.size() || stored.size() != held.size() + 1)
        return Outcome::Wrong;
    for (size_t i = 0; i < heldRuns.size(); ++i) {
        if (storedRuns[i].first != heldRuns[i].first || storedRuns[i].second < heldRuns[i].second)
            return Outcome::Wrong;
    }
    return Outcome::OneKeptTwice;
}

// Nobody at the window: a user who waits a minute for a download and then
// presses Cancel.
class PatientUser : public tarnwick::GarminLinkWindow {
public:
    explicit PatientUser(const SimulatedGarminLine& line) : m_line(line), m_cancelAt(line.Now() + 60s) {}
    bool IsCancelled() const override { return m_line.Now() >= m_cancelAt; }
    void CountSent() override {}
    void CountReceived() override {}
    void SetResponding(bool) override {}
    void ShowStatus() override {}
    void Serve() override {}
    void DeviceVanished() override {}
    void Halt() override {}

private:
    const SimulatedGarminLine& m_line;
    tarnwick::SerialLine::Clock::time_point m_cancelAt;
};

// What went on the line, a write a line: when it left and arrived (ms), whose,
// and its frames.
std::string LineTrace(const SimulatedGarminLine& line, const std::vector<GarminSimPacket>& sent, const Walk& walk)
{
    std::string trace;
    for (const SimulatedGarminLine::Sending& sending : line.Sendings()) {
        char times[64];
        std::snprintf(times, sizeof times, "%10.3f %10.3f ", sending.leftUs / 1000.0, sending.arrivedUs / 1000.0);
        trace += times + std::string(sending.fromUnit ? "unit:" : "host:");
        std::string bytes = sending.bytes;
        GarminSimPacket packet;
        uint8_t id = 0;
        for (GarminSimLink::Frame frame; (frame = GarminSimLink::TakeFrame(bytes, packet, id)) != GarminSimLink::Frame::None;) {
            trace += frame == GarminSimLink::Frame::Damaged ? " damaged" : "";
            if (frame == GarminSimLink::Frame::Damaged || id == 6 || id == 21 || id == 10 || id == 12 || id == 27) {
                trace += " " + std::to_string(id);
                if (frame == GarminSimLink::Frame::Good && (id == 6 || id == 21))
                    trace += "(" + std::to_string(static_cast<uint8_t>(packet.data.empty() ? 0 : packet.data[0])) + ")";
                continue;
            }
            const auto at = std::find(sent.begin(), sent.end(), packet);
            if (at == sent.end())
                trace += " " + std::to_string(id) + "?";
            else if (at == sent.begin())
                trace += " header";
            else
                trace += " place " + std::to_string(walk[static_cast<size_t>(at - sent.begin()) - 1]);
        }
        trace += "\n";
    }
    return trace;
}

std::vector<Walk> EveryWalkUpTo(int points)
{
    std::vector<Walk> walks;
    for (int count = 1; count <= points; ++count) {
        // Each bit: the point stands where the one before it stood.
        for (unsigned still = 0; still < 1u << (count - 1); ++still) {
            Walk walk{1};
            for (int i = 1; i < count; ++i)
                walk.push_back((still >> (i - 1) & 1u) ? walk.back() : walk.back() + 1);
            walks.push_back(walk);
        }
    }
    return walks;
}

std::set<std::pair<GarminSimFault, int>> SimFaults(const std::vector<FaultAt>& set)
{
    std::set<std::pair<GarminSimFault, int>> faults;
    for (const FaultAt& fault : set) {
        for (GarminSimFault simFault : kFaultKinds[fault.kind].faults)
            faults.emplace(simFault, fault.packet);
    }
    return faults;
}

// Every set of up to two faults at the walk's download, each once: no
// fault, each alone, each pair (two at one packet too).
std::vector<std::vector<FaultAt>> FaultSets(const Walk& walk)
{
    const int packets = static_cast<int>(walk.size()) + 3;
    std::vector<FaultAt> single;
    for (int packet = 1; packet <= packets; ++packet) {
        for (int kind = 0; kind < kKinds; ++kind)
            single.push_back({kind, packet});
    }
    std::vector<std::vector<FaultAt>> sets{{}};
    for (const FaultAt& fault : single)
        sets.push_back({fault});
    // A pair is left out where it is one fault already: a damaged packet
    // with its copies holds the damaged one.
    std::set<std::set<std::pair<GarminSimFault, int>>> seen;
    for (const std::vector<FaultAt>& set : sets)
        seen.insert(SimFaults(set));
    for (size_t a = 0; a < single.size(); ++a) {
        for (size_t b = a + 1; b < single.size(); ++b) {
            std::vector<FaultAt> set{single[a], single[b]};
            if (seen.insert(SimFaults(set)).second)
                sets.push_back(set);
        }
    }
    return sets;
}

// Where the README lets a point be kept twice: two faults at different
// packets, each one after which the unit sends its packet on its own.
bool MayKeepAPointTwice(const std::vector<FaultAt>& faults)
{
    return faults.size() == 2 && faults[0].packet != faults[1].packet &&
           std::all_of(faults.begin(), faults.end(),
                       [](const FaultAt& fault) { return kFaultKinds[fault.kind].sentAgainAfterWait; });
}

// The unit, given its track's packets and the faults, asked for its tracks
// by the program's link over the line: what the link returns.
std::unique_ptr<CGarminPacketBaseArray> Download(SimulatedGarminLine& line, const std::vector<GarminSimPacket>& track,
                                                 const std::vector<FaultAt>& faults)
{
    line.App().SetRecords(kTransferTracks, track);
    for (const FaultAt& fault : faults) {
        for (GarminSimFault simFault : kFaultKinds[fault.kind].faults)
            line.App().AddFault({simFault, false, fault.packet});
    }
    PatientUser user(line);
    tarnwick::GarminSerialLink link(line, user);
    if (!link.SendCommand(kTransferTracks))
        return nullptr;
    return link.ReceiveRecords();
}

// The walk's records: its header (0), then its points by place.
std::vector<int> Held(const Walk& walk)
{
    std::vector<int> held{0};
    held.insert(held.end(), walk.begin(), walk.end());
    return held;
}

// A walk and the timings it is downloaded at.
struct WalkTimings {
    Walk walk;
    const std::vector<Timing>* timings;
};

void PrintTo(const WalkTimings& walkTimings, std::ostream* out)
{
    *out << WalkText(walkTimings.walk);
}

std::vector<WalkTimings> WalksAt(const std::vector<Walk>& walks, const std::vector<Timing>& timings)
{
    std::vector<WalkTimings> cases;
    for (const Walk& walk : walks)
        cases.push_back({walk, &timings});
    return cases;
}

// Longer walks, taken also where the unit's sending crosses the program's
// request on the line.
const std::vector<Walk> kCrossingWalks = {{1, 1, 2, 2, 3, 3}, {1, 2, 3, 3, 4, 5, 5}, {1, 2, 2, 2, 2, 2, 3}};

class GarminDownloadCases : public ::testing::TestWithParam<WalkTimings> {};

std::string WalkName(const ::testing::TestParamInfo<WalkTimings>& info)
{
    std::string name = "walk";
    for (int place : info.param.walk)
        name += "_" + std::to_string(place);
    return name;
}

} // namespace

TEST_P(GarminDownloadCases, LoseNoPointAndKeepOneTwiceOnlyWhereTheCountCannotTell)
{
    const Walk& walk = GetParam().walk;
    const SimUnit unit = FindSimUnit("D108");
    const std::vector<GarminSimPacket> sent = TrackPackets(unit, {TrackOf(walk)});
    const std::vector<int> held = Held(walk);
    int downloads = 0, failures = 0;
    std::string firstTrace;
    for (const std::vector<FaultAt>& faults : FaultSets(walk)) {
        for (const Timing& timing : *GetParam().timings) {
            SimulatedGarminLine line(unit.profile, timing);
            const std::unique_ptr<CGarminPacketBaseArray> records = Download(line, sent, faults);
            ++downloads;
            const std::vector<int> stored = records ? Stored(*records, sent, walk) : std::vector<int>{};
            const Outcome outcome = OutcomeOf(stored, held);
            if (outcome == Outcome::Exact || (outcome == Outcome::OneKeptTwice && MayKeepAPointTwice(faults)))
                continue;
            if (++failures > 10)
                continue;
            std::string what;
            for (const FaultAt& fault : faults)
                what += "; " + PacketName(fault.packet, walk) + ": " + kFaultKinds[fault.kind].name;
            ADD_FAILURE() << "walk " << WalkText(walk) << what << "; " << timing.baud << " baud, the unit waiting "
                          << timing.ackWaitUs / 1000 << " ms, the program " << timing.hostDelayUs
                          << " us late: stored " << (records ? WalkText(stored) : "nothing") << " (0: the header)";
            if (firstTrace.empty()) {
                SimulatedGarminLine again(unit.profile, timing);
                again.KeepSendings();
                Download(again, sent, faults);
                firstTrace = LineTrace(again, sent, walk);
            }
        }
    }
    if (!firstTrace.empty())
        ADD_FAILURE() << failures << " of " << downloads << " downloads wrong; the first on the line:\n" << firstTrace;
    RecordProperty("downloads", downloads);
}

INSTANTIATE_TEST_SUITE_P(RangeEnds, GarminDownloadCases, ::testing::ValuesIn(WalksAt(EveryWalkUpTo(7), kRangeEnds)),
                         WalkName);
INSTANTIATE_TEST_SUITE_P(Crossings, GarminDownloadCases, ::testing::ValuesIn(WalksAt(kCrossingWalks, kCrossings)),
                         WalkName);

// A walk that stood still at three places, its second and third points
// damaged on the line and each sent with its copies at once (the unit's
// packets 6 and 7 of a session that began with its product data and
// capabilities), with the program late by nothing to 150 ms in steps of a
// tenth of a millisecond: the walk stored as it was, every time.
TEST(GarminDownloadCase, TwoDamagedPointsInARowWithTheirCopiesStoreTheWalkAtEveryDelay)
{
    const Walk walk{1, 1, 2, 2, 3, 3};
    const SimUnit unit = FindSimUnit("D108");
    const std::vector<GarminSimPacket> sent = TrackPackets(unit, {TrackOf(walk)});
    constexpr int kDamagedWithCopies = 1;
    const std::vector<FaultAt> faults{{kDamagedWithCopies, 4}, {kDamagedWithCopies, 5}};
    for (int baud : kBauds) {
        for (int delayUs = 0; delayUs <= 150000; delayUs += 100) {
            SimulatedGarminLine line(unit.profile, At(baud, 1000, delayUs));
            line.KeepSendings();
            const std::unique_ptr<CGarminPacketBaseArray> records = Download(line, sent, faults);
            ASSERT_TRUE(records) << baud << " baud, " << delayUs << " us late";
            ASSERT_EQ(Stored(*records, sent, walk), Held(walk))
                << baud << " baud, " << delayUs << " us late; on the line:\n"
                << LineTrace(line, sent, walk);
        }
    }
}

} // namespace garmin_download_cases_test
