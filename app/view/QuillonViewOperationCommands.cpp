// The context-menu commands of the user-feature operations with their
// update handlers: Properties, Delete, New/Point feature, New/Track, the new
// route drawn at once, Split, Split at time gaps, Smooth, joining, Convert to
// nav route and Map object/Create user feature.
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "app/undo/FeatureOperationScope.h"
#include "editing/UndoItem.h"
#include "foundation/CommandUpdate.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "platform/MessageBox.h"
#include "render/BaseQuillonViewPort.h"

using namespace tarnwick;

namespace {

enum FeatureOperationCommand : int {
    kPropertiesCommand = 31830,
    kDeleteCommand = 31807,
    kNewPointFeatureCommand = 31825,
    kNewTrackCommand = 31972,
    kNewTrackInDrawModeCommand = 31824,
    kSplitCommand = 31847,
    kSplitAtTimeGapsCommand = 31912,
    kSmoothCommand = 32034,
    kJoinCommand = 31872,
    kJoinToThisCommand = 117,
    kStopJoiningCommand = 111,
    kConvertToNavRouteCommand = 31864,
    kCreateFromMapObjectCommand = 31984,
};

bool Ask(const std::string& text, const char* caption)
{
    return ShowMessageBox(text, caption, MessageButtons::YesNo) == MessageAnswer::Yes;
}

} // namespace

void CQuillonView::RegisterFeatureOperationCommands()
{
    auto ready = [this](CommandUpdate& update) { update.Enable(IsMapReady()); };
    auto free = [this](CommandUpdate& update) { update.Enable(IsFree()); };
    auto onPath = [this](CommandUpdate& update) {
        update.Enable(IsMapReady() && m_pContextFeature && m_pContextFeature->IsTrackOrRoute());
    };
    OnCommand(kPropertiesCommand, [this] { OnProperties(); });
    OnUpdateCommand(kPropertiesCommand,
                    [this](CommandUpdate& update) { update.Enable(IsMapReady() && m_pContextFeature); });
    OnCommand(kNewPointFeatureCommand, [this] { OnNewPointFeature(); });
    OnUpdateCommand(kNewPointFeatureCommand, ready);
    OnCommand(kNewTrackInDrawModeCommand, [this] { OnNewTrackInDrawMode(); });
    OnUpdateCommand(kNewTrackInDrawModeCommand, ready);
    OnCommand(kSplitAtTimeGapsCommand, [this] { OnSplitAtTimeGaps(); });
    OnUpdateCommand(kSplitAtTimeGapsCommand, onPath);
    OnCommand(kConvertToNavRouteCommand, [this] { OnConvertToNavRoute(); });
    OnUpdateCommand(kConvertToNavRouteCommand, free);

    OnCommand(kDeleteCommand, [this] { OnDeleteFeature(); });
    OnUpdateCommand(kDeleteCommand,
                    [this](CommandUpdate& update) { update.Enable(IsMapReady() && m_pContextFeature); });
    OnCommand(kNewTrackCommand, [this] { OnNewTrack(); });
    OnUpdateCommand(kNewTrackCommand, ready);
    OnCommand(kSplitCommand, [this] { OnSplitTrack(); });
    OnUpdateCommand(kSplitCommand, onPath);
    OnCommand(kSmoothCommand, [this] { OnRemoveExcessTrackPoints(); });
    OnUpdateCommand(kSmoothCommand, onPath);
    OnCommand(kJoinCommand, [this] { OnJoin(); });
    OnUpdateCommand(kJoinCommand, free);
    OnCommand(kJoinToThisCommand, [this] { OnJoinToThis(); });
    OnUpdateCommand(kJoinToThisCommand, free);
    OnCommand(kStopJoiningCommand, [this] { OnStopJoining(); });
    OnUpdateCommand(kStopJoiningCommand, free);
    OnCommand(kCreateFromMapObjectCommand, [this] { OnMapObjectCreateUserFeature(); });
    OnUpdateCommand(kCreateFromMapObjectCommand, ready);
}

CQuillonView::HeldSelection CQuillonView::HoldSelection() const
{
    HeldSelection held{m_pContextFeature, m_pJoinFeature, m_bJoining, m_pJoinFeature ? m_pJoinFeature->GetJoinEnd() : 0};
    for (CUserFeature* feature : {held.context, held.join})
        if (feature)
            feature->AddRef();
    return held;
}

void CQuillonView::ReleaseSelection(HeldSelection& held, bool restore)
{
    if (restore) {
        std::swap(m_pContextFeature, held.context);
        std::swap(m_pJoinFeature, held.join);
        m_bJoining = held.joining;
        if (m_pJoinFeature)
            m_pJoinFeature->SetJoinEnd(held.joinEnd);
    }
    for (CUserFeature* feature : {held.context, held.join})
        if (feature)
            feature->Release();
    held = {};
}

void CQuillonView::OnDeleteFeature()
{
    CUserFeature* feature = m_pContextFeature;
    if (!feature || !IsMapReady())
        return;
    feature->AddRef();
    const std::string name(feature->GetName());
    if (Ask("Do you really want to delete " + std::string(UserFeatureTypeName(feature->GetType())) + ":\n" + name +
                " ?",
            "Verify")) {
        const bool withChildren =
            feature->GetType() == uftNavigationRoute &&
            Ask("Would you like to delete all the waypoints in " + name + " from the map as well?", "Verify");
        HeldSelection held = HoldSelection();
        bool stored;
        {
            FeatureOperationScope scope(*this);
            CUndoItem* step = PushUndoForFeature(feature, ukDelete);
            step->AddDeletedCopy(feature);
            DeleteFeature(feature, withChildren, step);
            stored = scope.End();
        }
        ReleaseSelection(held, !stored);
    }
    feature->Release();
}

void CQuillonView::OnNewTrack()
{
    CGeoPoint position;
    if (!IsMapReady() || !GetContextPosition(position))
        return;
    CUserFeature* track = NewTrackAt(position);
    HeldSelection held = HoldSelection();
    bool stored;
    CUndoItem* step = nullptr;
    {
        FeatureOperationScope scope(*this);
        if (SaveFeature(track)) {
            if (m_pContextFeature)
                m_pContextFeature->Release();
            m_pContextFeature = track;
            track->AddRef();
            step = PushUndoForFeature(track, ukNew);
            step->AddCreatedCopy(track);
        }
        stored = scope.End();
    }
    ReleaseSelection(held, !stored);
    MoveMarker(0, 0);
    update();
    // The new track is drawn at once, once it is safely stored.
    if (stored && m_pContextFeature == track)
        StartDrawingNewFeature(step);
    track->Release();
}

void CQuillonView::OnSplitTrack()
{
    CUserFeature* feature = m_pContextFeature;
    if (!feature || !feature->IsTrackOrRoute() || !IsMapReady())
        return;
    feature->AddRef();
    const CGroundPoint at = GetContextPoint();
    MoveMarker(at.north, at.east);
    const bool split = Ask("Split track " + std::string(feature->GetName()) + " here ?", "Confirm");
    MoveMarker(0, 0);
    if (split)
        SplitTrack(feature, at);
    feature->Release();
}

void CQuillonView::OnRemoveExcessTrackPoints()
{
    CUserFeature* feature = m_pContextFeature;
    if (!feature || !feature->IsTrackOrRoute() || !IsMapReady())
        return;
    feature->AddRef();
    if (Ask("Remove excess points from " + std::string(feature->GetName()), "Confirm"))
        RemoveExcessTrackPoints(feature);
    feature->Release();
}
