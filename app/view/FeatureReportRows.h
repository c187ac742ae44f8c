// The rows of a printed feature report: their order (by each feature's
// report print order, ties in collection order) and the texts of a row's
// five cells: names, group, position, length and area, description.
#pragma once

#include "foundation/StringX.h"

#include <array>

class CDatabaseObject;
class CQuillonOptions;
class CUserFeature;

// True when the first feature's row goes before the second's; as the
// comparator of a stable sort, features of one print order keep their order.
bool CompareReportRows(CDatabaseObject* first, CDatabaseObject* second);

namespace tarnwick {

inline constexpr int kReportColumns = 5;

// "Name\n(ShortName)", Group1, the position text, the length and enclosed
// area of a track, route or navigation route (empty for points), the description.
std::array<CStringX, kReportColumns> ReportCellTexts(CUserFeature& feature, const CQuillonOptions& options);

// A path's length and area: "%d m\n%6.2f ha" under a kilometre (whole metres,
// truncated), else "%5.1f km\n%6.2f ha", with no blanks in front.
CStringX ReportLengthText(double metres, double hectares);

} // namespace tarnwick
