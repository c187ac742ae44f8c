// The right button on the map: the menu for the mode and the feature under
// the mouse, made from the menus' items, brought up to date by the command
// router, run modally and its choice routed once it has closed.
#include "app/view/QuillonView.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/view/ContextMenus.h"
#include "foundation/CommandTarget.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <vector>

using namespace tarnwick;

namespace {

// Command ids of the moving menu built in code. They must match what the command router executes.
enum MenuCommand : int { kStopMoving = 31810, kMoveToHere = 106, kMoveToCoords = 108 };

// A null feature gives None. Navigation routes are tested before IsTrackOrRoute, so a route is
// NavRoute even if it also counts as a track or route. Everything else is Point.
ContextFeatureKind KindOf(const CUserFeature* feature)
{
    if (!feature)
        return ContextFeatureKind::None;
    if (feature->GetType() == uftNavigationRoute)
        return ContextFeatureKind::NavRoute;
    return feature->IsTrackOrRoute() ? ContextFeatureKind::TrackOrRoute : ContextFeatureKind::Point;
}

// The text comes from the command table, or from the command number when there is no row. The id
// attached here is read back by CommandIdOf when the item is chosen.
QAction* AddCommandItem(QMenu* menu, int command)
{
    const CommandInfo* row = FindCommand(command);
    QAction* action = menu->addAction(row ? QString::fromUtf8(row->text) : QString::number(command));
    CommandTarget::SetCommandId(action, command);
    // The main window's status bar shows the prompt of the item highlighted.
    if (row)
        action->setStatusTip(QString::fromUtf8(row->prompt));
    return action;
}

// The items of a menu; sub-menus one level deep. Feature commands carry the feature's name.
void FillMenu(QMenu& top, std::span<const ContextMenuItem> items, const CStringX& featureName = CStringX())
{
    // Items go into the current menu. Sub-menus are always added to top, so nesting is one level
    // deep. Without an EndSubMenu, all later items stay in the last sub-menu.
    QMenu* menu = &top;
    for (const ContextMenuItem& item : items) {
        switch (item.kind) {
        case ContextMenuItem::Command: {
            QAction* action = AddCommandItem(menu, item.command);
            // A caption in the item replaces the table's text.
            if (item.caption)
                action->setText(QString::fromUtf8(item.caption));
            break;
        }
        case ContextMenuItem::FeatureCommand: {
            QAction* action = AddCommandItem(menu, item.command);
            // The feature name and a space go in front, e.g. "Walk" and "Delete" give "Walk
            // Delete". An empty name leaves a leading space.
            action->setText(QString::fromStdString(featureName) + QLatin1Char(' ') + action->text());
            break;
        }
        case ContextMenuItem::Separator:
            menu->addSeparator();
            break;
        case ContextMenuItem::SubMenu:
            menu = top.addMenu(QString::fromUtf8(item.caption));
            break;
        case ContextMenuItem::EndSubMenu:
            menu = &top;
            break;
        }
    }
}

// Used only when the table has no items for the menu. The joining menu depends on both kinds and
// on whether the two features are the same. Unlisted menus get no commands.
std::vector<int> CodeMenuCommands(ContextMenuId id, const CUserFeature* joinFeature, const CUserFeature* contextFeature)
{
    switch (id) {
    case kJoiningMenu:
        return JoiningMenuCommands(KindOf(joinFeature), KindOf(contextFeature), joinFeature == contextFeature);
    case kMovingMenu:
        return {kStopMoving, kMoveToHere, kMoveToCoords};
    case kDrawingMenu:
        return {ID_STOP_DRAWING};
    default:
        return {};
    }
}

} // namespace

void CQuillonView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted so the event is not passed on to the parent.
    OnContextMenu(event->globalPos(), event->pos());
    event->accept();
}

