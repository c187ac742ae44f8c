// The view's user-feature operations on whole collections and new features:
// committing and deleting several at once, the context feature, the range
// filter of the searches, and new features with the options' defaults (from
// a position, a search result or a vector map object).
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/NewFeatureData.h"
#include "editing/UndoItem.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/tables/Query.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "geodata/vector/DigitalMapLineList.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"

#include <algorithm>
#include <limits>

using tarnwick::FeatureOperationScope;
using tarnwick::MessageAnswer;
using tarnwick::MessageButtons;
using tarnwick::NewFeatureData;
using tarnwick::ShowMessageBox;

namespace {

constexpr const char* kVerifyCaption = "Verify";

CUserFeature* FeatureAt(CDatabaseObjectCollection& collection, int index)
{
    return dynamic_cast<CUserFeature*>(collection.GetAt(index));
}

// The groups and (with the symbol) the GPS symbol last chosen for a new feature.
void ApplyNewFeatureRecord(CUserFeature& feature, bool withSymbol)
{
    const std::optional<NewFeatureData> data = NewFeatureData::Load();
    if (!data)
        return;
    feature.SetGroup1(data->group1);
    feature.SetGroup2(data->group2);
    // No remembered symbol leaves the feature's own.
    if (const std::optional<int32_t> code = data->SymbolCode(); withSymbol && code)
        feature.SetSymbol(*code);
}

bool AskWaypointsToo(const CUserFeature& route)
{
    return ShowMessageBox("Would you like to delete all the waypoints in " + std::string(route.GetName()) +
                              " from the map as well?",
                          kVerifyCaption, MessageButtons::YesNo) == MessageAnswer::Yes;
}

} // namespace

// ---------------------------------------------------------------- collections

bool CQuillonView::DeleteFeatures(CDatabaseObjectCollection* collection)
{
    if (!collection || collection->IsEmpty() || !m_pDocument)
        return false;
    // Every question first: no answer is asked after something was deleted.
    struct Choice {
        CUserFeature* feature;
        bool withChildren;
    };
    std::vector<Choice> choices;
    for (int i = 0; i < collection->GetCount(); ++i) {
        CUserFeature* feature = FeatureAt(*collection, i);
        if (!feature || feature->GetId() == 0)
            continue;
        feature->AddRef();
        const bool children = feature->GetType() == uftNavigationRoute && AskWaypointsToo(*feature);
        choices.push_back({feature, children});
    }
    bool stored = false;
    if (!choices.empty()) {
        HeldSelection held = HoldSelection();
        FeatureOperationScope scope(*this);
        CStringX description = collection->GetCount() == 1 ? CStringX(UserFeatureTypeName(choices[0].feature->GetType()))
                                                           : CStringX("multiple features");
        CUndoItem* step = PushUndoItem(description, ukDelete);
        {
            PointRemovalBatch together(*this, step);
            for (const Choice& choice : choices) {
                if (scope.HasFailed())
                    break;
                step->AddDeletedCopy(choice.feature);
                DeleteFeature(choice.feature, choice.withChildren, step);
            }
        }
        stored = scope.End();
        ReleaseSelection(held, !stored);
    }
    for (const Choice& choice : choices)
        choice.feature->Release();
    return stored;
}

CGroundPoint CQuillonView::GetContextPoint() const
{
    // Until a right click sets it, the context is the middle of the view.
    return m_ptContext.east != 0 ? m_ptContext : GetCentre();
}

bool CQuillonView::GetContextPosition(CGeoPoint& position) const
{
    const CSourceMap* series = GetCurrentSourceMap();
    const CGroundPoint at = GetContextPoint();
    return series && position.SetFromGrid(at.east, at.north, 0, 0, series->GetCoordinateSystem());
}

bool CQuillonView::ConvertToSeriesGrid(CUserFeature* feature) const
{
    const CSourceMap* series = GetCurrentSourceMap();
    if (!feature || !series)
        return false;
    if (m_pViewPort)
        return m_pViewPort->ProjectFeature(feature);
    return feature->SetGridKind(series->GetCoordinateSystem());
}

// ---------------------------------------------------------------- range filter

