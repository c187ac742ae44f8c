// Which of Garmin's records a transfer uses with a unit: the first pair of an
// application protocol and a data type, in the program's order of
// preference, that the unit's tag list holds.
#pragma once

#include "foundation/StringXVector.h"

namespace tarnwick {

enum class GarminTransfer {
    ReceiveWaypoints,
    SendWaypoints,
    ReceiveProximityWaypoints,
    SendProximityWaypoints,
    ReceiveRoutes,
    SendRoutes,
    ReceiveTracks,
    SendTracks,
    // The packets after the last track header, or all of them when none came.
    ReceiveLastTrack,
};

struct GarminRecordChoice {
    const char* protocol = nullptr; // "A100", or null when the unit has no pair
    const char* dataType = nullptr; // "D108"
    explicit operator bool() const { return dataType != nullptr; }
};

// The pair for the transfer from the tag list (ImportProtocols for receiving,
// ExportProtocols for sending); tags are compared without regard to case.
GarminRecordChoice ChooseGarminRecords(GarminTransfer transfer, const CStringXVector& tags);

} // namespace tarnwick
