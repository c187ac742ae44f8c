// The view's editing modes: drawing and measuring with the drawing tools,
// moving a feature (to a right click or to typed coordinates), the tool commands, "Stop current operation", and ending
// the modes before the map closes.
#include "app/view/QuillonView.h"

#include "app/commands/CommandTable.h"
#include "app/shell/QuillonDoc.h"
#include "app/shell/MainFrame.h"
#include "app/undo/FeatureOperationScope.h"
#include "app/view/ViewFeatureDialogHost.h"
#include "editing/CoordSearchDialog.h"
#include "editing/UndoItem.h"
#include "foundation/CommandUpdate.h"
#include "foundation/ObjectManager.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"

#include <utility>

using namespace tarnwick;

namespace {

// The command numbers this file registers; kMoveToHereCommand and kMoveToCoordsCommand get no
// update handler here, and their handlers return unless a move is running.
enum EditCommand : int {
    kDrawCommand = 31794,
    kPencilCommand = 31801,
    kEraserCommand = 31802,
    kNudgeCommand = 31809,
    kBigNudgeCommand = 31862,
    kLineCommand = 31858,
    kMeasureCommand = 31866,
    kMoveCommand = 31810,
    kMoveToHereCommand = 106,
    kMoveToCoordsCommand = 108,
    kStopCurrentOperationCommand = 32016,
};

// The largest series scale the nudge tools work at (1:250,999).
constexpr int kLargestNudgeScale = 250999;

// The tool bar command of each tool, as DrawTool numbers them.
constexpr int kToolCommands[] = {kPencilCommand, kEraserCommand, kNudgeCommand, kLineCommand, kBigNudgeCommand};

} // namespace

// Each command gets a handler and, for most, an update handler that sets check, text and enabled
// state from the mode flags; the lambdas capture this, so they read the flags at each update, not
// at registration.
void CQuillonView::RegisterEditModeCommands()
{
    OnCommand(kDrawCommand, [this] { OnDrawFeature(); });
    OnUpdateCommand(kDrawCommand, [this](CommandUpdate& update) {
        update.SetCheck(m_bDrawing);
        // Enabled while drawing on a ready map, so the checked command can be chosen again, or
        // when the context feature is a track or route that OnDrawFeature will accept.
        update.Enable((IsMapReady() && m_bDrawing) || (m_pContextFeature && m_pContextFeature->IsTrackOrRoute()));
    });
    OnCommand(ID_STOP_DRAWING, [this] { OnStopDrawing(); });
    OnUpdateCommand(ID_STOP_DRAWING, [this](CommandUpdate& update) {
        update.SetText(m_bMeasuring ? QStringLiteral("Stop measuring") : QStringLiteral("Stop drawing"));
        update.Enable(m_bDrawing);
    });
    // Tool numbers 0 to 4 follow the order of kToolCommands, so this bound, that array and the
    // range check in SelectDrawTool must stay in step.
    for (int tool = 0; tool < 5; ++tool) {
        const int command = kToolCommands[tool];
        // The tool number is captured by value, so each command's lambda keeps its own index.
        OnCommand(command, [this, tool] { SelectDrawTool(tool); });
        if (command == kLineCommand)
            continue; // always offered
        // The two nudge tools also need a current series whose fScale is at most
        // kLargestNudgeScale: a series with fScale 50000 allows them, one with 1000000 does not,
        // and with no series they stay disabled.
        const bool nudge = tool == kNudgeTool || tool == kBigNudgeTool;
        OnUpdateCommand(command, [this, nudge](CommandUpdate& update) {
            const CSourceMap* series = GetCurrentSourceMap();
            update.Enable(IsFree() && (!nudge || (series && series->fScale <= kLargestNudgeScale)));
        });
    }
    OnCommand(kMeasureCommand, [this] { OnMeasureDistance(); });
    OnUpdateCommand(kMeasureCommand, [this](CommandUpdate& update) { update.Enable(IsFree()); });
    OnCommand(kMoveCommand, [this] { OnMoveFeature(); });
    OnUpdateCommand(kMoveCommand, [this](CommandUpdate& update) {
        update.SetCheck(m_bMoving);
        update.SetText(m_bMoving ? QStringLiteral("Stop moving") : QStringLiteral("Move"));
        // Enabled with a context feature to start a move, or during a move, to stop it, only while
        // the map is ready, the GPS is not busy and no manage-features window is open.
        update.Enable(m_pContextFeature != nullptr ||
                      (m_bMoving && IsMapReady() && !m_bGpsBusy && !m_hManageFeaturesWnd));
    });
    OnCommand(kMoveToHereCommand, [this] { OnMoveToHere(); });
    OnCommand(kMoveToCoordsCommand, [this] { OnMoveToCoords(); });
    OnCommand(kStopCurrentOperationCommand, [this] { OnStopCurrentOperation(); });
    // Esc is offered only while IsInEditMode reports a mode to end.
    OnUpdateCommand(kStopCurrentOperationCommand,
                    [this](CommandUpdate& update) { update.Enable(IsInEditMode()); });
}

