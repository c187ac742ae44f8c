// The view's small windows: the description popup and the distance display
// over the map, the legend and overview windows, the progress dialog of a
// long copy with the hold it puts on the view, the getting-started offer of
// the housekeeping timer and the map-image manager.
#include "app/view/QuillonView.h"

#include "app/commands/CommandRouter.h"
#include "app/mapimages/ManageMapImagesDialog.h"
#include "app/options/TabbedOptionsDialog.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonApp.h"
#include "app/windows/GettingStartedDialog.h"
#include "app/windows/LegendDialog.h"
#include "app/windows/OverviewDialog.h"
#include "app/windows/ProgressDialog.h"
#include "editing/photos/PictureDialog.h"
#include "foundation/FileLookup.h"
#include "foundation/Utilities.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "geodata/series/SourceMap.h"
#include "tools/search/SearchLocator.h"

using namespace tarnwick;

namespace {

constexpr int kManageMapImagesCommand = 232;
constexpr int kOptionsCommand = 31811;
constexpr int kOverviewWindowCommand = 31780;
constexpr int kLegendWindowCommand = 31863;
constexpr const char* kLegendSeriesId = "Legend";
constexpr const char* kLegendFolder = "Legends";
// After "Nothing" or the help, the offer waits this many ticks (about 36 hours).
constexpr int kPostponedTicks = -65535;
// After the map-image manager or the options, the first update is retried at once.
constexpr int kRetryTicks = 3;

// A legend window's title: the series' display name, its name when it has none.
CStringX TitleOfSeries(const CSourceMap& series)
{
    return series.GetDisplayName().IsEmpty() ? series.GetSeriesName() : series.GetDisplayName();
}

} // namespace

void CQuillonView::RegisterWindowCommands()
{
    OnCommand(kLegendWindowCommand, [this] { OnLegend(); });
    OnUpdateCommand(kLegendWindowCommand, [this](CommandUpdate& update) {
        const CSourceMap* series = GetCurrentSourceMap();
        update.Enable(IsFree() && series && !series->GetLegend().IsEmpty());
        update.SetCheck(m_hLegendWnd != nullptr);
    });
    OnCommand(kOverviewWindowCommand, [this] { OnOverview(); });
    OnUpdateCommand(kOverviewWindowCommand, [this](CommandUpdate& update) {
        update.Enable(IsMapReady());
        update.SetCheck(m_hOverviewWnd != nullptr);
    });
    // Both end in a reload of the maps, which a 3D flight or animation still
    // reads. Neither needs a map: the getting-started dialog offers the first without one.
    const auto updateReloading = [this](CommandUpdate& update) {
        update.Enable(!m_bGpsBusy && !m_hManageFeaturesWnd && !Is3DBusy() && !IsFlightPlaying());
    };
    OnCommand(kManageMapImagesCommand, [this] { OnManageMapImages(); });
    OnUpdateCommand(kManageMapImagesCommand, updateReloading);
    OnCommand(kOptionsCommand, [this] { OnOptions(); });
    OnUpdateCommand(kOptionsCommand, updateReloading);
}

// ---- The description popup and the distance display ----

const QFont* CQuillonView::MainWindowFont() const
{
    CWinAppX* app = CWinAppX::GetApp();
    return app ? app->FindWindowFont(GetMainFrame()) : nullptr;
}

void CQuillonView::ShowFeaturePopup(QPoint point)
{
    if (!m_PopupWnd.IsCreated() || !m_pContextFeature)
        return;
    m_PopupWnd.SetText(m_strPopupText);
    m_PopupWnd.SetMaximumSize(width() / 2, height() / 2);
    m_PopupWnd.SetTextFont(MainWindowFont());
    m_PopupWnd.SetShowIcon(!m_pContextFeature->GetPhotoPaths().empty());
    m_PopupWnd.ShowAt(point.x(), point.y());
}

void CQuillonView::ShowDistanceText(const CStringX& text)
{
    m_strDistanceText = text;
    if (!m_DistanceWnd.IsCreated())
        return;
    m_DistanceWnd.SetText(text);
    m_DistanceWnd.SetTextFont(MainWindowFont());
    m_DistanceWnd.ShowText();
}

void CQuillonView::ShowTotalDistance(double metres)
{
    ShowDistanceText(FormatTotalDistance(metres, m_Options.DistanceUnits));
}

void CQuillonView::ShowLegAndBearing(double total, double leg, double bearing)
{
    ShowDistanceText(FormatLegAndBearing(total, leg, bearing, m_Options.DistanceUnits));
}

// ---- Legend ----

CStringX CQuillonView::GetLegendBitmapPath() const
{
    const CSourceMap* series = GetCurrentSourceMap();
    const CStringX name = (series ? std::string(series->GetLegend()) : std::string()) + ".BMP";
    const CStringX folder = GetProgramFolder() + "/" + kLegendFolder;
    // The pictures come from Windows discs, whose names' case varies.
    const CStringX found = FindFileNoCase(folder, name);
    return found.IsEmpty() ? CStringX(folder + "/" + name) : found;
}

