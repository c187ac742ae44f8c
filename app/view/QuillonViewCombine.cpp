// The view's operations that reshape user features: splitting at a point and
// at time gaps, thinning ("Smooth"), joining two features end to end, and a
// navigation route of places made from a track. Each asks its questions
// first, then writes in one operation scope with one undo step.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/UndoItem.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "render/BaseQuillonViewPort.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

using tarnwick::FeatureOperationScope;
using tarnwick::MessageAnswer;
using tarnwick::MessageButtons;
using tarnwick::MessageIcon;
using tarnwick::ShowMessageBox;

namespace {

constexpr const char* kProgramCaption = "Tarnwick";

// Returns true only when Yes is answered. Any other answer counts as No. With no icon given, the
// box shows none.
bool Ask(const std::string& text, const char* caption, MessageIcon icon = MessageIcon::None)
{
    return ShowMessageBox(text, caption, MessageButtons::YesNo, icon) == MessageAnswer::Yes;
}

// A part of a split with no length (a split at an end point) is no split.
bool IsSplitPart(const CGeoPath& path)
{
    // Both tests must pass. A split at or next to an end leaves a part with one point or zero grid
    // length, and such a split is refused.
    return path.GetCount() >= 2 && path.GetGridLength() > 0;
}

// Gives every point the same time. JoinFeatures uses this to stamp one side of a joint with the
// time found at the other side.
void SetAllTimes(CGeoPath& path, double time)
{
    for (CGeoPoint& point : path.GetPoints())
        point.time = time;
}

} // namespace

// Strips everything from the last underscore onward, then tries base_counter, base_counter+1 and
// so on until FeatureNameExists finds no such name. The counter is left one past the number it
// returns, so calls that share a counter give distinct names. For example, with "Walk_3", counter
// 1 and "Walk_1" taken, it returns "Walk_2" and the counter becomes 3. An empty name comes back
// unchanged, and the counter is left untouched.
CStringX CQuillonView::NextPieceName(const CStringX& name, int& counter)
{
    if (name.empty())
        return name;
    std::string base(name);
    if (const size_t cut = base.rfind('_'); cut != std::string::npos)
        base.resize(cut);
    for (;; ++counter) {
        CStringX candidate = base + "_" + std::to_string(counter);
        if (!FeatureNameExists(candidate)) {
            ++counter;
            return candidate;
        }
    }
}

// ---------------------------------------------------------------- splitting

bool CQuillonView::SplitTrack(CUserFeature* feature, CGroundPoint position)
{
    // Any failure here, including a failed conversion to the series grid, returns false before
    // anything is asked or written.
    if (!feature || !feature->IsTrackOrRoute() || !m_pDocument || !ConvertToSeriesGrid(feature))
        return false;
    // The screen area of the whole feature before the split. It is invalidated after the writes,
    // so the part that moved to the new piece is repainted.
    QRect before;
    if (m_pViewPort)
        m_pViewPort->GetFeatureScreenRect(feature, &before);
    // The undo copy must be taken before SplitAtPoint changes the feature. It becomes the step's
    // changed copy.
    std::unique_ptr<CUserFeature> copy = CUndoItem::MakeCopy(*feature);
    // Kept so that a refused split can put the feature's path back exactly as it was.
    const CGeoPath original = feature->PathRef();
    std::unique_ptr<CUserFeature> second = feature->SplitAtPoint(position.north, position.east);
    if (!second || !IsSplitPart(feature->PathRef()) || !IsSplitPart(second->PathRef())) {
        // Nothing was written and no step recorded: the redo stack stays too.
        feature->SetPath(original);
        feature->InvalidateBounds();
        ShowMessageBox("Too close to end to split here", kProgramCaption);
        return false;
    }
    // Ownership moves from the unique_ptr to reference counting. The AddRef here and the Release
    // after the scope keep the piece alive through SaveFeature and the undo step.
    CUserFeature* piece = second.release();
    piece->AddRef();
    int counter = 1;
    // With counter 1, a feature named "Track" gives "Track_1" unless that name is already taken.
    piece->SetName(NextPieceName(feature->GetName(), counter));
    piece->SetShortName(CUserFeature::MakeGpsName(piece->GetName(), m_Options.MaxTrackName,
                                                  m_Options.GPSExtendedCharSet));
    bool stored = false;
    {
        FeatureOperationScope scope(*this);
        // A failure reads the feature back from the file, its path too.
        m_pOperation->NoteFeature(feature);
        // The step gets the pre-split copy first. The piece is recorded as created only if it was
        // saved, and the shortened feature is saved only then.
        CUndoItem* step = PushUndoForFeature(feature, ukSplit);
        step->AddChangedCopy(std::move(copy));
        if (SaveFeature(piece)) {
            step->AddCreatedCopy(piece);
            SaveFeature(feature);
        }
        // The old area is repainted because the feature's visible extent has shrunk.
        InvalidateScreenRect(before);
        stored = scope.End();
    }
    piece->Release();
    update();
    return stored;
}