bool CQuillonView::IsInEditMode() const
{
    // Building a navigation route, joining and presenting count as edit modes here, although
    // EndRunningMode stops only drawing and moving.
    return m_bBuildingNavRoute || m_bMoving || m_bDrawing || m_bJoining || m_bPresenting;
}

// Asking again for the feature already held, by a nonzero id, keeps it; any other id drops the
// held reference first, and id 0 leaves no context feature.
void CQuillonView::SetContextFeature(uint32_t id)
{
    if (m_pContextFeature && m_pContextFeature->GetId() == id && id != 0)
        return;
    if (m_pContextFeature) {
        m_pContextFeature->Release();
        m_pContextFeature = nullptr;
    }
    // LoadFeature's reference is the one the view holds.
    m_pContextFeature = id != 0 ? LoadFeature(id) : nullptr;
}

// Does nothing when no edit feature is held, so StopMoving can call it whether or not a feature
// was taken.
void CQuillonView::ReleaseEditFeature()
{
    if (!m_pEditFeature)
        return;
    m_pEditFeature->Release();
    m_pEditFeature = nullptr;
}

// Called before any mode starts, so that drawing and moving never both hold m_pEditFeature.
void CQuillonView::EndRunningMode()
{
    if (m_bDrawing)
        StopDrawing();
    if (m_bMoving)
        StopMoving();
}

// ---- Drawing and measuring ----

void CQuillonView::StartDrawing()
{
    // Without a context feature nothing changes and m_bDrawing stays false, which
    // StartDrawingNewFeature checks.
    if (!m_pContextFeature)
        return;
    m_bDrawing = true;
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowDrawToolbar(true);
    m_pEditFeature = m_pContextFeature;
    // The mode takes a reference of its own beside the context's, so either can be released
    // without freeing the feature under the other.
    m_pEditFeature->AddRef();
    m_pEditFeature->SetInEdit(true);
    // Every drawing session begins with the pencil tool.
    SelectDrawTool(kPencilTool);
    RedrawFeature(m_pEditFeature);
    // The figures are reset before ShowPathLength so that a previous session's numbers are not
    // shown.
    m_DistanceFigures = DistanceFigures();
    ShowPathLength();
}

void CQuillonView::StartDrawingNewFeature(CUndoItem* step)
{
    StartDrawing();
    // The step is kept only when drawing really began on the context feature, so StopDrawing can
    // remove it together with a new track left with fewer than two points.
    if (m_bDrawing && m_pEditFeature && m_pEditFeature == m_pContextFeature)
        m_pNewFeatureStep = step;
}

void CQuillonView::StopDrawing()
{
    m_bDrawing = false;
    // The step is taken and cleared at once, so nothing later, the delete below included, sees it
    // again.
    CUndoItem* newStep = std::exchange(m_pNewFeatureStep, nullptr);
    if (m_bLineActive)
        DrawRubberBand(); // takes the line away
    if (CMainFrame* frame = GetMainFrame())
        frame->ShowDrawToolbar(false);
    // The mode lets go of the feature before a measuring route is deleted,
    // so that the delete does not end the mode a second time.
    CUserFeature* feature = m_pEditFeature;
    m_pEditFeature = nullptr;
    if (feature) {
        feature->SetInEdit(false);
        // A measuring route exists only for its mode and is deleted whatever its length; a drawn
        // feature is kept unless it is a new one still short of two points.
        if (m_bMeasuring) {
            m_bMeasuring = false;
            DeleteFeature(feature, false, nullptr);
        } else if (newStep && feature->PathRef().GetCount() < 2) {
            // A new track left without a line would stay in the file unseen:
            // it goes with the step that made it. A failed delete leaves both.
            if (DeleteFeature(feature, false, nullptr))
                DiscardUndoStep(newStep);
        }
        // Redrawn out of edit before the mode's reference is released.
        RedrawFeature(feature);
        feature->Release();
    }
    // Cleared again for the case where no edit feature was held.
    m_bMeasuring = false;
    m_DistanceFigures = DistanceFigures();
    m_DistanceWnd.Hide();
    UpdateToolCursor();
}

void CQuillonView::OnStopDrawing()
{
    if (m_bDrawing)
        StopDrawing();
}

