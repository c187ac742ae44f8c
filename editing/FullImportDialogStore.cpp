// One press of Import: the overwrite question, the features made or replaced
// from the picked candidates, their saving as one step, and the report.
#include "editing/FullImportDialog.h"

#include "editing/ImportHost.h"
#include "editing/ImportProgress.h"
#include "editing/WaypointValues.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ListCtrlX.h"
#include "foundation/QuillonOptions.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "platform/MessageBox.h"

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

constexpr const char* kOverwriteQuestion =
    "You have selected import features that could overwrite existing features.\nRespond:\n\"Yes\" to overwrite\n"
    "\"No\" to create new features (with similar or same names)\n\"Cancel\" to cancel import";
constexpr const char* kImportCancelled = "Import cancelled: no features were imported";

CUserFeature* StoredAsFeature(CDatabaseObject* object)
{
    return dynamic_cast<CUserFeature*>(object);
}

CUserFeature* CandidateOf(const CDatabaseObjectCollection& collection, int position)
{
    return reinterpret_cast<CUserFeature*>(collection.GetTagAt(position));
}

void AddWithCandidate(CDatabaseObjectCollection& collection, CUserFeature* target, CUserFeature* candidate)
{
    const int position = collection.Add(target);
    collection.SetTagAt(position, reinterpret_cast<intptr_t>(candidate));
}

// A root at 0 degrees latitude and longitude is what a feature read without
// one holds: its file leaves both cells empty for none and for that point alike.
bool HasPlace(const CGeoPoint& root)
{
    return root.latitude != 0 || root.longitude != 0;
}

// The candidate's place for a point it replaces: a height or a time the
// candidate's file does not give stays the stored point's, as every other
// value the file does not give does.
CGeoPoint PlaceKeepingValues(const CGeoPoint& stored, CGeoPoint place)
{
    if (place.altitude == 0)
        place.altitude = stored.altitude;
    if (place.time == 0)
        place.time = stored.time;
    return place;
}

// What a candidate was before the press, put back when the press fails.
struct CandidateState {
    CUserFeature* candidate;
    uint32_t id;
    bool matched;
};

// The rows the press stores: its features and routes, and a point for every
// visit of a route.
int RowsToStore(const CDatabaseObjectCollection& replaced, const CDatabaseObjectCollection& created,
                const CDatabaseObjectCollection& replacedRoutes, const CDatabaseObjectCollection& createdRoutes)
{
    int rows = replaced.GetCount() + created.GetCount();
    for (const CDatabaseObjectCollection* routes : {&replacedRoutes, &createdRoutes})
        for (int position = 0; position < routes->GetCount(); ++position) {
            ++rows;
            if (CDatabaseObjectCollection* children = CandidateOf(*routes, position)->FindChildren())
                rows += children->GetCount();
        }
    return rows;
}

// Each candidate without an id takes the id of the feature just created from
// it, so that it matches that feature from now on (a route too: a second
// press replaces it).
void NoteCreatedIds(CDatabaseObjectCollection& created)
{
    for (int position = 0; position < created.GetCount(); ++position) {
        CUserFeature* feature = StoredAsFeature(created.GetAt(position));
        if (!feature)
            continue;
        CUserFeature* candidate = CandidateOf(created, position);
        if (candidate->GetId() == 0)
            candidate->SetId(feature->GetId());
    }
}

// The press under way, from the wait it shows to its report.
class StoringScope {
public:
    explicit StoringScope(bool& storing) : m_storing(storing) { m_storing = true; }
    ~StoringScope() { m_storing = false; }
    StoringScope(const StoringScope&) = delete;
    StoringScope& operator=(const StoringScope&) = delete;

private:
    bool& m_storing;
};

} // namespace

struct CFullImportDialog::Press {
    bool replace = true;
    // What the user sees from the press to its report.
    std::unique_ptr<IImportWait> wait;
    ImportProgress progress;
    std::unique_ptr<IImportStep> step;
    int grid = 0;
    int replacedCount = 0;
    int createdCount = 0;
    int lastRow = -1;
    CDatabaseObjectCollection replaced{&CUserFeature::ClassInfo, nullptr};
    CDatabaseObjectCollection created{&CUserFeature::ClassInfo, nullptr};
    CDatabaseObjectCollection replacedRoutes{&CUserFeature::ClassInfo, nullptr};
    CDatabaseObjectCollection createdRoutes{&CUserFeature::ClassInfo, nullptr};
    // The stored feature each point candidate of this press became.
    std::map<const CUserFeature*, uint32_t> storedAs;
    // The points the routes of this press name.
    std::set<uint32_t> visited;
    // The points each replaced route named before the press, in its order.
    std::map<const CUserFeature*, std::vector<uint32_t>> formerPoints;
};