// hours is the gap threshold handed to SplitByTimeGap. Fewer than two pieces means no gap was
// large enough, and an error box is shown.
bool CQuillonView::SplitAtTimeGaps(CUserFeature* feature, double hours)
{
    if (!feature || !feature->IsTrackOrRoute() || !m_pDocument)
        return false;
    std::unique_ptr<CDatabaseObjectCollection> pieces = feature->SplitByTimeGap(hours);
    if (!pieces || pieces->GetCount() < 2) {
        ShowMessageBox("No gaps large enough to split", "Error", MessageButtons::Ok, MessageIcon::Error);
        return false;
    }
    // The confirmation names the feature and the number of pieces. Answering No returns before
    // anything is renamed or written.
    if (!Ask("Split track " + std::string(feature->GetName()) + " into " + std::to_string(pieces->GetCount()) +
                 " sections",
             "Confirm"))
        return false;
    // One counter serves all the pieces, so they get distinct names, e.g. Track_1, Track_2,
    // Track_3.
    int counter = 1;
    for (int i = 0; i < pieces->GetCount(); ++i) {
        // Entries that are not user features are skipped and keep the names they came with.
        auto* piece = dynamic_cast<CUserFeature*>(pieces->GetAt(i));
        if (!piece)
            continue;
        piece->SetName(NextPieceName(feature->GetName(), counter));
        piece->SetShortName(CUserFeature::MakeGpsName(piece->GetName(), m_Options.MaxTrackName,
                                                      m_Options.GPSExtendedCharSet));
    }
    // Redrawn before the delete, so the area it covered is repainted.
    RedrawFeature(feature);
    // The extra reference keeps the feature alive through DeleteFeature until the Release at the
    // end.
    feature->AddRef();
    HeldSelection held = HoldSelection();
    bool stored = false;
    {
        FeatureOperationScope scope(*this);
        CUndoItem* step = PushUndoItem("track", ukSplit);
        // The deleted copy is recorded before the delete. The pieces are recorded as created only
        // if the delete and every save succeeded.
        step->AddDeletedCopy(feature);
        if (DeleteFeature(feature, false, nullptr) && SaveFeatures(pieces.get()))
            step->AddCreatedCopies(pieces.get());
        // The context feature is cleared because the original feature is gone.
        SetContextFeature(0);
        stored = scope.End();
    }
    ReleaseSelection(held, !stored);
    feature->Release();
    update();
    return stored;
}

// ---------------------------------------------------------------- thinning

bool CQuillonView::RemoveExcessTrackPoints(CUserFeature* feature)
{
    if (!feature || !feature->IsTrackOrRoute() || !m_pDocument || !ConvertToSeriesGrid(feature))
        return false;
    // The scope covers the whole method, and its End gives the result.
    FeatureOperationScope scope(*this);
    m_pOperation->NoteFeature(feature);
    // The changed copy is taken before Thin replaces the path, so undo brings back every point.
    PushUndoForFeature(feature, ukRemoveExcessPoints)->AddChangedCopy(feature);
    std::unique_ptr<CGeoPath> thinned = feature->PathRef().Thin(20);
    // When Thin returns null the path stays as it was, but the feature is still saved.
    if (thinned) {
        feature->SetPath(*thinned);
        feature->InvalidateBounds();
    }
    // The feature is redrawn only after a successful save.
    if (SaveFeature(feature))
        RedrawFeature(feature);
    return scope.End();
}

