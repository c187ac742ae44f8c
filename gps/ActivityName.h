// The names the activity readers (TCX, FIT) give the tracks they read: the
// local time of the first point.
#pragma once

#include "foundation/StringX.h"

class CQuillonOptions;
class CUserFeature;

namespace tarnwick {

// "31/12/24 13:05:09": the UTC OLE date in local time; empty for no time (0).
CStringX ActivityName(double utcTime);
// The feature's name from the time, and its short name made from that name
// with the options' point-name limit and character set.
void NameActivity(CUserFeature& feature, double utcTime, const CQuillonOptions& options);
// The short name alone, from the feature's name.
void SetActivityShortName(CUserFeature& feature, const CQuillonOptions& options);

} // namespace tarnwick