void CQuillonView::OnDrawFeature()
{
    // Only tracks and routes can be drawn, and a second request for the feature already being
    // drawn is ignored.
    if (!m_pContextFeature || !m_pContextFeature->IsTrackOrRoute())
        return;
    if (m_bDrawing && m_pEditFeature == m_pContextFeature)
        return;
    CUserFeature* feature = m_pContextFeature;
    // The extra reference keeps the feature alive while EndRunningMode may delete a measuring
    // route or release the mode's reference.
    feature->AddRef();
    EndRunningMode();
    if (feature->GetId() == 0) { // deleted with the mode it was in
        feature->Release();
        return;
    }
    // Ending the modes can change the context feature, so this feature becomes the context again
    // with its own reference.
    if (m_pContextFeature != feature) {
        if (m_pContextFeature)
            m_pContextFeature->Release();
        m_pContextFeature = feature;
        feature->AddRef();
    }
    if (m_pViewPort)
        m_pViewPort->ProjectFeature(feature);
    // Outside measuring, a ukDraw undo step records a copy of the feature as it was before drawing
    // changes it.
    if (!m_bMeasuring)
        PushUndoForFeature(feature, ukDraw)->AddChangedCopy(feature);
    StartDrawing();
    // Only the temporary reference goes; the context and edit references taken above remain.
    feature->Release();
}

void CQuillonView::OnMeasureDistance()
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!series || !m_pViewPort)
        return;
    EndRunningMode();
    CGeoPoint start;
    // The start point is the context ground position converted in the series' coordinate system;
    // if that fails no route is made.
    if (!start.SetFromGrid(m_ptContext.east, m_ptContext.north, 0, 0, series->GetCoordinateSystem()))
        return;
    auto* route = new CUserFeature;
    route->AddRef();
    route->SetType(uftRoute);
    route->SetName("Measure distance");
    route->SetFontSize(m_Options.FeatureFontHeight);
    route->SetFontColor(m_Options.FeatureFontColor);
    route->SetTrackColor(m_Options.TrackColor);
    route->SetRoot(start);
    CGeoPath path;
    path.AddPointInKind(start);
    route->SetPath(path);
    m_bMeasuring = true;
    // A route that cannot be saved is released, and measuring is switched back off before it ever
    // starts.
    if (!SaveFeature(route)) {
        m_bMeasuring = false;
        route->Release();
        return;
    }
    if (m_pContextFeature)
        m_pContextFeature->Release();
    m_pContextFeature = route; // the creation's reference passes on
    // StartDrawing adds the edit reference, so the route then has two.
    StartDrawing();
    RedrawFeature(route);
    update();
}

void CQuillonView::SelectDrawTool(int tool)
{
    // Out-of-range numbers are ignored, which keeps the index into kToolCommands valid.
    if (tool < 0 || tool > kBigNudgeTool)
        return;
    m_nDrawTool = tool;
    if (CMainFrame* frame = GetMainFrame())
        frame->CheckDrawTool(kToolCommands[tool]);
    UpdateToolCursor();
}

// ---- Moving ----

void CQuillonView::OnMoveFeature()
{
    // The Move command toggles: chosen during a move, it ends the move.
    if (m_bMoving) {
        StopMoving();
        return;
    }
    if (!m_pContextFeature)
        return;
    CUserFeature* feature = m_pContextFeature;
    feature->AddRef();
    EndRunningMode();
    // A feature deleted while the earlier mode ended (id 0), or one the viewport cannot project,
    // is given up with its reference and no move starts.
    if (feature->GetId() == 0 || (m_pViewPort && !m_pViewPort->ProjectFeature(feature))) {
        feature->Release();
        return;
    }
    m_bMoving = true;
    m_pEditFeature = feature; // the reference taken above is the mode's
    feature->SetMoving(true);
    MoveMarker(feature->RootRef().north, feature->RootRef().east);
    // The ukMove step holds the feature as it was, and the saves MovePointFeature makes later fall
    // under it.
    PushUndoForFeature(feature, ukMove)->AddChangedCopy(feature);
}

void CQuillonView::StopMoving()
{
    // A drag under way ends with its rectangle invalidated so it is repainted.
    if (m_bDragging) {
        InvalidateDragRect();
        m_bDragging = false;
    }
    if (m_pEditFeature)
        m_pEditFeature->SetMoving(false);
    // Releases the reference OnMoveFeature handed to the mode.
    ReleaseEditFeature();
    m_bMoving = false;
    MoveMarker(0, 0);
}

void CQuillonView::OnMoveToHere()
{
    if (!m_bMoving || !m_pEditFeature || !m_pViewPort)
        return;
    // The label's current rectangle is invalidated first so its old place is repainted.
    InvalidateScreenRect(m_pEditFeature->GetLabelRect(*m_pViewPort, nullptr));
    MovePointFeature(m_pEditFeature, m_ptContext);
    MoveMarker(m_ptContext.north, m_ptContext.east);
}