// ---------------------------------------------------------------- joining

bool CQuillonView::JoinFeatures(QWidget*, CUserFeature* first, CUserFeature* second)
{
    if (!first || !second || !m_pDocument)
        return false;
    // A feature joined to itself would be appended to itself and then deleted.
    if (first == second || (first->GetId() != 0 && first->GetId() == second->GetId()))
        return false;
    // Two tracks or routes join their paths, and two navigation routes join their points. A mixed
    // pair is refused.
    const bool paths = first->IsTrackOrRoute() && second->IsTrackOrRoute();
    const bool navRoutes = first->GetType() == uftNavigationRoute && second->GetType() == uftNavigationRoute;
    if (!paths && !navRoutes)
        return false;
    const std::string firstName(first->GetName());
    const std::string secondName(second->GetName());
    // Answering No returns before either feature is converted or written.
    if (!Ask("Features " + firstName + " and " + secondName + " will be joined in that order.\n" +
                 "All non-route information in " + secondName + " will be discarded.\n" + secondName +
                 " will be deleted.\nDo you wish to continue with this?",
             "Warning"))
        return false;
    if (paths) {
        // A failed conversion returns false even after the user confirmed.
        if (!ConvertToSeriesGrid(first) || !ConvertToSeriesGrid(second))
            return false;
        const CGeoPoint a = first->GetEndPoint();
        const CGeoPoint b = second->GetEndPoint();
        // The gap between the two end points is compared with the first feature's length. For
        // example, a 300 m gap on a 2000 m track gives 0.15 and the user is asked, while 150 m
        // gives 0.075 and no question. A zero-length first feature skips the check.
        const double gap = std::sqrt(static_cast<double>(a.SquaredGridDistance(b)));
        const double length = first->PathRef().GetGridLength();
        if (length > 0 && gap / length > 0.1 &&
            !Ask("Joint gap is " + std::to_string(static_cast<int64_t>(gap)) +
                     "m\nPossibly due to wrong ends being joined\nContinue with join?",
                 "Warning", MessageIcon::Warning))
            return false;
    }

    // Both references last through the delete of second, which may drop the view's other
    // references.
    first->AddRef();
    second->AddRef();
    HeldSelection held = HoldSelection();
    bool stored = false;
    {
        FeatureOperationScope scope(*this);
        // Both features are noted, so a failed operation reads both back from the file.
        m_pOperation->NoteFeature(first);
        m_pOperation->NoteFeature(second);
        // One step holds first as changed and second as deleted. Both copies are taken before any
        // reversing or appending.
        CUndoItem* step = PushUndoForFeature(first, ukJoin);
        step->AddChangedCopy(first);
        step->AddDeletedCopy(second);
        if (paths) {
            // first is reversed when its join end is 1, and second when its join end is 2. Join
            // end 0 leaves either one as it is.
            if (first->GetJoinEnd() == 1)
                first->Reverse();
            if (second->GetJoinEnd() == 2)
                second->Reverse();
            CGeoPath& head = first->GetPath();
            CGeoPath& tail = second->GetPath();
            // Only one side is restamped. If head's time order is 1, all its points take tail's
            // first time. Otherwise, if tail's order is 1, all of tail's points take head's last
            // time.
            if (head.GetTimeOrder() == 1 && !tail.IsEmpty())
                SetAllTimes(head, tail.GetAt(0).time);
            else if (tail.GetTimeOrder() == 1 && !head.IsEmpty())
                SetAllTimes(tail, head.GetAt(head.GetCount() - 1).time);
            head.Append(tail);
        } else if (CDatabaseObjectCollection* children = second->FindChildren()) {
            CDatabaseObjectCollection* joined = first->GetChildren();
            for (int i = 0; i < children->GetCount(); ++i) {
                if (children->GetIdAt(i) != 0)
                    joined->AppendId(children->GetIdAt(i));
                else if (auto* point = dynamic_cast<CUserFeature*>(children->GetAt(i)))
                    joined->Add(point);
            }
            first->RebuildNavRoutePath();
        }
        first->InvalidateBounds();
        // second is deleted only when first was saved.
        if (SaveFeature(first))
            DeleteFeature(second, false, nullptr);
        ReloadVisibleFeatures();
        stored = scope.End();
    }
    ReleaseSelection(held, !stored);
    // The join end is cleared only on success. A failed join keeps first's chosen end.
    if (stored) {
        first->SetJoinEnd(0);
        RedrawFeature(first);
    }
    first->Release();
    second->Release();
    update();
    return stored;
}

