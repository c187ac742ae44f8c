// CWinAppX: the application base class. It keeps the application-state store
// for the whole run and reads and writes the records kept in the user's
// settings between runs.
#pragma once

#include "foundation/AppStateData.h"
#include "foundation/ByteStream.h"
#include "foundation/LogFont.h"
#include "foundation/Printer.h"
#include "foundation/WndFontMap.h"

#include <QPointer>
#include <QWidget>

#include <string_view>

class CParameterStreamer;
class QFont;
class QTreeView;

class CWinAppX {
public:
    CWinAppX();
    virtual ~CWinAppX();
    CWinAppX(const CWinAppX&) = delete;
    CWinAppX& operator=(const CWinAppX&) = delete;

    // The one application object of the process, or null before it exists.
    static CWinAppX* GetApp();

    // Reads the value into the store, replacing what it held.
    void LoadAppState(std::string_view valueName);
    // Writes the whole store as the value.
    void SaveAppState(std::string_view valueName);

    CAppStateData& GetAppStateData() { return m_appStateData; }
    CByteStream* GetStream(std::string_view name) { return m_appStateData.GetStream(name); }
    void SetStream(std::string_view name, const CByteStream& stream) { m_appStateData.SetStream(name, stream); }

    // The stream is emptied and then holds the value's bytes (none when the
    // value is missing, empty or not binary); its position is 0.
    static void ReadSettingsBlob(std::string_view valueName, CByteStream& stream);
    // Stores all the stream's bytes, whatever its position. Failures are not
    // reported: the record is simply not written.
    static void WriteSettingsBlob(std::string_view valueName, const CByteStream& stream);

    // Runs at the end of the application's life, after the derived class's own work.
    virtual int ExitInstance();

    // ---- Start-up ---------------------------------------------------------
    // The value the application-state blob is kept in.
    static constexpr const char* kAppStateValueName = "TarnwickData";
    // Names the application after the maker and the product, so that every
    // record lives under their key, then loads the application-state blob.
    virtual bool InitInstance();
    // The naming alone: before any record is read or written.
    void SetRegistryKey();

    // ---- Window state: placements, dialog positions, list columns, fonts, printers ----
    // The main window: dialogs take its font and send it their help requests.
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }
    QWidget* GetMainWindow() const { return m_mainWindow.data(); }

    // "L" and "T" of the window's outer top-left corner on the screen.
    void SaveDialogPosition(std::string_view valueName, QWidget* dialog);
    void RestoreDialogPosition(std::string_view valueName, QWidget* dialog);
    // The same corner written into or read from a block the caller gives; a
    // corner off every screen comes back on the nearest one, and a window
    // with no corner stored is centred on the main window. A window that is
    // maximised or minimised keeps the corner of its restored area.
    static void SaveWindowCorner(CParameterStreamer& block, const QWidget* window);
    static void RestoreWindowCorner(const CParameterStreamer& block, QWidget* window);
    // The restored area's rectangle: the corner and "R", "B".
    static void SaveWindowArea(CParameterStreamer& block, const QWidget* window);
    // The area the window has when it is neither maximised, minimised nor
    // full screen: its area now when it is normal, else the one a restore
    // gives back.
    static QRect RestoredArea(const QWidget& window);

    // "CMD" (3 maximised, 2 minimised, 1 normal), the normal rectangle "L", "T",
    // "R", "B" and, with the font and when one is remembered for it, the window's
    // font "FN". The restore shows the window; with nothing stored (and not
    // only-if-stored) or a rectangle below the window's minimum it opens at its
    // default size centred on the main window. True when a placement was stored.
    void SaveWindowPlacement(std::string_view valueName, QWidget* window, bool withFont);
    bool RestoreWindowPlacement(std::string_view valueName, QWidget* window, bool withFont, bool onlyIfStored);
    // The same block written into or read from a stream the caller gives.
    static void SaveWindowPlacement(QWidget* window, CByteStream& stream, const CWndFontMap* fonts);
    static void RestoreWindowPlacement(QWidget* window, CByteStream& stream, CWndFontMap* fonts);

    // Column widths ("CT", "C<i>"; a hidden column is 0) and selected rows ("S<i>").
    void SaveListColumns(std::string_view valueName, QTreeView* list);
    void RestoreListColumns(std::string_view valueName, QTreeView* list);

    void SavePrinterSettings(std::string_view valueName, const CPrinter& printer);
    // True when the value held a record, which the printer then took.
    bool LoadPrinterSettings(std::string_view valueName, CPrinter& printer);

    // Gives the window and everything in it the font (none: forgets it).
    void SetWindowFont(QWidget* window, const LogFont* font);
    const QFont* FindWindowFont(const QWidget* window) const;
    void CopyWindowFont(QWidget* target, const QWidget* source);
    CWndFontMap& GetWindowFonts() { return m_windowFonts; }

    // Set by the main window when it closes: loops that pump their own
    // messages (presentations, the photo viewer) end when they see it.
    void SetClosing(bool closing) { m_closing = closing; }
    bool IsClosing() const { return m_closing; }
    CPrinter& GetPrinter() { return m_printer; }

private:
    CAppStateData m_appStateData;

    // ---- Window state ----
    CWndFontMap m_windowFonts;
    CPrinter m_printer;
    QPointer<QWidget> m_mainWindow;
    bool m_closing = false;
};
