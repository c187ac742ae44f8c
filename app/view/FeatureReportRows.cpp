/*
 * Builds the five cell texts of a printed report row from a user feature, and orders rows by
 * report print order. Only the length cell depends on the feature's type and on its path's grid.
 */
#include "app/view/FeatureReportRows.h"

#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/geometry/Geometry.h"

// Both objects are cast to CUserFeature unchecked, so only user features may be sorted with this.
// Strict less-than leaves equal print orders unordered, for a stable sort to keep.
bool CompareReportRows(CDatabaseObject* first, CDatabaseObject* second)
{
    const auto* a = static_cast<const CUserFeature*>(first);
    const auto* b = static_cast<const CUserFeature*>(second);
    return a->GetReportPrintOrder() < b->GetReportPrintOrder();
}

namespace tarnwick {

CStringX ReportLengthText(double metres, double hectares)
{
    // Example: 850.7 m and 1.234 ha give "850 m\n  1.23 ha". 12345 m gives " 12.3 km…", and
    // TrimLeft removes its leading blank.
    CStringX text = metres < 1000 ? CStringX::Formatted("%d m\n%6.2f ha", TruncateToInt(metres), hectares)
                                  : CStringX::Formatted("%5.1f km\n%6.2f ha", metres / 1000, hectares);
    text.TrimLeft();
    return text;
}

std::array<CStringX, kReportColumns> ReportCellTexts(CUserFeature& feature, const CQuillonOptions& options)
{
    std::array<CStringX, kReportColumns> cells;
    cells[0] = feature.GetName() + "\n(" + feature.GetShortName() + ")";
    cells[1] = feature.GetGroup1();
    cells[2] = feature.GetCoordinateText(options.LatLonFormat);
    const int type = feature.GetType();
    // Points and any other type leave cell 3 empty.
    if (type == uftTrack || type == uftRoute || type == uftNavigationRoute) {
        const double metres = feature.GetPathLength();
        const CGeoPath& path = feature.GetPath();
        // The area is measured in a grid; a path that has none encloses nothing measurable.
        const double hectares = path.GetGridKind() != 0 ? path.GetArea() : 0.0;
        cells[3] = ReportLengthText(metres, hectares);
    }
    cells[4] = feature.GetDescription();
    return cells;
}

} // namespace tarnwick
