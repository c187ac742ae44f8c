// The times of Quillon Pro export files ("sTimestamp"): the day-first numeric
// dates of New Zealand and ISO 8601 texts, taken as written.
#pragma once

#include <string_view>

namespace tarnwick {

// "31/12/2009 13:45:10": day, month and year (two digits are 1930..2029)
// split by "/", "-" or ".", then optionally hours and minutes with optional
// seconds and fraction; or "2009-12-31T13:45:10" with an optional fraction.
// A zone at the end of an ISO text is passed over: the clock time stays as
// written. False, with the date unchanged, for any other text or a date or
// time that does not exist.
bool ParseTimestampText(std::string_view text, double& oleDate);

} // namespace tarnwick