void CQuillonView::OnMoveToCoords()
{
    if (!m_bMoving || !m_pEditFeature)
        return;
    // Stored by MovePointFeature under the step Move pushed.
    ViewFeatureDialogHost host(*this);
    CCoordSearchDialog dialog(this);
    dialog.SetHost(&host);
    dialog.SetPoint(m_pEditFeature->GetRoot());
    dialog.SetPointGiven(true);
    dialog.SetPointEntry(true);
    // The dialog is modal, so the move may have ended while it was open; the mode is checked again
    // before its point is used.
    if (dialog.exec() != QDialog::Accepted || !m_bMoving || !m_pEditFeature)
        return;
    // The typed point becomes the context position, OnMoveToHere moves the feature to it, and the
    // map then goes there.
    m_ptContext = {dialog.GetPoint().north, dialog.GetPoint().east};
    OnMoveToHere();
    GoToPosition(m_ptContext.north, m_ptContext.east, false);
}

bool CQuillonView::MovePointFeature(CUserFeature* feature, CGroundPoint point)
{
    CSourceMap* series = GetCurrentSourceMap();
    if (!feature || !series || !m_pViewPort || !m_pViewPort->ProjectFeature(feature))
        return false;
    const CGeoPoint before = feature->GetRoot();
    // On a 3D series the altitude is read from the ground at the new point; otherwise the old
    // altitude is kept, and the time is always kept.
    const int altitude = series->b3D ? m_pViewPort->GetAltitude(point.north, point.east) : before.altitude;
    CGeoPoint root;
    // If the conversion fails the feature is left where it was.
    if (!root.SetFromGrid(point.east, point.north, altitude, before.time, series->GetCoordinateSystem()))
        return false;
    // Redrawn before and after the root changes, so both the old and the new position are
    // repainted.
    RedrawFeature(feature);
    feature->SetRoot(root);
    feature->InvalidateBounds();
    // The new root stays in memory even when the save fails; only the return value tells.
    const bool stored = SaveFeature(feature);
    RedrawFeature(feature);
    return stored;
}

// ---- Esc and the end of the modes ----

void CQuillonView::OnStopCurrentOperation()
{
    // Esc stops a 3D flight first, a presentation's among them: ending the
    // presentation alone would leave its flight playing.
    OnStopPlay();
    // One Esc ends one thing, checked in the order moving, navigation route, drawing, joining,
    // presenting; during a drag the first Esc cancels only the drag.
    if (m_bMoving) {
        if (m_bDragging) {
            InvalidateDragRect();
            m_bDragging = false;
            m_bButtonDown = false;
        } else {
            StopMoving();
        }
        return;
    }
    if (m_bBuildingNavRoute) {
        OnStopBuildingNavRoute();
        return;
    }
    if (m_bDrawing) {
        // An active rubber-band line is removed first and the length shown again; the next Esc
        // stops drawing.
        if (m_bLineActive) {
            DrawRubberBand();
            ShowPathLength();
        } else {
            StopDrawing();
        }
        return;
    }
    if (m_bJoining) {
        StopJoining();
        return;
    }
    if (m_bPresenting)
        OnStopPresentation();
}

// Without teardown the modes end through their usual stop paths; with teardown only flags and
// references are cleared and the route or track that must go is announced as deleted to the
// document.
void CQuillonView::EndEditModes(bool teardown)
{
    if (!teardown) {
        m_bLineActive = false;
        if (m_bDragging)
            InvalidateDragRect();
        m_bDragging = false;
        m_bButtonDown = false;
        EndRunningMode();
        EndNavRouteBuildingQuietly();
        return;
    }
    EndNavRouteBuildingQuietly();
    // The frame is going: flags and references only, and a measuring route
    // leaves the file.
    if (m_pEditFeature) {
        m_pEditFeature->SetInEdit(false);
        m_pEditFeature->SetMoving(false);
        CUserFeature* feature = m_pEditFeature;
        m_pEditFeature = nullptr;
        // One plain delete: no message can be shown now. A new track drawn
        // short of a line goes as a measuring route does.
        const bool undrawn = m_pNewFeatureStep && m_bDrawing && feature->PathRef().GetCount() < 2;
        // The deletion is announced only for a feature still holding an id and only when a
        // document exists.
        if ((m_bMeasuring || undrawn) && m_pDocument && feature->GetId() != 0)
            m_pDocument->OnObjectEvent(feature, ObjectDeleted);
        feature->Release();
    }
    // The new-feature step is forgotten here, not discarded.
    m_pNewFeatureStep = nullptr;
    m_bDrawing = m_bMeasuring = m_bMoving = m_bDragging = m_bLineActive = m_bButtonDown = false;
}