void CFullImportDialog::OnImport()
{
    // A press is stored whole before another can start.
    if (!m_pHost || m_bStoring)
        return;
    const std::vector<int> rows = GetSelectedRows();
    Press press;
    for (int row : rows) {
        if (GetRowCandidate(row)->IsImportMatch()) {
            const MessageAnswer answer =
                ShowMessageBox(kOverwriteQuestion, "Choose", MessageButtons::YesNoCancel, MessageIcon::Question);
            if (answer == MessageAnswer::Cancel)
                return;
            press.replace = answer == MessageAnswer::Yes;
            break;
        }
    }
    UpdateData(true);
    if (rows.empty()) {
        // Nothing to store: no step, and the redo stack stays.
        ShowMessageBox("No features were selected for import", "Import");
        return;
    }

    std::vector<CandidateState> before;
    for (int row : rows) {
        CUserFeature* candidate = GetRowCandidate(row);
        before.push_back({candidate, candidate->GetId(), candidate->IsImportMatch()});
    }
    const StoringScope storing(m_bStoring);
    press.wait = m_pHost->BeginImportWait(this);
    press.grid = m_pHost->GetMapGridKind();
    press.step = m_pHost->BeginImportStep();
    bool stored = press.step != nullptr;
    if (stored) {
        for (int row : rows) {
            PrepareTarget(press, *GetRowCandidate(row));
            press.lastRow = row;
        }
        press.progress.Begin(press.wait.get(), RowsToStore(press.replaced, press.created, press.replacedRoutes,
                                                            press.createdRoutes));
        stored = StoreSelection(press) && !press.progress.IsCancelled() && press.step->Commit();
    }
    // A refused write is reported as the step ends: the wait is over by then.
    if (!stored && !press.progress.IsCancelled())
        press.wait.reset();
    // The step ends here: committed, or everything it did taken back.
    press.step.reset();
    if (!stored) {
        for (const CandidateState& state : before) {
            state.candidate->SetId(state.id);
            state.candidate->SetImportMatch(state.matched);
        }
        if (press.progress.IsCancelled())
            ReportCancelled(press);
        return;
    }
    m_VisitedIds.merge(press.visited);
    for (const auto& [candidate, id] : press.storedAs)
        m_StoredAs[candidate] = id;
    ReportImport(press);
}

void CFullImportDialog::PrepareTarget(Press& press, CUserFeature& candidate)
{
    const bool route = candidate.GetType() == uftNavigationRoute;
    CUserFeature* target = nullptr;
    if (press.replace && candidate.GetId() != 0)
        target = m_pHost->GetStoredFeature(candidate.GetId());
    if (target) {
        ++press.replacedCount;
        if (!route)
            AddWithCandidate(press.replaced, target, &candidate);
        press.step->AddChangedCopy(*target);
    } else {
        target = new CUserFeature;
        target->AddRef();
        target->CopyFrom(&candidate);
        target->SetId(0);
        target->SetImportMatch(false);
        target->SetManager(m_pHost->GetFeatureManager());
        SetNewFeatureDefaults(*target, candidate);
        ++press.createdCount;
        if (!route)
            AddWithCandidate(press.created, target, &candidate);
    }

    if (candidate.IsTrackOrRoute()) {
        target->SetRoot(candidate.GetRoot());
        target->SetPath(candidate.PathRef());
        target->InvalidateBounds();
    } else if (route) {
        // The children are gathered again, point by point, once the other features are stored.
        if (target->GetId() != 0) {
            std::vector<uint32_t>& former = press.formerPoints[target];
            for (int index = 0; index < target->GetChildren()->GetCount(); ++index)
                former.push_back(target->GetChildren()->GetIdAt(index));
        }
        target->GetChildren()->RemoveAll();
        target->RebuildNavRoutePath();
        target->SetPath(CGeoPath());
        AddWithCandidate(target->GetId() != 0 ? press.replacedRoutes : press.createdRoutes, target, &candidate);
        target->Release();
        return;
    } else {
        target->SetRoot(PlaceKeepingValues(target->RootRef(), candidate.GetRoot()));
        target->InvalidateBounds();
    }
    target->SetGridKind(press.grid);
    ApplySettings(*target, candidate);
    target->Release();
}

