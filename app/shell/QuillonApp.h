// CQuillonApp: the one application object. It starts the program (one
// instance at a time, the newest winning; the command line; the settings;
// the document, main window and view), holds what the whole run shares, and
// shuts the program down in order.
#pragma once

#include "foundation/CommandTarget.h"
#include "foundation/StringX.h"
#include "foundation/WinAppX.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class CMainFrame;
class CQuillonDoc;
class CQuillonView;
class CSplashWnd;

class CQuillonApp : public CWinAppX, public tarnwick::CommandTarget {
public:
    CQuillonApp();
    ~CQuillonApp() override;

    // Start-up with the process's command line.
    bool InitInstance() override;
    // Start-up with a given command line (the program's name first). False
    // when the program must end: another instance kept running, or the file
    // named cannot be opened (each after its message).
    bool InitInstance(const QStringList& arguments);
    // The end of the run: frees the vector maps' fill patterns, writes the
    // application-state store (when it was loaded: an instance that never
    // started writes nothing over the running one's settings), and then frees
    // the single-instance name for the next instance.
    int ExitInstance() override;
    // Start-up, the event loop, the window's and the document's end, ExitInstance.
    int Run(const QStringList& arguments);
    // Deletes the main window, whose view writes its records into the store as
    // it goes, and then the document, which closes the database.
    void DestroyMainFrame();

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    CQuillonView* GetView() const;
    CQuillonDoc* GetDocument() const { return m_pDocument.get(); }
    bool ShowHiddenSeries() const { return m_bShowHiddenSeries; }

    // False while the program must not close for a reason of the caller's
    // own: close requests are then ignored (work that a close must not cut
    // off holds a KeepOpenScope).
    void AllowClose(bool allow);
    // Runs the function with the view on the UI thread, from any thread, and
    // returns its result (0 when there is no view).
    int SendToView(const std::function<int(CQuillonView&)>& message);

    // How long a new instance waits for the running one (tests shorten it).
    void SetSingleInstanceTiming(const tarnwick::SingleInstanceTiming& timing) { m_instanceTiming = timing; }
    tarnwick::SingleInstance& GetSingleInstance() { return m_singleInstance; }

    // The running instance did not answer, or agreed to close and had not gone, in time.
    static constexpr const char* kAlreadyRunningMessage =
        "Tarnwick already running and stop attempt failed.\nUse task manager to stop other instance or reboot";
    // The running instance refused to close every time it was asked: it runs
    // work a close must not cut off, and is left running.
    static constexpr const char* kBusyMessage =
        "Tarnwick is already running and busy: it is importing, printing, copying map images or exchanging "
        "data with a GPS.\nIt was left running. Start Tarnwick again once that has finished.";

    // How long the start-up picture shows, and the picture while it does.
    static constexpr int kSplashMilliseconds = 3000;
    CSplashWnd* GetSplash() const;

private:
    // The start-up picture, twice as large above 120 dots per inch.
    void ShowSplash();
    bool TakeSingleInstance();
    // A box of a start that ends before its window: above every window.
    static void ShowAboveAll(tarnwick::MessageBoxRequest box);
    bool CheckFileCanBeOpened(const CStringX& path);
    void CreateMainFrame(const CStringX& fileName);
    bool OnCloseRequest();
    bool OnPositionRequest(float latitude, float longitude);
    void OnFileNew();
    void OnAppAbout();
    void OnAppExit();

    // The start-up picture while it shows; a run ending sooner takes it along.
    QPointer<CSplashWnd> m_pSplash;
    tarnwick::SingleInstance m_singleInstance;
    tarnwick::SingleInstanceTiming m_instanceTiming;
    std::unique_ptr<CQuillonDoc> m_pDocument;
    CMainFrame* m_pMainFrame = nullptr;
    bool m_bShowHiddenSeries = false;
    // Set once start-up is through: close requests reach the window from then on.
    bool m_bStarted = false;
    bool m_bStateLoaded = false;
};

// The one application object; null before it exists and after it is gone.
CQuillonApp* GetApp();
