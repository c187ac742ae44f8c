// Placing user-feature labels: point features at the best of eight positions
// around their symbols, lines along their path, every candidate scored
// against the labels already placed, the view and the other point features.
#include "render/ProjectedPath.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "render/LabelViewport.h"
#include "render/TextMeasurer.h"

#include <algorithm>
#include <cmath>

namespace {

// A score at or above this marks a candidate as unusable. Callers accept only scores below it.
constexpr int kRejected = 100000;

bool IsLineType(int type)
{
    return type == uftTrack || type == uftRoute || type == uftNavigationRoute;
}

// The options' label face and style; the defaults before the owner set them.
const CQuillonOptions& OptionsOf(const tarnwick::ILabelViewport* viewport)
{
    // Built once and shared by every call that has no options.
    static const CQuillonOptions defaults;
    const CQuillonOptions* options = viewport ? viewport->GetOptions() : nullptr;
    return options ? *options : defaults;
}

struct LineParameters {
    int clearance;
    int bentClearance; // where the path bends to both sides of the label's line
    int window;
    int step;
};

// Indexed by detail level 0 to 4. Clearances, window and step shrink as detail rises.
constexpr LineParameters kLineByLevel[5] = {
    {200, 160, 10000, 200}, {100, 80, 5000, 200}, {50, 40, 3000, 200}, {25, 20, 1500, 100}, {12, 10, 750, 50},
};

// The order the eight layouts are tried in: above and below first, then level, then the corners.
constexpr int kTryOrder[8] = {3, 4, 0, 5, 1, 2, 6, 7};

} // namespace

// ---------------------------------------------------------------- sizes

int CProjectedPath::GetLabelHeight(const CUserFeature& feature) const
{
    const int size = feature.GetFontSize();
    switch (DetailLevel()) {
    case 0:
        // The font size is scaled by the detail level: size 10 gives 60 at level 0 and, through
        // integer division, 2 at level 4.
        return size * 6;
    case 1:
        return size * 3;
    case 2:
        return size;
    case 3:
        return size / 2;
    default:
        return size / 4;
    }
}

int CProjectedPath::GetLabelWidth(const CUserFeature& feature, int height) const
{
    static constexpr double kFactors[5] = {30, 15, 5, 2.5, 1};
    // The text is measured at height / f, truncated to whole units and scaled back by f. At level
    // 2, height 10 is measured at 2.0; a width of 37.8 becomes 37 * 5 = 185. Bits 0 and 1 of the
    // style pass as bold and italic, as InsertFeatureLabel passes them.
    const double f = kFactors[DetailLevel()];
    const CQuillonOptions& options = OptionsOf(m_pViewPort);
    const CStringX name = feature.GetName();
    const double measured = m_measurer->MeasureWidth(name, options.FeatureFontName, (options.FeatureFontStyle & 1) != 0,
                                                     (options.FeatureFontStyle & 2) != 0, height / f);
    return tarnwick::TruncateToInt(std::trunc(measured) * f);
}

// ---------------------------------------------------------------- scoring

bool CProjectedPath::IntersectsLabel(const CRotatedRect& rect) const
{
    // Without the index, every label of every list is tested exactly, counted the same way the
    // index counts.
    if (m_useIndex)
        return m_index.AnyLabelIntersects(rect, m_rectangleTests);
    for (const auto& entry : m_Labels) {
        for (const auto& label : entry.second->GetLabels()) {
            ++m_rectangleTests;
            if (label->GetRect().Intersects(rect))
                return true;
        }
    }
    return false;
}

int CProjectedPath::CountObstacles(const CRotatedRect& rect) const
{
    if (m_useIndex)
        return m_index.CountPointsInside(rect);
    int count = 0;
    for (const CProjectedPoint& point : m_obstacles)
        count += rect.Contains(point.east, point.north) ? 1 : 0;
    return count;
}

