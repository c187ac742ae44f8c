#include "foundation/WinAppX.h"

#include "foundation/DefaultPlacement.h"
#include "foundation/KeepOnScreen.h"
#include "foundation/ParameterStreamer.h"
#include "platform/Screens.h"
#include "platform/SettingsStore.h"
#include "platform/WindowFrame.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

#include <atomic>
#include <cstdint>

namespace {
std::atomic<CWinAppX*> g_app {nullptr};
}

CWinAppX::CWinAppX()
{
    CWinAppX* none = nullptr;
    g_app.compare_exchange_strong(none, this);
}

CWinAppX::~CWinAppX()
{
    CWinAppX* self = this;
    g_app.compare_exchange_strong(self, nullptr);
}

CWinAppX* CWinAppX::GetApp()
{
    return g_app.load();
}

void CWinAppX::LoadAppState(std::string_view valueName)
{
    CByteStream stream;
    ReadSettingsBlob(valueName, stream);
    m_appStateData.Load(stream);
}

void CWinAppX::SaveAppState(std::string_view valueName)
{
    CByteStream stream;
    m_appStateData.Save(stream);
    WriteSettingsBlob(valueName, stream);
}

void CWinAppX::ReadSettingsBlob(std::string_view valueName, CByteStream& stream)
{
    stream.Clear();
    std::vector<uint8_t> bytes = tarnwick::ReadSettingsBytes(valueName);
    if (!bytes.empty() && bytes.size() <= static_cast<size_t>(INT32_MAX))
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    stream.SetPosition(0);
}

void CWinAppX::WriteSettingsBlob(std::string_view valueName, const CByteStream& stream)
{
    tarnwick::WriteSettingsBytes(valueName, stream.GetData(), static_cast<size_t>(stream.GetSize()));
}

int CWinAppX::ExitInstance()
{
    m_windowFonts.RemoveAll();
    return 0;
}

// ---- Start-up -----------------------------------------------------------

bool CWinAppX::InitInstance()
{
    SetRegistryKey();
    LoadAppState(kAppStateValueName);
    return true;
}

void CWinAppX::SetRegistryKey()
{
    if (QCoreApplication::instance()) {
        QCoreApplication::setOrganizationName(tarnwick::kSettingsOrganisation);
        QCoreApplication::setApplicationName(tarnwick::kSettingsApplication);
    }
}

// ---- Window state: placements, dialog positions, list columns, fonts, printers ----

namespace {

constexpr int kShowNormal = 1;
constexpr int kShowMinimised = 2;
constexpr int kShowMaximised = 3;

int32_t Signed(uint32_t value)
{
    return static_cast<int32_t>(value);
}

CStringX IndexedKey(char prefix, int index)
{
    return CStringX(std::string(1, prefix) + std::to_string(index));
}

// A stored logical font only counts when something of it was stored.
bool IsStoredFont(const LogFont& font)
{
    return font.faceName[0] != 0 || font.height != 0;
}

} // namespace

void CWinAppX::SaveDialogPosition(std::string_view valueName, QWidget* dialog)
{
    if (!dialog)
        return;
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        SaveWindowCorner(block, dialog);
    }
    WriteSettingsBlob(valueName, stream);
}

void CWinAppX::RestoreDialogPosition(std::string_view valueName, QWidget* dialog)
{
    if (!dialog)
        return;
    CByteStream stream;
    ReadSettingsBlob(valueName, stream);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    RestoreWindowCorner(block, dialog);
}

// Corners and rectangles are those of the window's own area: it is placed
// exactly there whether or not the window manager has framed the window yet
// (on X11 the frame is known only after the window first shows), so a window
// reopens where it was left.
//
// The corner and the rectangle have no room for a maximised (or minimised)
// state: a window closed so keeps the area a restore gives back, not the
// screen's, which it would otherwise open at from then on.
void CWinAppX::SaveWindowCorner(CParameterStreamer& block, const QWidget* window)
{
    const QPoint corner = RestoredArea(*window).topLeft();
    block.PutUInt("L", static_cast<uint32_t>(corner.x()));
    block.PutUInt("T", static_cast<uint32_t>(corner.y()));
}