// The defaults of the program options for settings a candidate left at zero.
void CFullImportDialog::SetNewFeatureDefaults(CUserFeature& target, CUserFeature& candidate)
{
    const CQuillonOptions& options = m_pHost->GetImportOptions();
    if (target.GetName().IsEmpty())
        target.SetName(target.GetShortName());
    if (target.GetFontSize() == 0)
        target.SetFontSize(options.FeatureFontHeight);
    if (target.GetFontColor() == 0)
        target.SetFontColor(options.FeatureFontColor);
    if (target.GetGpsColor() == 0)
        target.SetGpsColor(options.GPSColor);
    switch (target.GetType()) {
    case uftTrack:
    case uftRoute:
        if (target.GetTrackColor() == 0)
            target.SetTrackColor(options.TrackColor);
        if (target.GetLineStyle() == -1)
            target.SetLineStyle(options.LineStyle);
        break;
    case uftNavigationRoute:
        if (target.GetTrackColor() == 0)
            target.SetTrackColor(options.RouteColor);
        if (target.GetLayout() == 0)
            target.SetLayout(5);
        // The points made from the children in the second pass carry these.
        if (CDatabaseObjectCollection* children = candidate.FindChildren()) {
            for (int index = 0; index < children->GetCount(); ++index) {
                CUserFeature* child = StoredAsFeature(children->GetAt(index));
                if (!child)
                    continue;
                if (child->GetTrackColor() == 0)
                    child->SetTrackColor(options.PointColor);
                if (child->GetFontSize() == 0)
                    child->SetFontSize(options.FeatureFontHeight);
                if (child->GetFontColor() == 0)
                    child->SetFontColor(options.FeatureFontColor);
                if (child->GetGpsColor() == 0)
                    child->SetGpsColor(options.GPSColor);
            }
        }
        if (target.GetLineStyle() == -1)
            target.SetLineStyle(options.LineStyle);
        break;
    default:
        if (target.GetTrackColor() == 0)
            target.SetTrackColor(options.PointColor);
        break;
    }
}

// The groups typed in the dialog, else the candidate's; the candidate's texts
// and non-zero settings. Names and type of a replaced feature stay as stored.
void CFullImportDialog::ApplySettings(CUserFeature& target, CUserFeature& candidate)
{
    if (!m_strGroup1.IsEmpty())
        target.SetGroup1(m_strGroup1);
    else if (!candidate.GetGroup1().IsEmpty())
        target.SetGroup1(candidate.GetGroup1());
    if (!m_strGroup2.IsEmpty())
        target.SetGroup2(m_strGroup2);
    else if (!candidate.GetGroup2().IsEmpty())
        target.SetGroup2(candidate.GetGroup2());
    if (!candidate.GetDescription().IsEmpty())
        target.SetDescription(candidate.GetDescription());
    if (!candidate.GetLink().IsEmpty())
        target.SetLink(candidate.GetLink());
    if (candidate.GetGpsProximity() != 0)
        target.SetGpsProximity(candidate.GetGpsProximity());
    if (candidate.GetSymbol() != 0)
        target.SetSymbol(candidate.GetSymbol());
    if (candidate.GetGpsColor() != 0)
        target.SetGpsColor(candidate.GetGpsColor());
    if (candidate.GetTrackColor() != 0)
        target.SetTrackColor(candidate.GetTrackColor());
    if (candidate.GetFontColor() != 0)
        target.SetFontColor(candidate.GetFontColor());
    if (candidate.GetFontSize() != 0)
        target.SetFontSize(candidate.GetFontSize());
}

bool CFullImportDialog::StoreSelection(Press& press)
{
    // The created features go into the step as they are stored.
    if (!press.progress.SaveFeatures(*press.step, press.replaced, false) ||
        !press.progress.SaveFeatures(*press.step, press.created, true))
        return false;
    NoteCreatedIds(press.created);
    NoteStored(press, press.replaced);
    NoteStored(press, press.created);
    if (!StoreNavRoutes(press, press.replacedRoutes) || !StoreNavRoutes(press, press.createdRoutes))
        return false;
    if (!press.progress.SaveFeatures(*press.step, press.replacedRoutes, false) ||
        !press.progress.SaveFeatures(*press.step, press.createdRoutes, true))
        return false;
    NoteCreatedIds(press.createdRoutes);
    return true;
}

