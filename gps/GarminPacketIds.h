// Application-level packet ids and command numbers of the Garmin protocols
// (both links unless said otherwise).
#pragma once

#include <cstdint>

namespace tarnwick::garmin {

constexpr uint32_t kPidAcknowledge = 6;     // serial link only
constexpr uint32_t kPidCommand = 10;        // uint16 command number
constexpr uint32_t kPidTransferComplete = 12;
constexpr uint32_t kPidProximityWaypoint = 19;
constexpr uint32_t kPidNegativeAcknowledge = 21; // serial link only
constexpr uint32_t kPidRecords = 27;        // uint16 number of records that follow
constexpr uint32_t kPidRouteHeader = 29;
constexpr uint32_t kPidRouteWaypoint = 30;
constexpr uint32_t kPidTrackPoint = 34;
constexpr uint32_t kPidWaypoint = 35;
constexpr uint32_t kPidPositionVelocityTime = 51;
constexpr uint32_t kPidRouteLink = 98;
constexpr uint32_t kPidTrackHeader = 99;
constexpr uint32_t kPidProductRequest = 254;
constexpr uint32_t kPidProductData = 255;

constexpr uint16_t kCommandTransferProximityWaypoints = 3;
constexpr uint16_t kCommandTransferRoutes = 4;
constexpr uint16_t kCommandTransferTracks = 6;
constexpr uint16_t kCommandTransferWaypoints = 7;
constexpr uint16_t kCommandStartPositionData = 49;
constexpr uint16_t kCommandStopPositionData = 50;

} // namespace tarnwick::garmin
