// Which records a transfer uses with a unit: the first pair of protocol and
// data type present in the unit's tags, in the program's order.
#include "gps/GarminRecordChoice.h"

#include <gtest/gtest.h>
#include <string>

namespace garmin_record_choice_test {

using tarnwick::ChooseGarminRecords;
using tarnwick::GarminTransfer;

// Each case gives the unit's tags and the pair that should be chosen for one transfer. A null pair
// means no choice is expected.
TEST(GarminRecordChoice, FirstPresentPairWins)
{
    struct Case {
        const char* name;
        GarminTransfer transfer;
        CStringXVector tags;
        // Both protocol and dataType are null together.
        const char* protocol; // null: no pair
        const char* dataType;
    };
    // Cases to note: tags match in any case, and a type counts only alongside its protocol. The
    // proximity waypoints accept D108 to D110 only. Routes prefer D110 when received but D108 when
    // sent, and the last track prefers A300 over A301.
    const Case cases[] = {
        {"D108 before D103", GarminTransfer::ReceiveWaypoints, {"A100", "D103", "D108"}, "A100", "D108"},
        {"tags in any case", GarminTransfer::SendWaypoints, {"a100", "d110"}, "A100", "D110"},
        {"D154 last", GarminTransfer::ReceiveWaypoints, {"A100", "D154", "D103"}, "A100", "D103"},
        {"a type without its protocol", GarminTransfer::ReceiveWaypoints, {"D108"}, nullptr, nullptr},
        {"a protocol without a type", GarminTransfer::ReceiveWaypoints, {"A100", "D300"}, nullptr, nullptr},
        {"proximity takes D108 to D110 only", GarminTransfer::ReceiveProximityWaypoints, {"A400", "D103", "D109"},
         "A400", "D109"},
        {"proximity without D108 to D110", GarminTransfer::SendProximityWaypoints, {"A400", "D103"}, nullptr, nullptr},
        {"routes received prefer D110", GarminTransfer::ReceiveRoutes, {"A201", "D108", "D110"}, "A201", "D110"},
        {"routes sent prefer D108", GarminTransfer::SendRoutes, {"A201", "D108", "D110"}, "A201", "D108"},
        {"A201 without types falls to A200", GarminTransfer::ReceiveRoutes, {"A201", "A200", "D103"}, "A200", "D103"},
        {"A200 with D154", GarminTransfer::SendRoutes, {"A200", "D154"}, "A200", "D154"},
        {"A201 before A200", GarminTransfer::SendRoutes, {"A200", "D103", "A201", "D109"}, "A201", "D109"},
        {"tracks: D301 before D302", GarminTransfer::ReceiveTracks, {"A301", "D302", "D301"}, "A301", "D301"},
        {"tracks: A301 before A300", GarminTransfer::SendTracks, {"A300", "D300", "A301", "D302"}, "A301", "D302"},
        {"tracks: A300 alone", GarminTransfer::ReceiveTracks, {"A300", "D300"}, "A300", "D300"},
        {"the last track: A300 before A301 with D302", GarminTransfer::ReceiveLastTrack,
         {"A301", "D302", "A300", "D300"}, "A300", "D300"},
        {"the last track: D302 when nothing else", GarminTransfer::ReceiveLastTrack, {"A301", "D302"}, "A301", "D302"},
        {"no tags", GarminTransfer::ReceiveTracks, {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const tarnwick::GarminRecordChoice choice = ChooseGarminRecords(c.transfer, c.tags);
        // The choice converts to false exactly when no pair is expected, so the test checks
        // presence first.
        EXPECT_EQ(static_cast<bool>(choice), c.dataType != nullptr) << c.name;
        // Strings are compared only when both the case and the choice have a pair. A mismatch in
        // presence is already reported above, and no null pointer reaches EXPECT_STREQ.
        if (c.dataType && choice) {
            EXPECT_STREQ(choice.protocol, c.protocol) << c.name;
            EXPECT_STREQ(choice.dataType, c.dataType) << c.name;
        }
    }
}

} // namespace garmin_record_choice_test