// The stored feature each candidate of the press became.
void CFullImportDialog::NoteStored(Press& press, CDatabaseObjectCollection& features)
{
    for (int position = 0; position < features.GetCount(); ++position) {
        if (CUserFeature* feature = StoredAsFeature(features.GetAt(position)))
            press.storedAs[CandidateOf(features, position)] = feature->GetId();
    }
}

uint32_t CFullImportDialog::StoredIdOf(const Press& press, const CUserFeature& candidate) const
{
    if (const auto found = press.storedAs.find(&candidate); found != press.storedAs.end())
        return found->second;
    const auto found = m_StoredAs.find(&candidate);
    return found != m_StoredAs.end() ? found->second : 0;
}

// The points stored so far, a route's own among them, so that a route that
// comes back to a place names the point it left from again. A waypoint
// names a stored point only at its place and by its name: a route's points
// that are other places than their namesakes (a "Via" every 40 m, a camp
// left and another come back to, another file's HOME 30 m off) stay points
// of their own.
CUserFeature* CFullImportDialog::FindRoutePoint(const Press& press, const CUserFeature& route, int index,
                                                CUserFeature& waypoint)
{
    if (CUserFeature* former = FindFormerPoint(press, route, index, waypoint))
        return former;
    if (CUserFeature* twin = FindStandaloneTwin(press, waypoint))
        return twin;
    if (waypoint.GetName().IsEmpty())
        return nullptr;
    return m_pHost->FindExistingRoutePoint(waypoint, {});
}

// A waypoint that is a copy of a standalone point of the import names the
// point that candidate was stored as, named or not: the nearest, as the
// store's matcher takes it (two CAMP half a metre apart are two places). Of
// several copies alike at the nearest place, one that no visit of the import
// has named yet comes first: two routes through two such points (two
// nameless route points of a GPX file, each stored and written once more on
// its own) each name their own again, while a point that two routes visit,
// or one route twice, is written once and named by every visit.
CUserFeature* CFullImportDialog::FindStandaloneTwin(const Press& press, const CUserFeature& waypoint)
{
    uint32_t named = 0;
    double namedDistance = 0;
    for (const CUserFeature* twin : m_Twins.Of(waypoint)) {
        const uint32_t id = StoredIdOf(press, *twin);
        if (id == 0)
            continue;
        const double distance = twin->RootRef().SquaredChordTo(waypoint.RootRef());
        if (named != 0 && distance > namedDistance)
            break;
        if (press.visited.count(id) == 0 && m_VisitedIds.count(id) == 0)
            return m_pHost->GetStoredFeature(id);
        if (named == 0) {
            named = id;
            namedDistance = distance;
        }
    }
    return named != 0 ? m_pHost->GetStoredFeature(named) : nullptr;
}

// A replaced route's own point at that position is the one the file means
// where the waypoint would name it (at its place, by its name, bringing no
// value it lacks or holds otherwise): a file imported again over its route
// then changes none of its visits, whichever of several points alike (the
// copies a No made) the import's rows of points stand for. A nameless
// waypoint is no other point's namesake, but names the route's own nameless
// point there, so that it stores no second copy.
CUserFeature* CFullImportDialog::FindFormerPoint(const Press& press, const CUserFeature& route, int index,
                                                 CUserFeature& waypoint)
{
    const auto former = press.formerPoints.find(&route);
    if (former == press.formerPoints.end() || index >= static_cast<int>(former->second.size()))
        return nullptr;
    const uint32_t id = former->second[static_cast<size_t>(index)];
    if (!waypoint.GetName().IsEmpty())
        return m_pHost->FindExistingRoutePoint(waypoint, [id](const CUserFeature& point) { return point.GetId() == id; });
    CUserFeature* point = m_pHost->GetStoredFeature(id);
    if (point && point->GetKind() == 0 && point->GetName().IsEmpty() &&
        IsSamePlace(point->RootRef(), waypoint.RootRef()) && BringsNothingNew(*point, waypoint))
        return point;
    if (point)
        point->Release();
    return nullptr;
}

