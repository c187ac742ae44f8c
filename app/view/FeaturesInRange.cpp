// Selecting the user features within a range of a place.
#include "app/view/FeaturesInRange.h"

#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/geometry/GeoPath.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

// Position units (180/2^31 degrees) of the test steps north and east.
constexpr int kMarginStep = 10000;

struct Columns {
    int id, east, north, type, left, top, right, bottom;
};

bool IsPathType(const CStringX& type)
{
    for (int kind : {uftTrack, uftRoute, uftNavigationRoute})
        if (type == UserFeatureTypeName(kind))
            return true;
    return false;
}

// How far, in position units, a path's extent reaches beyond its stored
// bounds and still has a segment within the range: the range over the
// shorter of the chords of one step north and one step east. Negative when
// the chord is 0: nothing is then ruled out by the bounds.
int64_t DegreeMargin(const CGeoPoint& centre, int range)
{
    const auto clampUnits = [](int64_t units) {
        return static_cast<int32_t>(std::clamp<int64_t>(units, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    const CGeoPoint north(clampUnits(int64_t(centre.latitude) + kMarginStep), centre.longitude, 0, 0.0);
    const CGeoPoint east(centre.latitude, clampUnits(int64_t(centre.longitude) + kMarginStep), 0, 0.0);
    const double chord = std::sqrt(std::min(centre.SquaredChordTo(north), centre.SquaredChordTo(east)));
    if (!(chord > 0.0))
        return -1;
    const double margin = double(range) * 1000.0 / chord * kMarginStep;
    // Wider than the globe is as good as no bound.
    return margin >= double(std::numeric_limits<int64_t>::max() / 4) ? -1 : static_cast<int64_t>(margin);
}

// The row's extent as a closed path by longitude and latitude, converted to
// the centre's grid; false when it does not convert.
bool ExtentConverts(const CMemoryTable& table, int row, const Columns& c, int gridKind)
{
    const int32_t left = table.GetInt(row, c.left);
    const int32_t top = table.GetInt(row, c.top);
    const int32_t right = table.GetInt(row, c.right);
    const int32_t bottom = table.GetInt(row, c.bottom);
    CGeoPath extent;
    for (auto [longitude, latitude] : {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}})
        extent.GetPoints().push_back(CGeoPoint(latitude, longitude, 0, 0.0));
    return extent.SetGridKind(gridKind);
}

bool CentreWithinWidenedBounds(const CMemoryTable& table, int row, const Columns& c, const CGeoPoint& centre,
                               int64_t margin)
{
    if (margin < 0)
        return true;
    const int64_t left = table.GetInt(row, c.left);
    const int64_t right = table.GetInt(row, c.right);
    const int64_t top = table.GetInt(row, c.top);
    const int64_t bottom = table.GetInt(row, c.bottom);
    return centre.longitude >= std::min(left, right) - margin && centre.longitude <= std::max(left, right) + margin &&
           centre.latitude >= std::min(top, bottom) - margin && centre.latitude <= std::max(top, bottom) + margin;
}

bool PathWithin(const CMemoryTable& table, int row, const Columns& c, const CGeoPoint& centre, double r2,
                int64_t margin, const FeatureLoader& load)
{
    if (!ExtentConverts(table, row, c, centre.gridKind) || !CentreWithinWidenedBounds(table, row, c, centre, margin))
        return false;
    CUserFeature* feature = load ? load(static_cast<uint32_t>(table.GetInt(row, c.id))) : nullptr;
    if (!feature)
        return false;
    bool within = false;
    if (feature->SetGridKind(centre.gridKind)) {
        const int64_t squared = feature->GetPath().SquaredDistanceTo(centre.north, centre.east);
        within = double(squared) <= r2;
    }
    feature->Release();
    return within;
}

} // namespace

void SelectFeaturesInRange(const CMemoryTable& table, CQuery& query, const CGeoPoint& centre, int range,
                           const FeatureLoader& load)
{
    if (range < 1)
        return;
    const double r2 = double(range) * double(range) * 1000000.0;
    const Columns c{table.GetColumnIndex("Id"),   table.GetColumnIndex("East"),  table.GetColumnIndex("North"),
                    table.GetColumnIndex("Type"), table.GetColumnIndex("Left"),  table.GetColumnIndex("Top"),
                    table.GetColumnIndex("Right"), table.GetColumnIndex("Bottom")};
    const int64_t margin = DegreeMargin(centre, range);
    std::vector<int32_t>& rows = query.Rows();
    // Decided from the last row to the first, as features are loaded; then
    // the rows kept close up in their order.
    std::vector<char> keep(rows.size());
    for (size_t i = rows.size(); i-- > 0;) {
        const int row = rows[i];
        if (IsPathType(table.FormatCell(row, c.type))) {
            keep[i] = PathWithin(table, row, c, centre, r2, margin, load);
        } else {
            const CGeoPoint position(table.GetInt(row, c.north), table.GetInt(row, c.east), 0, 0.0);
            keep[i] = centre.SquaredChordTo(position) <= r2;
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (keep[i])
            rows[kept++] = rows[i];
    rows.resize(kept);
}

} // namespace tarnwick