void CWinAppX::SaveWindowArea(CParameterStreamer& block, const QWidget* window)
{
    SaveWindowCorner(block, window);
    const QRect area = RestoredArea(*window);
    block.PutUInt("R", static_cast<uint32_t>(area.left() + area.width()));
    block.PutUInt("B", static_cast<uint32_t>(area.top() + area.height()));
}

void CWinAppX::RestoreWindowCorner(const CParameterStreamer& block, QWidget* window)
{
    // Nothing stored (a corner of (0, 0) is stored as nothing too).
    if (block.GetString("L").empty() && block.GetString("T").empty()) {
        tarnwick::PlaceAtDefault(window);
        return;
    }
    // Widened for its title first, as it would be when it shows: widened
    // after, around its centre, it would move by that at every opening.
    QRect area = window->geometry();
    area.setWidth(std::max(area.width(), tarnwick::TitleBarWidth(window)));
    area.moveTopLeft(QPoint(Signed(block.GetUInt("L")), Signed(block.GetUInt("T"))));
    tarnwick::SetWindowArea(window, tarnwick::KeepAreaOnScreen(window, area));
}

void CWinAppX::SaveWindowPlacement(std::string_view valueName, QWidget* window, bool withFont)
{
    if (!window)
        return;
    CByteStream stream;
    SaveWindowPlacement(window, stream, withFont ? &m_windowFonts : nullptr);
    WriteSettingsBlob(valueName, stream);
}

bool CWinAppX::RestoreWindowPlacement(std::string_view valueName, QWidget* window, bool withFont,
                                      bool onlyIfStored)
{
    if (!window)
        return false;
    CByteStream stream;
    ReadSettingsBlob(valueName, stream);
    const bool stored = stream.GetSize() > 0;
    if (onlyIfStored && !stored)
        return false;
    RestoreWindowPlacement(window, stream, withFont ? &m_windowFonts : nullptr);
    return stored;
}

QRect CWinAppX::RestoredArea(const QWidget& window)
{
    const bool normalNow = !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    const QRect normal = window.normalGeometry();
    return normalNow || !normal.isValid() ? window.geometry() : normal;
}

void CWinAppX::SaveWindowPlacement(QWidget* window, CByteStream& stream, const CWndFontMap* fonts)
{
    if (!window)
        return;
    int command = window->isMaximized() ? kShowMaximised : window->isMinimized() ? kShowMinimised : kShowNormal;
    CParameterStreamer block(stream, CParameterStreamer::modeWrite);
    block.PutUInt("CMD", static_cast<uint32_t>(command));
    SaveWindowArea(block, window);
    if (fonts) {
        if (const LogFont* font = fonts->FindLogFont(window))
            block.PutLogFont("FN", *font);
    }
}

void CWinAppX::RestoreWindowPlacement(QWidget* window, CByteStream& stream, CWndFontMap* fonts)
{
    if (!window)
        return;
    QSize full = tarnwick::FullScreenClientSize();
    if (stream.GetSize() == 0) {
        tarnwick::PlaceAtDefault(window);
        window->showNormal();
        return;
    }
    stream.SetPosition(0);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    if (fonts) {
        // A block without a font leaves the window's font as it is.
        LogFont font = block.GetLogFont("FN");
        if (IsStoredFont(font))
            fonts->Apply(window, &font);
    }
    bool maximised = block.GetUInt("CMD") == kShowMaximised;
    // In 64 bits: damaged values must not overflow on the way to a sane rectangle.
    int64_t left = Signed(block.GetUInt("L"));
    int64_t top = Signed(block.GetUInt("T"));
    int64_t right = Signed(block.GetUInt("R"));
    int64_t bottom = Signed(block.GetUInt("B"));
    if (right == 0)
        right = left + full.width() / 2;
    if (bottom == 0)
        bottom = top + full.height() / 2;
    right = std::max(right, left + full.width() / 4);
    bottom = std::max(bottom, top + full.height() / 4);
    // No window is wider or taller than a few screens; the rest is damage.
    int64_t width = std::min<int64_t>(right - left, 8 * int64_t(full.width()));
    int64_t height = std::min<int64_t>(bottom - top, 8 * int64_t(full.height()));
    constexpr int64_t kFar = 1 << 24;
    QRect rect(static_cast<int>(std::clamp<int64_t>(left, -kFar, kFar)),
               static_cast<int>(std::clamp<int64_t>(top, -kFar, kFar)), static_cast<int>(width),
               static_cast<int>(height));
    if (tarnwick::IsBelowMinimum(window, rect.size()))
        tarnwick::PlaceAtDefault(window);
    else
        tarnwick::PlaceArea(window, rect);
    if (maximised)
        window->showMaximized();
    else
        window->showNormal();
    window->update();
}