void CQuillonView::SelectFeaturesInRange(CQuery& query, const CGeoPoint& centre, int rangeKm)
{
    CMemoryTable* table = query.GetTable();
    if (rangeKm < 1 || !table)
        return;
    const double r2 = static_cast<double>(rangeKm) * rangeKm * 1000000.0;
    const int idColumn = table->GetColumnIndex("Id");
    const int eastColumn = table->GetColumnIndex("East");
    const int northColumn = table->GetColumnIndex("North");
    const int typeColumn = table->GetColumnIndex("Type");
    const int leftColumn = table->GetColumnIndex("Left");
    const int topColumn = table->GetColumnIndex("Top");
    const int rightColumn = table->GetColumnIndex("Right");
    const int bottomColumn = table->GetColumnIndex("Bottom");
    if (std::min({idColumn, eastColumn, northColumn, typeColumn, leftColumn, topColumn, rightColumn, bottomColumn}) < 0)
        return;

    // The range in latitude/longitude units at the centre, from the shorter
    // of two 10000-unit steps, formed in 64 bits and clamped; a step of no
    // length (a centre on a pole) leaves the bounds out of the test.
    const CGeoPoint stepNorth(centre.latitude + 10000, centre.longitude, 0, 0);
    const CGeoPoint stepEast(centre.latitude, centre.longitude + 10000, 0, 0);
    const double chord = std::sqrt(std::min(centre.SquaredChordTo(stepNorth), centre.SquaredChordTo(stepEast)));
    const bool testBounds = chord > 0;
    int64_t margin = 0;
    if (testBounds) {
        const double units = rangeKm * 1000.0 / chord * 10000.0;
        margin = units >= static_cast<double>(std::numeric_limits<int32_t>::max())
                     ? std::numeric_limits<int32_t>::max()
                     : static_cast<int64_t>(units);
    }
    const int grid = centre.gridKind;

    // Whether a path feature's row lies in range: its extent must convert to
    // the centre's grid and, widened by the margin, hold the centre; then the
    // nearest segment of the feature itself decides.
    auto pathInRange = [&](int row) {
        const int32_t left = table->GetInt(row, leftColumn);
        const int32_t top = table->GetInt(row, topColumn);
        const int32_t right = table->GetInt(row, rightColumn);
        const int32_t bottom = table->GetInt(row, bottomColumn);
        CGeoPath extent;
        for (auto [longitude, latitude] : {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}})
            extent.GetPoints().push_back(CGeoPoint(latitude, longitude, 0, 0));
        if (!extent.SetGridKind(grid))
            return false;
        if (testBounds && (int64_t{centre.longitude} < int64_t{left} - margin ||
                           int64_t{centre.longitude} > int64_t{right} + margin ||
                           int64_t{centre.latitude} < int64_t{bottom} - margin ||
                           int64_t{centre.latitude} > int64_t{top} + margin))
            return false;
        CUserFeature* feature = LoadFeature(static_cast<uint32_t>(table->GetInt(row, idColumn)));
        if (!feature)
            return false;
        const bool near = feature->SetGridKind(grid) &&
                          static_cast<double>(feature->GetPath().SquaredDistanceTo(centre.north, centre.east)) <= r2;
        feature->Release();
        return near;
    };

    std::vector<int32_t> kept;
    const std::vector<int32_t>& rows = query.GetRows();
    kept.reserve(rows.size());
    for (size_t n = rows.size(); n-- > 0;) {
        const int row = rows[n];
        bool keep;
        const char* type = table->GetStringCell(row, typeColumn);
        if (type && IsPathTypeName(type) != 0) {
            keep = pathInRange(row);
        } else {
            const CGeoPoint point(table->GetInt(row, northColumn), table->GetInt(row, eastColumn), 0, 0);
            keep = centre.SquaredChordTo(point) <= r2;
        }
        if (keep)
            kept.push_back(row);
    }
    std::reverse(kept.begin(), kept.end());
    query.Rows() = std::move(kept);
}

// ---------------------------------------------------------------- new features