std::unique_ptr<CSourceMap> CQuillonView::MakeLegendSeries(const CStringX& name) const
{
    for (int row = 0; row < m_SeriesTable.GetRowCount(); ++row) {
        if (m_SeriesTable.GetString(row, "sSeriesID") != kLegendSeriesId ||
            m_SeriesTable.GetString(row, "sSeriesName") != name)
            continue;
        auto series = std::make_unique<CSourceMap>();
        series->LoadDescription(m_SeriesTable, row);
        series->SetDataFolder(GetProgramFolder());
        if (series->IsAvailable())
            return series;
    }
    return nullptr;
}

void CQuillonView::OnLegend()
{
    if (m_hLegendWnd) {
        m_hLegendWnd->close();
        m_hLegendWnd = nullptr;
        return;
    }
    const CSourceMap* series = GetCurrentSourceMap();
    if (!series || series->GetLegend().IsEmpty())
        return;
    // The window draws a series of its own: it may outlive this map.
    QWidget* owner = GetMainFrame() ? static_cast<QWidget*>(GetMainFrame()) : this;
    std::unique_ptr<CSourceMap> legend = MakeLegendSeries(series->GetLegend());
    if (!legend) {
        // No legend series: the legend's picture, white when it is missing.
        auto* picture = new CPictureDialog(owner);
        picture->SetFilePath(GetLegendBitmapPath());
        picture->SetPlacementName(std::string(series->GetLegend()));
        picture->SetNotifyWindow(this);
        picture->CreateAndShow(false);
        // The picture has no title of its own: the legend is titled by the series it explains.
        picture->setWindowTitle(QString::fromStdString(TitleOfSeries(*series)));
        picture->show();
        m_hLegendWnd = picture;
        return;
    }
    auto* dialog = new CLegendDialog(owner);
    dialog->SetOptions(m_Options);
    dialog->SetTitle(TitleOfSeries(*legend));
    dialog->show();
    dialog->SetLegendMap(std::move(legend));
}

// ---- Overview ----

void CQuillonView::OnOverview()
{
    if (m_hOverviewWnd) {
        m_hOverviewWnd->close();
        return;
    }
    auto* dialog = new COverviewDialog(this);
    dialog->SetMap(LoadLocatorMap());
    connect(dialog, &COverviewDialog::positionChosen, this, [this](int north, int east) { OnGoToNZMG(north, east); });
    dialog->show();
    m_hOverviewWnd = dialog;
    UpdateOverviewWindow();
}

// ---- Map images and getting started ----

void CQuillonView::OnManageMapImages()
{
    CManageMapImagesDialog dialog(this);
    dialog.exec();
}

void CQuillonView::OnOptions()
{
    // The housekeeping timer offers no dialog while this one is up.
    const bool wasInTimer = m_bInTimer;
    m_bInTimer = true;
    CTabbedOptionsDialog dialog(this);
    dialog.SetOptions(m_Options);
    dialog.SetGpsHost({[this, &dialog](CGPS& unit, const CQuillonOptions& options) {
                           return DescribeConnectedGps(unit, options, &dialog);
                       },
                       [](bool allow) {
                           if (CQuillonApp* app = GetApp())
                               app->AllowClose(allow);
                       }});
    const bool saved = dialog.exec() == QDialog::Accepted;
    m_bInTimer = wasInTimer;
    if (!saved)
        return;
    m_Options = dialog.GetOptions();
    SaveOptions();
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveAppState(CWinAppX::kAppStateValueName);
    ReloadMaps();
}

void CQuillonView::OfferGettingStarted()
{
    m_bInTimer = true;
    m_nInitTicks = 0;
    CGettingStartedDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        if (dialog.GetDontShowAgain()) {
            m_Options.DontShowGettingStartedDialog = true;
            SaveOptions();
        }
        CMainFrame* frame = GetMainFrame();
        CommandRouter* router = frame ? frame->GetRouter() : nullptr;
        switch (dialog.GetAnswer()) {
        case CGettingStartedDialog::kNothing:
            m_nInitTicks = kPostponedTicks;
            break;
        case CGettingStartedDialog::kMoveMaps:
            if (router)
                router->Execute(kManageMapImagesCommand);
            m_nInitTicks = kRetryTicks;
            break;
        case CGettingStartedDialog::kSetOptions:
            if (router)
                router->Execute(kOptionsCommand);
            m_nInitTicks = kRetryTicks;
            break;
        default:
            if (frame)
                frame->OnHelpContext(0);
            m_nInitTicks = kPostponedTicks;
            break;
        }
    }
    m_bInTimer = false;
}

// ---- Holding the view ----

CQuillonView::HoldScope::HoldScope(CQuillonView& view) : m_view(view)
{
    ++m_view.m_nHolds;
}

CQuillonView::HoldScope::~HoldScope()
{
    --m_view.m_nHolds;
}

CQuillonView::ProgressScope::ProgressScope(CQuillonView& view, const CStringX& caption)
    : m_hold(view), m_keepOpen([this] { return m_dialog && m_dialog->IsUnderWay(); })
{
    auto* dialog = new CProgressDialog(&view);
    dialog->SetCaption(caption);
    // Nothing of the main window takes input while the bar moves.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    dialog->adjustSize();
    dialog->move(view.mapToGlobal(QPoint((view.width() - dialog->width()) / 2, 0)));
    m_dialog = dialog;
}

CQuillonView::ProgressScope::~ProgressScope()
{
    delete m_dialog.data();
}

CProgressDialog* CQuillonView::ProgressScope::GetDialog() const
{
    return m_dialog.data();
}