// Clears the join end, redraws the feature and drops the reference OnJoin took. Does nothing but
// clear the flag when no join is pending.
void CQuillonView::StopJoining()
{
    if (m_pJoinFeature) {
        m_pJoinFeature->SetJoinEnd(0);
        RedrawFeature(m_pJoinFeature);
        m_pJoinFeature->Release();
        m_pJoinFeature = nullptr;
    }
    m_bJoining = false;
}

// Any earlier join is stopped first, so its reference is released. The end nearer the click
// becomes the join end. The conversion result is not checked.
void CQuillonView::OnJoin()
{
    if (!m_pContextFeature)
        return;
    StopJoining();
    m_bJoining = true;
    m_pJoinFeature = m_pContextFeature;
    m_pJoinFeature->AddRef();
    ConvertToSeriesGrid(m_pJoinFeature);
    const CGroundPoint at = GetContextPoint();
    m_pJoinFeature->ChooseNearerEnd(at.north, at.east);
    RedrawFeature(m_pJoinFeature);
}

void CQuillonView::OnJoinToThis()
{
    // Needs a join in progress and a feature under the click.
    if (!m_bJoining || !m_pJoinFeature || !m_pContextFeature)
        return;
    CUserFeature* second = m_pContextFeature;
    // A feature joins nothing to itself; its join end stays chosen.
    if (second == m_pJoinFeature || second->GetId() == m_pJoinFeature->GetId())
        return;
    // The reference is held over JoinFeatures, which deletes second when the join succeeds.
    second->AddRef();
    ConvertToSeriesGrid(second);
    const CGroundPoint at = GetContextPoint();
    second->ChooseNearerEnd(at.north, at.east);
    RedrawFeature(second);
    update();
    // Success ends joining mode. Failure or a No answer keeps the first feature waiting, so
    // another target can be picked, and clears only second's end.
    if (JoinFeatures(this, m_pJoinFeature, second)) {
        SetContextFeature(0);
        m_pJoinFeature->Release();
        m_pJoinFeature = nullptr;
        m_bJoining = false;
    } else {
        second->SetJoinEnd(0);
        RedrawFeature(second);
    }
    second->Release();
}

void CQuillonView::OnStopJoining()
{
    StopJoining();
}

// ---------------------------------------------------------------- conversion