// A candidate is rejected when it overlaps a placed label or has no corner in the view. A box
// wholly in view starts at 0, and every obstacle point inside adds 200.
int CProjectedPath::ScoreCandidate(const CRotatedRect& rect) const
{
    if (IntersectsLabel(rect))
        return kRejected;
    const int corners = m_rcView.CountCornersInside(rect);
    if (corners == 0)
        return kRejected;
    int score = 0;
    if (corners < 4) {
        const CGroundPoint* centre = rect.GetCentre();
        const double dn = static_cast<double>(centre->north) - m_nViewCentreNorth;
        const double de = static_cast<double>(centre->east) - m_nViewCentreEast;
        // A box only partly in view is penalised by fewer inside corners and by distance from the
        // view centre: 2 corners with the centre 300 units away score 45000 + 300 = 45300.
        score = 90000 / corners + tarnwick::TruncateToInt(std::sqrt(dn * dn + de * de));
    }
    // Saturating, so that a far-off box can never wrap round to a good score.
    const int64_t total = static_cast<int64_t>(score) + 200LL * CountObstacles(rect);
    // Any total of 100000 or more, for example 500 obstacles at 200 each, is rejected by callers
    // as well.
    return static_cast<int>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

// ---------------------------------------------------------------- point labels

CRotatedRect CProjectedPath::PointLabelBox(const CUserFeature& feature, int layout, int offset, int height,
                                           int width) const
{
    const int64_t n = feature.RootRef().north;
    const int64_t e = feature.RootRef().east;
    int64_t x = e;
    int64_t y = n;
    // Layouts 0 to 2 start offset east of the point, 5 to 7 end offset west of it, and 3 and 4 are
    // centred on its easting, one above and one below. The vertical steps are halves and quarters
    // of the height.
    switch (layout) {
    case 0:
        x = e + offset;
        y = n + height / 2;
        break;
    case 1:
        x = e + offset;
        y = n + height;
        break;
    case 2:
        x = e + offset;
        y = n - height / 2;
        break;
    case 3:
        x = e - width / 2;
        y = n + offset + height;
        break;
    case 4:
        x = e - width / 2;
        y = n - offset - height / 4;
        break;
    case 5:
        x = e - offset - width;
        y = n + height / 2;
        break;
    case 6:
        x = e - offset - width;
        y = n + height;
        break;
    case 7:
        x = e - offset - width;
        y = n - height / 2;
        break;
    default:
        break;
    }
    // Sine 0 and cosine 1, in the order line labels pass them, give an unrotated box.
    return CRotatedRect(tarnwick::TruncateToInt(static_cast<double>(x)),
                        tarnwick::TruncateToInt(static_cast<double>(y)), 0.0, 1.0, width, height);
}

CRotatedRect CProjectedPath::PlacePointLabelAt(const CUserFeature& feature) const
{
    const int height = GetLabelHeight(feature);
    // The feature's own layout at the symbol's offset, with no scoring. It is the fallback when no
    // candidate is accepted.
    return PointLabelBox(feature, feature.GetLayout(), feature.GetSymbolSize(DetailLevel()), height,
                         GetLabelWidth(feature, height));
}

std::optional<CRotatedRect> CProjectedPath::PlacePointLabel(const CUserFeature& feature) const
{
    const int fullHeight = GetLabelHeight(feature);
    // A full height is tried, then one reduced by a tenth (at least 1), with the symbol offset and
    // then a wider one. Height 60 and symbol 16 give heights 60 and 54 and offsets 16 and 26.
    const int heights[2] = {fullHeight, fullHeight - std::max(fullHeight / 10, 1)};
    const int symbol = feature.GetSymbolSize(DetailLevel());
    const int offsets[2] = {symbol, symbol + std::max(symbol / 2, 10)};
    for (int height : heights) {
        for (int offset : offsets) {
            const int width = GetLabelWidth(feature, height);
            std::optional<CRotatedRect> kept;
            int best = kRejected;
            for (int layout : kTryOrder) {
                CRotatedRect candidate = PointLabelBox(feature, layout, offset, height, width);
                int score = ScoreCandidate(candidate);
                // The feature's own layout gets a 200 bonus, but only when it is not already
                // rejected.
                if (layout == feature.GetLayout() && score < kRejected)
                    score -= 200;
                // A strict comparison means that on a tie the layout earlier in kTryOrder wins.
                if (score < kRejected && score < best) {
                    best = score;
                    kept = candidate;
                }
            }
            // The first height and offset pair that yields any accepted box wins, even if a
            // smaller pair might score better.
            if (kept)
                return kept;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- line labels

bool CProjectedPath::PlaceLineLabel(CUserFeature& feature)
{
    const LineParameters& line = kLineByLevel[DetailLevel()];
    const int height = GetLabelHeight(feature);
    const int width = GetLabelWidth(feature, height);
    const CGeoPath path = feature.GetPath();
    const double length = path.GetGridLength();
    // A window stops searching early once a candidate scores below a quarter of the view's
    // shortest side: with a 2000-unit side, a box wholly in view with two obstacles scores 400,
    // under 500.
    const int stopBelow = m_rcView.GetMinSide() / 4;
    bool placed = false;
    double pos = 0;
    // The path must be at least one unit longer than the label. Each pass examines one window of
    // start positions along it.
    while (pos < length - width && length - width >= 1) {
        const double windowEnd = pos + line.window - width;
        int best = kRejected;
        CRotatedRect bestRect;
        double bestT = pos;
        for (double t = pos; t < windowEnd; t += line.step) {
            CGeoPoint start;
            int startIndex = 0;
            // A start is tried every step along the path. Both it and the chord's end, where the
            // path first lies the label's width from the start, must be inside the view.
            if (!path.PointAtDistance(t, 0, &start, &startIndex) || !m_rcView.Contains(start.east, start.north))
                continue;
            CGeoPoint end;
            int endIndex = 0;
            if (!path.FindRadiusCrossing(width, {start.north, start.east}, startIndex, &end, &endIndex) ||
                !m_rcView.Contains(end.east, end.north))
                continue;
            auto [dn, dp] = path.MaxDistanceFromLine({start.north, start.east}, {end.north, end.east}, startIndex,
                                                     endIndex - 1);
            // Once start and end are swapped, the path's deviations to the two sides trade places
            // and change sign.
            if (end.east < start.east) {
                // Text reads from west to east.
                std::swap(start, end);
                const double negative = dn;
                dn = -dp;
                dp = -negative;
            }
            const double angle = start.BearingTo(end.north, end.east);
            // With no deviation, the boxes sit a fixed clearance below and above the chord. For
            // example, clearance 50 and height 40 give -37 (integer division) and 90.
            double below = -((3 * line.clearance) / 4);
            double above = line.clearance + height;
            // When the path bends to both sides, the bent clearance is used, plus the square root
            // of each deviation. When it bends to one side only, just that side moves out.
            if (dn != 0 && dp != 0) {
                below = -std::sqrt(std::fabs(dn)) - (3 * line.bentClearance) / 4;
                above = std::sqrt(dp) + line.bentClearance + height;
            } else if (dn < 0) {
                below = -std::sqrt(-dn) - (3 * line.clearance) / 4;
            } else if (dp > 0) {
                above = std::sqrt(dp) + height + line.clearance;
            }
            const double dirX = std::cos(angle);
            const double dirY = std::sin(angle);
            for (double offset : {below, above}) {
                // The anchor is shifted perpendicular to the chord by the offset, and the box is
                // turned to the chord's angle.
                const CRotatedRect candidate(tarnwick::TruncateToInt(start.east - offset * dirY),
                                             tarnwick::TruncateToInt(start.north + offset * dirX), dirY, dirX, width,
                                             height);
                const int score = ScoreCandidate(candidate);
                if (score < kRejected && score < best) {
                    best = score;
                    bestRect = candidate;
                    bestT = t;
                }
            }
            // A strong candidate ends this window's search.
            if (best < stopBelow)
                break;
        }
        if (best < kRejected) {
            InsertFeatureLabel(feature, bestRect, 0);
            placed = true;
            // After a placement, the next window starts one window past the chosen start. When
            // nothing is placed, it starts one window past this window's start.
            pos = bestT;
        }
        pos += line.window;
    }
    return placed;
}

// ---------------------------------------------------------------- adding user-feature labels

void CProjectedPath::SetObstacles(CDatabaseObjectCollection& features)
{
    m_obstacles.clear();
    std::vector<CGroundPoint> points;
    for (int i = 0; i < features.GetCount(); ++i) {
        const auto* feature = static_cast<const CUserFeature*>(features.GetAt(i));
        if (!feature || IsLineType(feature->GetType()))
            continue;
        // Point features become obstacles, both in the list the unindexed path walks and in the
        // index. Line features do not.
        m_obstacles.push_back({feature->RootRef().north, feature->RootRef().east});
        points.push_back({feature->RootRef().north, feature->RootRef().east});
    }
    m_index.SetPoints(points);
}

void CProjectedPath::AddUserFeatureLabels(CDatabaseObjectCollection& features)
{
    SetObstacles(features);
    // All point features are labelled first, then all line features, so points get first choice of
    // space. Obstacles are set before either pass.
    for (bool lines : {false, true}) {
        for (int i = 0; i < features.GetCount(); ++i) {
            auto* feature = static_cast<CUserFeature*>(features.GetAt(i));
            if (feature && IsLineType(feature->GetType()) == lines)
                AddFeatureLabel(*feature);
        }
    }
}

void CProjectedPath::AddFeatureLabel(CUserFeature& feature)
{
    // No label is made without a viewport, with user features hidden, for an invisible feature, or
    // for a suppressed or empty name.
    if (!m_pViewPort || !m_pViewPort->AreUserFeaturesShown() || !m_pViewPort->IsFeatureVisible(&feature) ||
        feature.GetDontShowName() || feature.GetName().empty())
        return;
    // A line feature that fits nowhere along its path tries point placement. If that fails too, it
    // gets no label.
    if (IsLineType(feature.GetType())) {
        if (PlaceLineLabel(feature))
            return;
        if (const std::optional<CRotatedRect> rect = PlacePointLabel(feature))
            InsertFeatureLabel(feature, *rect, 0);
        return;
    }
    // A point feature that fits nowhere still gets its own layout, unscored, at a = 96, which
    // draws at alpha 159.
    if (const std::optional<CRotatedRect> rect = PlacePointLabel(feature))
        InsertFeatureLabel(feature, *rect, 0);
    else
        InsertFeatureLabel(feature, PlacePointLabelAt(feature), 96);
}

void CProjectedPath::InsertFeatureLabel(const CUserFeature& feature, const CRotatedRect& rect, int a)
{
    const CQuillonOptions& options = OptionsOf(m_pViewPort);
    CRotatedRect box = rect;
    // A copy of the label goes into the list of each tile whose key covers the box's bounds, with
    // halo 0.
    for (const CStringX& key : TileKeys(box.GetBounds())) {
        FindOrCreateList(key).Add(std::make_unique<CMapLabel>(
            feature.GetName(), options.FeatureFontName, rect, feature.GetFontColor(),
            (options.FeatureFontStyle & 1) != 0, (options.FeatureFontStyle & 2) != 0, 0, feature.GetId(), a));
    }
}
