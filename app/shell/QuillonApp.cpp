#include "app/shell/QuillonApp.h"

#include "app/commands/CommandTable.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/AppIcon.h"
#include "app/shell/CommandLine.h"
#include "app/shell/MainFrame.h"
#include "app/shell/PdfFileDialog.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/QuillonView.h"
#include "app/windows/SplashWnd.h"
#include "geodata/vector/DigitalMapFeature.h"
#include "platform/CallQueue.h"
#include "platform/MessageBox.h"
#include "platform/Printers.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QScreen>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

// Reports why a file cannot be read; empty when it can.
std::string WhyUnreadable(const CStringX& path)
{
    // Without blocking: a named pipe is not a file to open either.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat status {};
    std::string reason;
    if (::fstat(fd, &status) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        reason = std::strerror(EISDIR);
    else if (!S_ISREG(status.st_mode))
        reason = "not a regular file";
    ::close(fd);
    return reason;
}

} // namespace

CQuillonApp* GetApp()
{
    return dynamic_cast<CQuillonApp*>(CWinAppX::GetApp());
}

CQuillonApp::CQuillonApp()
{
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_APP_EXIT, [this] { OnAppExit(); });
    OnCommand(ID_FILE_NEW, [this] { OnFileNew(); });
}

CQuillonApp::~CQuillonApp()
{
    DestroyMainFrame();
}

bool CQuillonApp::InitInstance()
{
    return InitInstance(QCoreApplication::arguments());
}

