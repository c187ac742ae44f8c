/*
 * Walks fixed lists of protocol and data type pairs in preference order and returns the first pair
 * whose two tags are both in the unit's list. Each transfer kind has its own list. Sending and
 * receiving share one for waypoints, proximity waypoints and tracks; routes and the last track use
 * their own orders. An empty choice comes back when no pair fits.
 */
#include "gps/GarminRecordChoice.h"

#include <initializer_list>

namespace tarnwick {

namespace {

struct Pair {
    const char* protocol;
    const char* dataType;
};

GarminRecordChoice FirstPresent(std::initializer_list<Pair> pairs, const CStringXVector& tags)
{
    for (const Pair& pair : pairs) {
        // Both tags must be present; a unit listing A100 and only D154 gets A100 with D154 for
        // waypoints once the four preferred pairs fail.
        if (tags.Find(pair.protocol) >= 0 && tags.Find(pair.dataType) >= 0)
            return GarminRecordChoice{pair.protocol, pair.dataType};
    }
    return {};
}

} // namespace

GarminRecordChoice ChooseGarminRecords(GarminTransfer transfer, const CStringXVector& tags)
{
    switch (transfer) {
    case GarminTransfer::ReceiveWaypoints:
    case GarminTransfer::SendWaypoints:
        return FirstPresent({{"A100", "D108"}, {"A100", "D109"}, {"A100", "D110"}, {"A100", "D103"}, {"A100", "D154"}},
                            tags);
    case GarminTransfer::ReceiveProximityWaypoints:
    case GarminTransfer::SendProximityWaypoints:
        return FirstPresent({{"A400", "D108"}, {"A400", "D109"}, {"A400", "D110"}}, tags);
    case GarminTransfer::ReceiveRoutes:
        return FirstPresent({{"A201", "D110"}, {"A201", "D108"}, {"A201", "D109"}, {"A200", "D103"}, {"A200", "D154"}},
                            tags);
    case GarminTransfer::SendRoutes:
        return FirstPresent({{"A201", "D108"}, {"A201", "D109"}, {"A201", "D110"}, {"A200", "D103"}, {"A200", "D154"}},
                            tags);
    case GarminTransfer::ReceiveTracks:
    case GarminTransfer::SendTracks:
        return FirstPresent({{"A301", "D301"}, {"A301", "D302"}, {"A300", "D300"}}, tags);
    case GarminTransfer::ReceiveLastTrack:
        // D300 comes before D302 here, unlike the list for whole track transfers.
        return FirstPresent({{"A301", "D301"}, {"A300", "D300"}, {"A301", "D302"}}, tags);
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace tarnwick