CUserFeature* CQuillonView::CreateUserFeature(const CGeoPoint& position, int type)
{
    auto* feature = new CUserFeature;
    feature->SetType(type);
    if (type == uftNavigationRoute)
        feature->GetChildren();
    feature->SetRoot(position);
    feature->InvalidateBounds();
    if (m_pViewPort)
        m_pViewPort->ProjectFeature(feature);
    const CSourceMap* series = GetCurrentSourceMap();
    if (UserFeatureKind(type) == 1 && series) {
        CGeoPath path(series->GetCoordinateSystem());
        CGeoPoint first = position;
        path.AddPointInKind(first);
        feature->SetPath(path);
    }
    feature->SetFontSize(m_Options.FeatureFontHeight);
    feature->SetFontColor(m_Options.FeatureFontColor);
    feature->SetTrackColor(UserFeatureKind(type) == 1 ? m_Options.TrackColor : m_Options.PointColor);
    feature->SetGpsColor(m_Options.GPSColor);
    const CStringX name = "Z" + std::to_string(GetNextFreeNumber(1));
    feature->SetName(name);
    feature->SetShortName(name);
    feature->AddRef();
    if (series && series->b3D && m_pViewPort) {
        CGeoPoint root = feature->GetRoot();
        root.altitude = m_pViewPort->GetAltitude(position.north, position.east);
        feature->SetRoot(root);
    }
    return feature;
}

CUserFeature* CQuillonView::NewTrackAt(const CGeoPoint& position)
{
    CUserFeature* track = CreateUserFeature(position, uftTrack);
    // The altitude belongs to points, not to a track's first position.
    CGeoPoint root = track->GetRoot();
    root.altitude = position.altitude;
    track->SetRoot(root);
    track->SetTrackColor(m_Options.TrackColor);
    track->SetLineStyle(m_Options.LineStyle);
    track->SetDontShowName(true);
    ApplyNewFeatureRecord(*track, false);
    return track;
}

uint32_t CQuillonView::CreateFeatureFromSearchResult(const CStringX& name, const CStringX& description, int north,
                                                     int east)
{
    const CSourceMap* series = GetCurrentSourceMap();
    if (!series)
        return 0;
    CGeoPoint position;
    if (!position.SetFromGrid(east, north, 0, 0, series->GetCoordinateSystem()))
        return 0;
    auto* place = new CUserFeature;
    place->AddRef();
    place->SetType(uftPlace);
    place->SetRoot(position);
    if (m_pViewPort)
        m_pViewPort->ProjectFeature(place);
    if (series->b3D && m_pViewPort) {
        position.altitude = m_pViewPort->GetAltitude(north, east);
        place->SetRoot(position);
    }
    place->SetFontSize(m_Options.FeatureFontHeight);
    place->SetFontColor(m_Options.FeatureFontColor);
    place->SetTrackColor(m_Options.PointColor);
    place->SetGpsColor(m_Options.GPSColor);
    place->SetName(name);
    place->SetDescription(description);
    place->SetShortName(CUserFeature::MakeGpsName(name, m_Options.MaxPointName, m_Options.GPSExtendedCharSet));
    ApplyNewFeatureRecord(*place, true);
    // A search result records no undo step.
    const uint32_t id = SaveFeature(place) ? place->GetId() : 0;
    place->Release();
    update();
    return id;
}

void CQuillonView::OnMapObjectCreateUserFeature()
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series || !m_pViewPort)
        return;
    const CGroundPoint at = GetContextPoint();
    std::unique_ptr<CDigitalMapFeature> object = series->FindFeatureAt(at);
    if (!object || object->GetPartCount() == 0)
        return;
    std::unique_ptr<CDigitalMapLineList> lines = series->CollectFeatureLines(at, *object);
    if (!lines)
        return;
    CStringX description = object->m_sLabel;
    description.Replace("\t", "\r\n");
    const int grid = series->GetCoordinateSystem();
    // One operation: the tracks of a map object are stored together or not at all.
    FeatureOperationScope scope(*this);
    for (const CDigitalMapLine& line : lines->Lines()) {
        if (line.IsEmpty() || scope.HasFailed())
            continue;
        CGeoPoint first;
        if (!first.SetFromGrid(line.GetAt(0).x, line.GetAt(0).y, 0, 0, grid))
            continue;
        CUserFeature* track = NewTrackAt(first);
        CGeoPath& path = track->GetPath();
        for (int i = 1; i < line.GetCount(); ++i) {
            CGeoPoint point;
            if (point.SetFromGrid(line.GetAt(i).x, line.GetAt(i).y, 0, 0, grid)) {
                path.GrowIfNeeded();
                path.GetPoints().push_back(point);
            }
        }
        track->InvalidateBounds();
        track->SetDescription(description);
        SaveFeature(track);
        track->Release();
    }
    MoveMarker(0, 0);
    scope.End();
    update();
}