void CWinAppX::SaveListColumns(std::string_view valueName, QTreeView* list)
{
    if (!list)
        return;
    CByteStream stream;
    {
        CParameterStreamer block(stream, CParameterStreamer::modeWrite);
        int columns = list->header()->count();
        block.PutUInt("CT", static_cast<uint32_t>(columns));
        for (int i = 0; i < columns; ++i)
            block.PutUInt(IndexedKey('C', i), static_cast<uint32_t>(list->isColumnHidden(i) ? 0 : list->columnWidth(i)));
        if (QItemSelectionModel* selection = list->selectionModel()) {
            QModelIndexList rows = selection->selectedRows();
            std::vector<int> selected;
            for (const QModelIndex& index : rows)
                if (!index.parent().isValid())
                    selected.push_back(index.row());
            std::sort(selected.rbegin(), selected.rend());
            for (int row : selected)
                block.PutBool(IndexedKey('S', row), true);
        }
    }
    WriteSettingsBlob(valueName, stream);
}

void CWinAppX::RestoreListColumns(std::string_view valueName, QTreeView* list)
{
    if (!list)
        return;
    CByteStream stream;
    ReadSettingsBlob(valueName, stream);
    if (stream.GetSize() == 0)
        return;
    bool updates = list->updatesEnabled();
    list->setUpdatesEnabled(false);
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    int columns = static_cast<int>(std::min<uint32_t>(block.GetUInt("CT"), static_cast<uint32_t>(list->header()->count())));
    for (int i = 0; i < columns; ++i) {
        int32_t width = Signed(block.GetUInt(IndexedKey('C', i)));
        // No column was saved with a negative width: leave such a column as it is.
        if (width < 0)
            continue;
        // A zero width hides the column, as it did where the state was saved.
        list->setColumnHidden(i, width == 0);
        if (width > 0)
            list->setColumnWidth(i, std::min(width, 32767));
    }
    QAbstractItemModel* model = list->model();
    QItemSelectionModel* selection = list->selectionModel();
    if (model && selection) {
        QModelIndex highest;
        for (int row = model->rowCount() - 1; row >= 0; --row) {
            if (!block.GetBool(IndexedKey('S', row)))
                continue;
            QModelIndex index = model->index(row, 0);
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            if (!highest.isValid())
                highest = index;
        }
        if (highest.isValid())
            list->scrollTo(highest, QAbstractItemView::EnsureVisible);
    }
    list->setUpdatesEnabled(updates);
}

void CWinAppX::SavePrinterSettings(std::string_view valueName, const CPrinter& printer)
{
    CByteStream stream;
    printer.Save(stream);
    WriteSettingsBlob(valueName, stream);
}

bool CWinAppX::LoadPrinterSettings(std::string_view valueName, CPrinter& printer)
{
    CByteStream stream;
    ReadSettingsBlob(valueName, stream);
    // An empty record would zero the margins and the font height: keep the printer as it is.
    if (stream.GetSize() == 0)
        return false;
    printer.Load(stream);
    return true;
}

void CWinAppX::SetWindowFont(QWidget* window, const LogFont* font)
{
    m_windowFonts.Apply(window, font);
}

const QFont* CWinAppX::FindWindowFont(const QWidget* window) const
{
    return m_windowFonts.Find(window);
}

void CWinAppX::CopyWindowFont(QWidget* target, const QWidget* source)
{
    if (const LogFont* font = m_windowFonts.FindLogFont(source)) {
        LogFont copy = *font; // Apply replaces the entry the pointer refers to when target == source
        m_windowFonts.Apply(target, &copy);
    }
}
