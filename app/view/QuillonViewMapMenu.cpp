// The Map menu: one item per series present on disk, kept up to date by the
// housekeeping timer (the map drawn again when its series comes back), and
// the switch to the series chosen there.
#include "app/view/QuillonView.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/shell/MainFrame.h"
#include "render/BaseQuillonViewPort.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <filesystem>

using namespace tarnwick;

namespace {

constexpr const char* kPlaceholderText = "~";

bool IsPresentAt(const CStringX& path, bool packed)
{
    std::error_code error;
    return !path.IsEmpty() && (packed ? std::filesystem::is_regular_file(std::string(path), error)
                                      : std::filesystem::is_directory(std::string(path), error));
}

// Installed in the primary maps folder, or else in the secondary one.
bool IsPresent(const CSourceMap& series)
{
    return IsPresentAt(series.sPrimaryPath, series.bPacked) || IsPresentAt(series.sSecondaryPath, series.bPacked);
}

} // namespace

void CQuillonView::BuildMapMenu()
{
    CMainFrame* frame = GetMainFrame();
    CommandRouter* router = frame ? frame->GetRouter() : nullptr;
    QMenu* menu = router ? router->FindMenu(QStringLiteral("Map")) : nullptr;
    if (!menu)
        return;
    const QList<QAction*> items = menu->actions();
    if (!items.isEmpty() && items.first()->text() == QLatin1String(kPlaceholderText)) {
        menu->removeAction(items.first());
        delete items.first();
    }
    // The commands reach as far as 256 series.
    const int count = std::min(static_cast<int>(m_SourceMaps.size()), kLastMapCommand - kFirstMapCommand + 1);
    for (int i = 0; i < count; ++i) {
        const CSourceMap& series = *m_SourceMaps[static_cast<size_t>(i)];
        QAction* action = router->GetAction(kFirstMapCommand + i);
        const bool listed = action && menu->actions().contains(action);
        const bool present = IsPresent(series);
        if (listed && !present) {
            menu->removeAction(action);
        } else if (!listed && present) {
            router->AddCommand(menu, kFirstMapCommand + i, QString::fromStdString(series.GetSeriesName()));
            if (series.GetSeriesName() == m_strCurrentMap)
                RedrawMapFromDisk();
        }
    }
}

void CQuillonView::RedrawMapFromDisk()
{
    if (!m_pViewPort || !IsMapReady())
        return;
    // The segments read while the folder was gone are white: the viewport lets
    // go of all it keeps of the series, as a zoom step does, and the window is
    // drawn again from the files.
    m_pViewPort->SetZoom(m_nZoomIndex, false);
    InvalidateWindow();
}

void CQuillonView::UpdateMapCommand(CommandUpdate& update)
{
    const size_t index = static_cast<size_t>(update.GetId() - kFirstMapCommand);
    update.Enable(IsMapReady() && !m_bDrawing && !m_bMoving && !m_bBuildingNavRoute && !m_pNavigator &&
                  !m_pPreview && !m_b3DMode);
    if (index >= m_SourceMaps.size())
        return;
    const CStringX& name = m_SourceMaps[index]->sSeriesName;
    update.SetText(QString::fromStdString(name));
    update.SetCheck(name == m_strCurrentMap);
}

void CQuillonView::OnSelectMap(int command)
{
    SaveMapScale();
    SaveMapCentre();
    const CSourceMap* current = GetCurrentSourceMap();
    const size_t index = static_cast<size_t>(command - kFirstMapCommand);
    if (!current || index >= m_SourceMaps.size())
        return;
    const CSourceMap& chosen = *m_SourceMaps[index];
    if (!chosen.IsAvailable() || chosen.GetSeriesName() == m_strCurrentMap)
        return;
    const CStringX oldClass = current->GetClass();
    m_strCurrentMap = chosen.GetSeriesName();

    int step = m_nZoomIndex;
    switch (m_Options.ScaleMethod) {
    case 1:
        // Keeps the ground scale on screen about the same.
        if (current->fScale != 0)
            step = ZoomPercentToIndex(static_cast<double>(chosen.fScale) / current->fScale);
        break;
    case 2:
        step = m_Options.UserScale < 0 && !chosen.bPacked ? 0 : m_Options.UserScale;
        break;
    case 3:
        step = LoadMapScale(m_strCurrentMap);
        break;
    default:
        break;
    }
    m_nZoomIndex = std::clamp(step, chosen.iMinZoomStep, chosen.iMaxZoomStep);
    SaveViewSettings();
    SaveMapScale();
    // A series of the same class opens at the same place; another class has
    // places of its own.
    if (chosen.GetClass() != oldClass) {
        m_BackHistory.Clear();
        m_ForwardHistory.Clear();
    }
    CloseMap();
    if (CMainFrame* frame = GetMainFrame())
        if (CommandRouter* router = frame->GetRouter())
            router->PostCommand(ID_FILE_NEW);
}