bool CQuillonApp::InitInstance(const QStringList& arguments)
{
    ShowSplash();
    SetRegistryKey();
    // The design's interface face, mapped once for the whole run.
    static std::once_flag fontsMapped;
    std::call_once(fontsMapped, [] { QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")); });
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setWindowIcon(AppIcon());
    // The "PDF file" printer asks the user where each printout goes.
    SetPdfFileChooser(AskForPdfFile);

    ParsedCommandLine commandLine = ParseCommandLine(arguments);
    m_bShowHiddenSeries = commandLine.showHiddenSeries;

    if (!TakeSingleInstance())
        return false;
    // Only now: the instance that was running has written its settings.
    LoadAppState(kAppStateValueName);
    m_bStateLoaded = true;

    if (!commandLine.fileName.IsEmpty() && !CheckFileCanBeOpened(commandLine.fileName))
        return false;
    CreateMainFrame(commandLine.fileName);
    // A display without a window manager does not maximise: the window is
    // given the screen's size itself, so the map still fills it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        m_pMainFrame->setGeometry(screen->availableGeometry());
    m_pMainFrame->showMaximized();
    RestoreWindowPlacement(CMainFrame::kPlacementRecord, m_pMainFrame, false, true);
    m_bStarted = true;
    return true;
}

void CQuillonApp::ShowSplash()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
    m_pSplash = CSplashWnd::Create(CSplashWnd::ScaleForDpi(dpi), kSplashMilliseconds);
}

CSplashWnd* CQuillonApp::GetSplash() const
{
    return m_pSplash.data();
}

bool CQuillonApp::TakeSingleInstance()
{
    m_singleInstance.SetHandlers([this] { return OnCloseRequest(); },
                                 [this](float latitude, float longitude) {
                                     return OnPositionRequest(latitude, longitude);
                                 });
    switch (m_singleInstance.Acquire(m_instanceTiming)) {
    case SingleInstance::Result::Acquired:
        return true;
    case SingleInstance::Result::Busy:
        ShowAboveAll({kBusyMessage, "Tarnwick", MessageButtons::Ok, MessageIcon::Warning});
        return false;
    case SingleInstance::Result::StillRunning:
        ShowAboveAll({kAlreadyRunningMessage, "Error", MessageButtons::Ok, MessageIcon::Error});
        return false;
    case SingleInstance::Result::Unavailable:
        break;
    }
    ShowMessageBox("Tarnwick cannot make sure that it runs only once: " +
                       m_singleInstance.GetLastError().toStdString(),
                   "Error", MessageButtons::Ok, MessageIcon::Error);
    return false;
}

void CQuillonApp::ShowAboveAll(MessageBoxRequest box)
{
    // Shown before any window of this instance exists, and likely behind
    // the running instance's: it must not be lost under the windows to come.
    box.topmost = true;
    ShowMessageBox(box);
}

bool CQuillonApp::CheckFileCanBeOpened(const CStringX& path)
{
    std::string reason = WhyUnreadable(path);
    if (reason.empty())
        return true;
    ShowMessageBox("Cannot open the file " + std::string(path) + ":\n" + reason, "Error", MessageButtons::Ok,
                   MessageIcon::Error);
    return false;
}

void CQuillonApp::CreateMainFrame(const CStringX& fileName)
{
    m_pDocument = std::make_unique<CQuillonDoc>();
    if (!fileName.IsEmpty())
        m_pDocument->SetPathName(QFileInfo(QString::fromStdString(fileName)).absoluteFilePath().toStdString());
    m_pMainFrame = new CMainFrame;
    auto* view = new CQuillonView(m_pDocument.get(), m_pMainFrame);
    SetMainWindow(m_pMainFrame);
    m_pMainFrame->Create(view, [this] {
        return std::vector<CommandTarget*>{GetView(), GetDocument(), GetMainFrame(), this};
    });
    m_pDocument->SetTitle(QString());
    view->OnInitialUpdate();
}

void CQuillonApp::DestroyMainFrame()
{
    m_bStarted = false;
    delete m_pMainFrame;
    m_pMainFrame = nullptr;
    SetMainWindow(nullptr);
    m_pDocument.reset();
}

int CQuillonApp::ExitInstance()
{
    // The vector maps' cached fill patterns go first, while drawing still works.
    CDigitalMapFeature::ReleasePatternCache();
    delete m_pSplash.data();
    if (m_bStateLoaded)
        SaveAppState(kAppStateValueName);
    m_singleInstance.Release();
    return CWinAppX::ExitInstance();
}

int CQuillonApp::Run(const QStringList& arguments)
{
    bool started = InitInstance(arguments);
    int loopCode = started ? QApplication::exec() : 0;
    DestroyMainFrame();
    int exitCode = ExitInstance();
    if (!started)
        return 1;
    return loopCode != 0 ? loopCode : exitCode;
}

CQuillonView* CQuillonApp::GetView() const
{
    return m_pMainFrame ? m_pMainFrame->GetActiveView() : nullptr;
}

void CQuillonApp::AllowClose(bool allow)
{
    if (m_pMainFrame)
        m_pMainFrame->AllowClose(allow);
}

int CQuillonApp::SendToView(const std::function<int(CQuillonView&)>& message)
{
    int result = 0;
    CallOnUiThread([&] {
        if (CQuillonView* view = GetView())
            result = message(*view);
    });
    return result;
}

bool CQuillonApp::OnCloseRequest()
{
    // Before the window is up there is nothing to close: the new instance waits.
    if (!m_bStarted || !m_pMainFrame)
        return false;
    // Put off only until a 3D flight has stopped, the close goes ahead then:
    // the new instance waits for the name rather than give up in between.
    return m_pMainFrame->close() || m_pMainFrame->IsCloseAskedAgain();
}

bool CQuillonApp::OnPositionRequest(float latitude, float longitude)
{
    return m_bStarted && m_pMainFrame && m_pMainFrame->OnShowPosition(latitude, longitude);
}

void CQuillonApp::OnFileNew()
{
    if (!m_pDocument || !m_pDocument->OnNewDocument())
        return;
    m_pDocument->SetTitle(QString());
    if (CQuillonView* view = GetView())
        view->OnInitialUpdate();
}

void CQuillonApp::OnAppAbout()
{
    CAboutDlg dialog(m_pMainFrame);
    dialog.exec();
}

void CQuillonApp::OnAppExit()
{
    if (m_pMainFrame)
        m_pMainFrame->close();
}