// The child points of each route: a stored point that matches is reused (and
// its old state kept for undo), else a new point is made from the child.
bool CFullImportDialog::StoreNavRoutes(Press& press, CDatabaseObjectCollection& routes)
{
    const CQuillonOptions& options = m_pHost->GetImportOptions();
    for (int position = 0; position < routes.GetCount(); ++position) {
        CUserFeature* target = StoredAsFeature(routes.GetAt(position));
        CUserFeature* candidate = CandidateOf(routes, position);
        if (!target)
            continue;
        CDatabaseObjectCollection* children = candidate->FindChildren();
        for (int index = 0; children && index < children->GetCount(); ++index) {
            CUserFeature* child = StoredAsFeature(children->GetAt(index));
            if (!child)
                continue;
            // A nameless waypoint is known by its short name, in replaced
            // routes as in created ones, before it is looked for.
            if (child->GetName().IsEmpty())
                child->SetName(child->GetShortName());
            CUserFeature* point = FindRoutePoint(press, *target, index, *child);
            const bool isNew = point == nullptr;
            child->SetGridKind(press.grid);
            // A point the route names stays where it is, with all it holds:
            // only a point made for the route takes the waypoint's place.
            if (isNew) {
                point = new CUserFeature;
                point->AddRef();
                point->CopyFrom(child);
                point->SetId(0);
                point->SetManager(m_pHost->GetFeatureManager());
                if (point->GetFontSize() == 0)
                    point->SetFontSize(options.FeatureFontHeight);
                point->InvalidateBounds();
            } else if (press.replaced.FindIndex(point->GetId()) < 0) {
                press.step->AddChangedCopy(*point);
            }
            point->SetGridKind(press.grid);
            if (!m_strGroup1.IsEmpty())
                point->SetGroup1(m_strGroup1);
            if (!m_strGroup2.IsEmpty())
                point->SetGroup2(m_strGroup2);
            const bool saved = press.step->SaveFeature(*point);
            if (saved) {
                // A point made for a route is a feature the import adds, as any other.
                if (isNew) {
                    press.step->AddCreatedCopy(*point);
                    ++press.createdCount;
                }
                press.visited.insert(point->GetId());
                target->AddChild(point);
            }
            point->Release();
            if (!saved || !press.progress.Stored(1))
                return false;
        }
        target->RebuildNavRoutePath();
        // The route's place, where its name is drawn, is the one its file
        // gave; one that came without takes its first point's.
        if (HasPlace(candidate->RootRef())) {
            target->SetRoot(candidate->RootRef());
            target->InvalidateBounds();
        } else if (target->PathRef().GetCount() > 0) {
            target->SetRoot(target->PathRef().GetAt(0));
            target->InvalidateBounds();
        }
        if (!m_strGroup1.IsEmpty())
            target->SetGroup1(m_strGroup1);
        if (!m_strGroup2.IsEmpty())
            target->SetGroup2(m_strGroup2);
        target->SetGridKind(press.grid);
    }
    return true;
}

// Nothing of the press is stored, and the window still lists its rows as
// before it, picked as they were, so that Import can be pressed again.
void CFullImportDialog::ReportCancelled(Press& press)
{
    press.wait.reset();
    ShowMessageBox(kImportCancelled, "Information", MessageButtons::Ok, MessageIcon::Information);
}

void CFullImportDialog::ReportImport(Press& press)
{
    if (press.createdCount == 0 && press.replacedCount == 0) {
        press.wait.reset();
        ShowMessageBox("No features were selected for import", "Import");
        return;
    }
    std::string text;
    if (press.createdCount > 0)
        text = std::to_string(press.createdCount) + " new feature(s) imported";
    if (press.replacedCount > 0) {
        if (!text.empty())
            text += "\n";
        text += std::to_string(press.replacedCount) + " replacement feature(s) imported";
    }
    RefreshRows();
    if (press.lastRow >= 0 && press.lastRow < GetRowCount())
        GetList()->scrollToItem(GetList()->topLevelItem(press.lastRow));
    // The box is for the user: the wait ends as it comes up.
    press.wait.reset();
    ShowMessageBox(text, "Information", MessageButtons::Ok, MessageIcon::Information);
}