bool CQuillonView::ConvertTrackToNavRoute(CUserFeature* track, int maxPoints, uint32_t deviationMetres,
                                          bool showNames)
{
    if (!track || !track->IsTrackOrRoute() || !m_pDocument || !ConvertToSeriesGrid(track))
        return false;
    // The wait cursor stays for the whole conversion.
    tarnwick::WaitCursor wait;
    // The square in unsigned 64 bits: deviations beyond 46,340 m would
    // overflow 32, and the largest unsigned 32-bit one a signed 64.
    const uint64_t squared = static_cast<uint64_t>(deviationMetres) * deviationMetres;
    // The square is clamped to the int32 maximum. For example, 100 m gives 10,000, while 50,000 m
    // gives 2,500,000,000, which is clamped to 2,147,483,647.
    const int tolerance = static_cast<int>(std::min<uint64_t>(squared, std::numeric_limits<int32_t>::max()));
    std::unique_ptr<CGeoPath> points = track->PathRef().ThinByDeviation(maxPoints, tolerance);
    // A null or empty result returns false before any id is taken or anything is written.
    if (!points || points->IsEmpty())
        return false;
    const int count = points->GetCount();

    // The route gets its own reference, released at the end whether it was stored or not.
    auto* route = new CUserFeature;
    route->AddRef();
    std::vector<CUserFeature*> places;
    bool stored = false;
    {
        FeatureOperationScope scope(*this);
        // count+1 ids in a row: firstId for the route and the ones after it for the places. For 5
        // points from id 100, the route is 100 and the places are 101 to 105. A result of 0 skips
        // every write.
        const uint32_t firstId = TakeNewFeatureIds(count + 1);
        if (firstId != 0) {
            // The route copies the track's properties, then gets an empty path of the same grid
            // kind. GetChildren gives it a child collection.
            route->CopyFrom(track);
            route->SetManager(m_pDocument);
            route->SetPath(CGeoPath(track->PathRef().GetGridKind()));
            route->SetType(uftNavigationRoute);
            route->GetChildren();
            route->SetTrackColor(m_Options.RouteColor);
            route->SetLayout(7 - track->GetLayout());
            route->SetName("Nav route generated from " + std::string(track->GetName()));
            route->SetId(firstId);
            // Places are named Z followed by consecutive numbers starting at GetNextFreeNumber's
            // result, e.g. Z41, Z42, Z43.
            const uint32_t firstNumber = GetNextFreeNumber(count);
            // The loop stops on a scope failure or a refused insert. Places made so far stay in
            // places and are released below.
            for (int i = 0; i < count && !scope.HasFailed(); ++i) {
                auto* place = new CUserFeature;
                place->AddRef();
                places.push_back(place);
                place->SetType(uftPlace);
                CGeoPoint root = points->GetAt(i);
                // Each root is put into the route's grid kind before it becomes the place's
                // position.
                root.EnsureGrid(route->PathRef().GetGridKind());
                place->SetRoot(root);
                const CStringX name = "Z" + std::to_string(firstNumber + static_cast<uint32_t>(i));
                place->SetName(name);
                place->SetShortName(name);
                place->SetDontShowName(!showNames);
                place->SetId(firstId + 1 + static_cast<uint32_t>(i));
                place->SetFontSize(m_Options.FeatureFontHeight);
                place->SetFontColor(m_Options.FeatureFontColor);
                place->SetTrackColor(m_Options.PointColor);
                place->SetGroup1(track->GetGroup1());
                place->SetGroup2(track->GetGroup2());
                place->SetManager(m_pDocument);
                if (!RaiseFeatureEvent(place, ObjectInserted))
                    break;
                // A place joins the route only after its insert event succeeded.
                route->AddChild(place);
                UpdateFeatureRow(place);
                RedrawFeature(place);
            }
            // The route is inserted only after all its places were, and only if nothing failed.
            if (!scope.HasFailed()) {
                UpdateFeatureRow(route);
                RaiseFeatureEvent(route, ObjectInserted);
            }
            if (!scope.HasFailed()) {
                // The undo step is pushed only when every write succeeded. It records the route
                // and every place as created.
                CUndoItem* step = PushUndoItem("", ukNavRouteFromTrack);
                step->AddCreatedCopy(route);
                for (CUserFeature* place : places)
                    step->AddCreatedCopy(place);
            }
        }
        stored = scope.End();
    }
    // Drops the loop's references to all places, whether stored or not.
    for (CUserFeature* place : places)
        place->Release();
    // The screen is refreshed only on success.
    if (stored) {
        RedrawFeature(route);
        MoveMarker(0, 0);
        ReloadVisibleFeatures();
        InvalidateWindow();
    }
    route->Release();
    update();
    return stored;
}