void CQuillonView::OnContextMenu(QPoint globalPoint, QPoint point)
{
    // Guards against re-entry: the flag is set only while the popup's exec runs.
    if (m_bContextMenuOpen)
        return;
    ContextMenuState state;
    state.flightPlaying = IsFlightPlaying();
    state.mode3D = m_b3DMode;
    state.manageWindowOpen = m_hManageFeaturesWnd != nullptr;
    // Ready requires a map, an idle GPS, finished initialising and a viewport. When not ready, the
    // context feature and point are left as they were.
    state.ready = IsMapReady() && !m_bGpsBusy && !m_bInitialising && m_pViewPort;
    // The feature last hovered may lie elsewhere: a window over the map took
    // the mouse's moves while it was open. The menu is for the feature at the click.
    if (state.ready && !m_bDrawing)
        SetContextFeature(FeatureIdAt(point));
    state.presenting = m_bPresenting;
    state.joining = m_bJoining;
    state.moving = m_bMoving;
    state.drawing = m_bDrawing;
    state.buildingNavRoute = m_bBuildingNavRoute;
    state.userFeaturesShown = m_Options.ShowUserFeaturesOnScreen;
    const CSourceMap* series = GetCurrentSourceMap();
    // True only for a digital series whose format is 1.
    state.vectorSeries = series && series->bDigital && series->iDigitalFormat == 1;
    state.feature = KindOf(m_pContextFeature);
    state.featureIsBuiltRoute = m_pContextFeature && m_pContextFeature == m_pNavRoute;
    // Looks the context feature's id up among the built route's children.
    if (m_pNavRoute && m_pContextFeature && m_pNavRoute->FindChildren())
        state.pointInBuiltRoute = m_pNavRoute->FindChildren()->FindIndex(m_pContextFeature->GetId()) >= 0;

    // The feature menu offered while the management window is open acts at
    // the click too (Split, New point feature, Track).
    if (state.ready) {
        // The popup window is hidden, and the ground point of the click is stored for the commands
        // to use.
        m_PopupWnd.Hide();
        m_ptContext = ScreenPointToGround(point);
    }
    const ContextMenuId id = ChooseContextMenu(state);
    if (id == kNoContextMenu)
        return;

    QMenu menu(this);
    // Every branch puts its items in a sub-menu. UpdatePopupMenu shows the first sub-menu it
    // finds, never the top menu.
    if (id == kFeatureMenu) {
        BuildFeatureContextMenu(menu);
    } else if (id == kFeature3DMenu) {
        BuildFeatureContextMenu2(menu);
    } else {
        QMenu* popup = menu.addMenu(QString());
        std::span<const ContextMenuItem> items = ContextMenuItems(id);
        // Table items take priority; the commands built in code are the fallback.
        if (!items.empty())
            FillMenu(*popup, items);
        else
            for (int command : CodeMenuCommands(id, m_pJoinFeature, m_pContextFeature))
                AddCommandItem(popup, command);
    }
    UpdatePopupMenu(menu, globalPoint);
}

FeatureMenuFacts CQuillonView::ContextFeatureFacts() const
{
    // With no feature the facts stay at their defaults. Time order and thinning are checked only
    // for tracks and routes.
    FeatureMenuFacts facts;
    const CUserFeature* feature = m_pContextFeature;
    if (!feature)
        return facts;
    facts.feature = KindOf(feature);
    facts.hasPhotos = !feature->GetPhotoPaths().empty();
    facts.hasLink = !feature->GetLink().IsEmpty();
    if (feature->IsTrackOrRoute()) {
        facts.timeOrdered = feature->PathRef().IsTimeOrdered();
        facts.worthThinning = feature->PathRef().IsWorthThinning();
    }
    const CSourceMap* series = GetCurrentSourceMap();
    // The format is 0 unless the current series is digital.
    facts.digitalFormat = series && series->bDigital ? series->iDigitalFormat : 0;
    return facts;
}

void CQuillonView::BuildFeatureContextMenu(QMenu& menu)
{
    if (!m_pContextFeature)
        return;
    QMenu* context = menu.addMenu(QString::fromUtf8(kFeatureMenuCaption));
    FillMenu(*context, FeatureMenuItems(ContextFeatureFacts()), m_pContextFeature->GetName());
}

void CQuillonView::BuildFeatureContextMenu2(QMenu& menu)
{
    // Points get no 3D menu. The top menu is left without a sub-menu, so nothing is shown.
    if (!m_pContextFeature || KindOf(m_pContextFeature) == ContextFeatureKind::Point)
        return;
    QMenu* context = menu.addMenu(QString::fromUtf8(kFeatureMenuCaption));
    FillMenu(*context, FeatureMenu3DItems(ContextFeatureFacts()), m_pContextFeature->GetName());
}

// Finds the first action that owns a sub-menu, lets the router enable its items, then runs it
// modally at the click.
void CQuillonView::UpdatePopupMenu(QMenu& menu, QPoint globalPoint)
{
    QMenu* popup = nullptr;
    for (QAction* action : menu.actions())
        if ((popup = action->menu()))
            break;
    if (!popup)
        return;
    CMainFrame* frame = GetMainFrame();
    CommandRouter* router = frame ? frame->GetRouter() : nullptr;
    if (router)
        router->UpdateMenu(popup);
    int chosen = 0;
    // exec blocks, so the lambda writes chosen only while this call is running.
    connect(popup, &QMenu::triggered, this, [&chosen](QAction* action) { chosen = CommandTarget::CommandIdOf(action); });
    m_bContextMenuOpen = true;
    popup->exec(globalPoint);
    // Cleared before the command runs, so a command that opens another menu is not blocked by the
    // guard.
    m_bContextMenuOpen = false;
    // 0 means nothing was chosen. Without a router, nothing runs.
    if (chosen != 0 && router)
        router->Execute(chosen);
}
