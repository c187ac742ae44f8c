// The View menu that the view builds for the series shown, and the View
// menu's display toggles with the redraw they bring.
#include "app/view/QuillonView.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "app/view/ZoomSteps.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "render/BaseQuillonViewPort.h"
#include "render/3d/3DQuillonViewPort.h"

#include <QMenu>

#include <algorithm>

using namespace tarnwick;

namespace {

// The four commands that RegisterMenuCommands gives both a handler and an update handler; each
// flips one display setting.
enum ToggleCommand : int {
    kUserFeaturesOnScreen = 31813,
    kDubiousSpacing = 204,
    kHiddenFeatures = 31914,
    kDescriptionOnPopups = 31938,
};
// These ids are only added to the View menu; no handler or update handler is registered for them
// in this file.
constexpr int kOverviewCommand = 31780;
constexpr int kLegendCommand = 31863;
constexpr int kUserFeaturesOnPrintout = 31909;
constexpr int k3DCommand = 31991;
// "Zoom 75%" to "Zoom 200%" are offered for every series.
constexpr int kFirstFixedStep = 2;
constexpr int kLastFixedStep = 5;

// Takes the menu text from the command table; an id with no row still gets an item, labelled with
// its number as text, for example "204".
void AddTableCommand(CommandRouter& router, QMenu* menu, int id)
{
    const CommandInfo* row = FindCommand(id);
    router.AddCommand(menu, id, row ? QString::fromUtf8(row->text) : QString::number(id));
}

} // namespace

// Every toggle is checked from the value it flips, so the check mark follows the next update.
// kHiddenFeatures reads the member flag rather than m_Options. kDescriptionOnPopups is enabled on
// IsFree instead of IsMapReady.
void CQuillonView::RegisterMenuCommands()
{
    OnCommand(kUserFeaturesOnScreen, [this] { OnToggleUserFeaturesOnScreen(); });
    OnUpdateCommand(kUserFeaturesOnScreen, [this](CommandUpdate& update) {
        update.Enable(IsMapReady());
        update.SetCheck(m_Options.ShowUserFeaturesOnScreen);
    });
    OnCommand(kDubiousSpacing, [this] { OnToggleDubiousSpacing(); });
    OnUpdateCommand(kDubiousSpacing, [this](CommandUpdate& update) {
        update.Enable(IsMapReady());
        update.SetCheck(m_Options.ShowDubiousSpacing);
    });
    OnCommand(kHiddenFeatures, [this] { OnToggleHiddenFeatures(); });
    OnUpdateCommand(kHiddenFeatures, [this](CommandUpdate& update) {
        update.Enable(IsMapReady());
        update.SetCheck(m_bShowHiddenFeatures);
    });
    OnCommand(kDescriptionOnPopups, [this] { OnToggleDescriptionOnPopups(); });
    OnUpdateCommand(kDescriptionOnPopups, [this](CommandUpdate& update) {
        update.Enable(IsFree());
        update.SetCheck(m_Options.ShowDescriptionOnPopups);
    });
}

// Rebuilds the View menu from empty on each call. Without a viewport or a current series it
// returns with the menu left empty.
void CQuillonView::BuildViewMenu()
{
    CMainFrame* frame = GetMainFrame();
    CommandRouter* router = frame ? frame->GetRouter() : nullptr;
    QMenu* menu = router ? router->FindMenu(QStringLiteral("&View")) : nullptr;
    if (!menu)
        return;
    // The commands' actions belong to the window; the menu lets go of them.
    menu->clear();
    const CSourceMap* series = GetCurrentSourceMap();
    if (!m_pViewPort || !series)
        return;
    for (const ZoomStep& zoom : ZoomSteps()) {
        // Example: a series with iMinZoomStep 7 and iMaxZoomStep 9 gets steps 7 to 9 from its own
        // range plus the fixed steps 2 to 5; step 6 is left out.
        const bool inRange = zoom.step >= series->iMinZoomStep && zoom.step <= series->iMaxZoomStep;
        if (inRange || (zoom.step >= kFirstFixedStep && zoom.step <= kLastFixedStep))
            AddTableCommand(*router, menu, zoom.command);
    }
    AddTableCommand(*router, menu, ID_ZOOM_IN);
    AddTableCommand(*router, menu, ID_ZOOM_OUT);
    menu->addSeparator();
    AddTableCommand(*router, menu, kOverviewCommand);
    AddTableCommand(*router, menu, kLegendCommand);
    menu->addSeparator();
    // The casts give every element type int; otherwise the enumerators and the int constants would
    // not deduce one initializer_list type.
    for (int id : {int(kUserFeaturesOnScreen), kUserFeaturesOnPrintout, int(kHiddenFeatures), int(kDescriptionOnPopups)})
        AddTableCommand(*router, menu, id);
    menu->addSeparator();
    AddTableCommand(*router, menu, kDubiousSpacing);
    menu->addSeparator();
    AddTableCommand(*router, menu, ID_VIEW_STATUS_BAR);
    AddTableCommand(*router, menu, ID_VIEW_TOOLBAR);
    // The 3D command is added only for a series that has 3D data.
    if (series->b3D) {
        menu->addSeparator();
        AddTableCommand(*router, menu, k3DCommand);
    }
}

// ---- The toggles ----

void CQuillonView::OnToggleUserFeaturesOnScreen()
{
    // The new value is saved before the redraw, and only an active 3D viewport is told directly.
    m_Options.ShowUserFeaturesOnScreen = !m_Options.ShowUserFeaturesOnScreen;
    SaveOptions();
    if (m_b3DMode && m_p3DViewPort)
        m_p3DViewPort->SetShowUserFeatures(m_Options.ShowUserFeaturesOnScreen);
    RefreshUserFeatures();
}

void CQuillonView::OnToggleDubiousSpacing()
{
    m_Options.ShowDubiousSpacing = !m_Options.ShowDubiousSpacing;
    SaveOptions();
    RefreshUserFeatures();
}

void CQuillonView::OnToggleHiddenFeatures()
{
    // Not an option: every run starts without the hidden features.
    m_bShowHiddenFeatures = !m_bShowHiddenFeatures;
    // Without a viewport the flag still flips, but no viewport is told and nothing is redrawn.
    if (!m_pViewPort)
        return;
    m_pViewPort->SetShowHidden(m_bShowHiddenFeatures);
    if (m_b3DMode && m_p3DViewPort)
        m_p3DViewPort->SetShowHidden(m_bShowHiddenFeatures);
    RefreshUserFeatures();
    // In 2D, RefreshUserFeatures redraws only the visible features, so this repaints the whole
    // window in either mode.
    InvalidateWindow();
}

void CQuillonView::OnToggleDescriptionOnPopups()
{
    // Nothing is redrawn: HoverAt passes m_Options to GetTooltipText, so the next popup reads the
    // new value.
    m_Options.ShowDescriptionOnPopups = !m_Options.ShowDescriptionOnPopups;
    SaveOptions();
}

void CQuillonView::RefreshUserFeatures()
{
    // In 3D mode every scene segment is drawn again at the detail level.
    if (m_b3DMode && m_p3DViewPort) {
        m_p3DViewPort->ApplyDetailLevel();
        InvalidateWindow();
    } else if (m_pViewPort) {
        RedrawFeatures(m_pViewPort->GetVisibleFeatures());
    }
    // Previews are rebuilt even when neither viewport is present.
    RebuildPreviews();
}
