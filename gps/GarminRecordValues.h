// The value rules that several Garmin records share: name limits, colours,
// proximities, times and altitudes carried as floats.
#pragma once

#include <cstdint>
#include <optional>

namespace tarnwick::garmin {

// The longest variable-length name any unit takes; records then always fit a serial packet.
constexpr int kLongestName = 50;
constexpr int kCommentLength = 50;
// Float altitudes at or above this are the records' "unknown".
constexpr float kUnknownFloat = 1.0e25f;
// Time of a record time of 0: 31 December 1989 00:00:00 as an OLE date.
constexpr double kTimeEpoch = 32873.0;

// A unit's limit for a name: the limit itself within 1..50, else 50.
int NameLimit(int unitLimit);
// A colour byte's index: values above 16 are 0.
int ColourIndex(int value);
// A proximity in metres: below 1e24 rounded half up, else 0; results outside
// 0..99999, and values not finite, are 0.
int ProximityFromFloat(float metres);
// Seconds since the epoch as an OLE date; 0 (no time) unless at least 1 as a signed number.
double OleDateFromTime(uint32_t seconds);
// The value truncated toward zero; none when not finite or beyond the int range.
std::optional<int> Truncated(double value);
// The value rounded half away from zero; none when not finite or beyond the int range.
std::optional<int> Rounded(double value);

} // namespace tarnwick::garmin
