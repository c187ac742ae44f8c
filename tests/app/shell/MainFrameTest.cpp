// The main window: its bars and font on a first start and after a restart,
// the close gate, help, the about box and the drawing tool bar.
#include "ShellFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "app/commands/HelpPage.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/MainFrame.h"
#include "app/shell/QuillonDoc.h"
#include "app/view/QuillonView.h"
#include "foundation/Utilities.h"
#include "platform/Help.h"
#include "platform/OpenUrl.h"
#include "platform/SettingsStore.h"
#include "support/MessageBoxRecorder.h"
#include "support/ModalDialogAnswerer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace main_frame_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Records the URLs the program hands to the desktop.
class OpenedUrls {
public:
    // Installs a hook that appends each URL it is handed to urls and reports success, so no real
    // program is started; the hook it replaces is kept in m_previous.
    OpenedUrls()
    {
        // The lambda captures this, so the recorder must outlive every call through the hook; the
        // destructor puts the earlier hook back before urls is destroyed.
        m_previous = SetOpenUrlHook([this](const std::string& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~OpenedUrls() { SetOpenUrlHook(m_previous); }
    std::vector<std::string> urls;

private:
    OpenUrlHook m_previous;
};

// The help page made at build time, in the test's own data folder.
std::string CopyHelpPage(const ShellEnvironment& world)
{
    // TARNWICK_BINARY_DIR is the build tree; overwrite_existing lets the copy replace one left by
    // an earlier run. The returned path is what the help tests expect in the opened URLs and in
    // the error text.
    fs::path built = fs::path(TARNWICK_BINARY_DIR) / "share" / "tarnwick" / kHelpFileName;
    fs::path copy = fs::path(world.DataFolder()) / kHelpFileName;
    fs::copy_file(built, copy, fs::copy_options::overwrite_existing);
    return copy.string();
}

} // namespace

TEST(MainFrame, FirstStartShowsTheBarsAndTheDefaultFont)
{
    ShellEnvironment world;
    MessageBoxRecorder boxes;
    bool started = false;
    // StartShell reports through started whether start-up succeeded, and the assert ends the test
    // before a missing frame is used.
    auto app = StartShell({"tarnwick"}, &started);
    ASSERT_TRUE(started);
    CMainFrame* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(app->GetMainWindow(), frame);
    EXPECT_EQ(frame->windowTitle(), "Tarnwick - digital");
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(frame->centralWidget(), app->GetView());
    EXPECT_EQ(frame->GetActiveView(), app->GetView());

    // The main tool bar docked at the top, the drawing one hidden.
    EXPECT_TRUE(frame->GetMainToolBar()->isVisible());
    EXPECT_EQ(frame->toolBarArea(frame->GetMainToolBar()), Qt::TopToolBarArea);
    EXPECT_FALSE(frame->GetDrawToolBar()->isVisible());
    EXPECT_EQ(frame->GetMainToolBar()->iconSize(), QSize(16, 16)); // 96 dpi here
    // Two status panes the view writes into.
    frame->SetStatusText0("NZTM E1748000 N5428000");
    frame->SetStatusText1("1:50,000  100%");
    EXPECT_EQ(frame->GetStatusText(0), "NZTM E1748000 N5428000");
    EXPECT_EQ(frame->GetStatusText(1), "1:50,000  100%");
    // Exactly two labels in the status bar: the two panes written above and no others.
    EXPECT_EQ(frame->statusBar()->findChildren<QLabel*>().size(), 2);

    // 9-point Verdana, drawn with DejaVu Sans.
    const LogFont& font = frame->GetUiFont();
    EXPECT_STREQ(font.faceName, "Verdana");
    // The height follows the negative character-height rule: points times vertical dpi over 72,
    // rounded. At 96 dpi, 9 * 96 / 72 = 12, so the expected height is -12.
    EXPECT_EQ(font.height, -static_cast<int>(std::lround(9.0 * frame->logicalDpiY() / 72.0)));
    EXPECT_EQ(font.weight, 400);
    // QFontInfo reports the family actually resolved, which here differs from the requested face
    // name, so both the stored name and the drawn family are checked.
    EXPECT_EQ(QFontInfo(frame->font()).family(), "DejaVu Sans");
    EXPECT_EQ(QFontInfo(app->GetView()->font()).family(), "DejaVu Sans");

    // Commands nobody handles yet show greyed; those of the frame and the application do not.
    CommandRouter* router = frame->GetRouter();
    for (int id : {ID_EDIT_FONT, ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_APP_ABOUT, ID_APP_EXIT, ID_HELP_INDEX,
                   ID_FILE_NEW}) {
        QAction* action = router->GetAction(id);
        // The enabled state is read only after UpdateAction has asked the router about this
        // action.
        router->UpdateAction(action);
        EXPECT_TRUE(action->isEnabled()) << id;
    }
    // The named constants are cast to int so that every element of the braced list has the same
    // type for the range-for.
    for (int id : {31785, 31778, 31845, int(ID_COMPACT_DATABASE), int(ID_FILE_OPEN), int(ID_FILE_PRINT_SETUP)}) {
        QAction* action = router->GetAction(id);
        router->UpdateAction(action);
        EXPECT_FALSE(action->isEnabled()) << id;
    }
    // No message box came up at any point, from the start through the updates.
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(StopShell(*app));
}

// The inner block runs and stops a whole first session, so the settings it writes are on disk
// before the second StartShell reads them.
TEST(MainFrame, FontAndBarsSurviveARestart)
{
    ShellEnvironment world;
    MessageBoxRecorder boxes;
    {
        auto app = StartShell();
        CMainFrame* frame = app->GetMainFrame();
        // The answerer takes the next QFontDialog opened modally, picks 14-point bold DejaVu Serif
        // and accepts it, so ID_EDIT_FONT finishes without a user.
        ModalDialogAnswerer<QFontDialog> chooser([](QFontDialog* dialog) {
            QFont serif(QStringLiteral("DejaVu Serif"));
            serif.setPointSize(14);
            serif.setBold(true);
            dialog->setCurrentFont(serif);
            dialog->accept();
        });
        ASSERT_TRUE(frame->GetRouter()->Execute(ID_EDIT_FONT));
        EXPECT_STREQ(frame->GetUiFont().faceName, "DejaVu Serif");
        EXPECT_EQ(QFontInfo(frame->font()).family(), "DejaVu Serif");
        ASSERT_TRUE(frame->GetRouter()->Execute(ID_VIEW_TOOLBAR));
        EXPECT_FALSE(frame->GetMainToolBar()->isVisible());
        EXPECT_TRUE(StopShell(*app));
    }
    // After a clean stop each of the three records holds bytes; ReadSettingsBytes reads them while
    // no shell is running.
    EXPECT_FALSE(ReadSettingsBytes(CMainFrame::kFontRecord).empty());
    EXPECT_FALSE(ReadSettingsBytes(CMainFrame::kToolBarsRecord).empty());
    EXPECT_FALSE(ReadSettingsBytes(CMainFrame::kPlacementRecord).empty());

    auto app = StartShell();
    CMainFrame* frame = app->GetMainFrame();
    EXPECT_STREQ(frame->GetUiFont().faceName, "DejaVu Serif");
    // Bold comes back as weight 700, against the 400 of a first start. The height uses the same
    // rule: at 96 dpi, 14 * 96 / 72 = 18.67, rounded to 19, so -19.
    EXPECT_EQ(frame->GetUiFont().weight, 700);
    EXPECT_EQ(frame->GetUiFont().height, -static_cast<int>(std::lround(14.0 * frame->logicalDpiY() / 72.0)));
    EXPECT_EQ(QFontInfo(app->GetView()->font()).family(), "DejaVu Serif");
    EXPECT_FALSE(frame->GetMainToolBar()->isVisible());
    EXPECT_FALSE(frame->GetDrawToolBar()->isVisible());
    // "Tool bar" is ticked while the bar shows.
    QAction* toolBar = frame->GetRouter()->GetAction(ID_VIEW_TOOLBAR);
    frame->GetRouter()->UpdateAction(toolBar);
    // Unticked because the bar was hidden in the first session and is still hidden after the
    // restart; a single Execute shows it again and ticks it.
    EXPECT_FALSE(toolBar->isChecked());
    frame->GetRouter()->Execute(ID_VIEW_TOOLBAR);
    EXPECT_TRUE(toolBar->isChecked());
    EXPECT_TRUE(StopShell(*app));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(MainFrame, CloseIsIgnoredWhileNotAllowed)
{
    ShellEnvironment world;
    auto app = StartShell();
    CMainFrame* frame = app->GetMainFrame();
    app->AllowClose(false);
    // QWidget::close returns false when the close event is ignored, so a refused close leaves the
    // frame shown and the application not closing.
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(app->IsClosing());
    EXPECT_TRUE(ReadSettingsBytes(CMainFrame::kPlacementRecord).empty()); // nothing stored for a refused close
    // "Exit" asks the same gate.
    frame->GetRouter()->Execute(ID_APP_EXIT);
    EXPECT_TRUE(frame->isVisible());

    app->AllowClose(true);
    frame->GetRouter()->Execute(ID_APP_EXIT);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(app->IsClosing());
    EXPECT_FALSE(ReadSettingsBytes(CMainFrame::kPlacementRecord).empty());
    // The frame is already closed, so teardown calls DestroyMainFrame and then ExitInstance
    // directly.
    app->DestroyMainFrame();
    app->ExitInstance();
}

TEST(MainFrame, HelpOpensThePageAtTheTopic)
{
    ShellEnvironment world;
    std::string page = CopyHelpPage(world);
    OpenedUrls opened;
    MessageBoxRecorder boxes;
    auto app = StartShell();
    CMainFrame* frame = app->GetMainFrame();
    // Making the frame the active window sends the F1 key click to it.
    QApplication::setActiveWindow(frame);

    // F1 in the window: the main window's topic; a dialog's request: its own.
    QTest::keyClick(frame, Qt::Key_F1);
    // A help request carrying a dialog's id, offset by kHelpIdBaseResource; sendEvent delivers it
    // at once, yet no URL is opened until the event loop runs.
    CommandHelpEvent fromDialog(kHelpIdBaseResource + 131);
    QCoreApplication::sendEvent(frame, &fromDialog);
    EXPECT_TRUE(opened.urls.empty()); // the page opens from the event loop, once menus are closed
    // The short wait lets the queued openings run, so both requests are in urls before the index
    // command adds the third.
    QTest::qWait(20);
    // "Help contents": the page's top.
    frame->GetRouter()->Execute(ID_HELP_INDEX);
    // Three URLs in the order requested: the F1 topic, the dialog's topic, then the bare page with
    // no anchor for the contents.
    ASSERT_EQ(opened.urls.size(), 3u);
    EXPECT_EQ(opened.urls[0], FileUrl(page, "context-131200"));
    EXPECT_EQ(opened.urls[1], FileUrl(page, "context-131203"));
    EXPECT_EQ(opened.urls[2], FileUrl(page));

    // No page in the data folder: said, nothing opened.
    fs::remove(page);
    // With the page gone, the contents command shows one error box naming the path, and the URL
    // count stays at three.
    frame->GetRouter()->Execute(ID_HELP_INDEX);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_NE(boxes.Requests()[0].text.find(page), std::string::npos);
    EXPECT_EQ(opened.urls.size(), 3u);
    EXPECT_TRUE(StopShell(*app));
}

// A page that is there but that nothing could open (no browser, no desktop):
// said, naming the file, as the page's absence is.
TEST(MainFrame, HelpNothingCouldOpenIsReported)
{
    ShellEnvironment world;
    std::string page = CopyHelpPage(world);
    // Every open now fails. The earlier hook is put back right after the wait, before any ASSERT
    // can end the test early and leave the failing hook in place.
    OpenUrlHook previous = SetOpenUrlHook([](const std::string&) { return false; });
    MessageBoxRecorder boxes;
    auto app = StartShell();
    app->GetMainFrame()->GetRouter()->Execute(ID_HELP_INDEX);
    // The report can arrive from the event loop, so the test waits up to two seconds for the first
    // box.
    QTest::qWaitFor([&] { return boxes.Count() > 0; }, 2000);
    SetOpenUrlHook(previous);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text,
              "The help file " + page + " could not be opened: no program to show it could be started.");
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_TRUE(StopShell(*app));
}

// Closing the main window closes every other window of the program, owned by
// it or not, each by its own close; a window that refuses stays open.
TEST(MainFrame, ClosingTheMainWindowClosesEveryOtherWindow)
{
    // A local window whose close event is always ignored, to show that a refusal keeps it open.
    class Refusing : public QWidget {
    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    };
    ShellEnvironment world;
    auto app = StartShell();
    CMainFrame* frame = app->GetMainFrame();
    // QPointer becomes null when the widget is deleted, and WA_DeleteOnClose deletes it once a
    // close goes through, so isNull proves it was closed.
    QPointer<QWidget> own = new QWidget(nullptr, Qt::Window);
    own->setAttribute(Qt::WA_DeleteOnClose);
    // Owned by the frame; the finished signal counts each close that reaches it.
    auto* owned = new QDialog(frame);
    int ownedClosed = 0;
    QObject::connect(owned, &QDialog::finished, [&] { ++ownedClosed; });
    // Lives on the stack without WA_DeleteOnClose, so after its refused close it is still there
    // and visible to check.
    Refusing refusing;
    for (QWidget* window : {own.data(), static_cast<QWidget*>(owned), static_cast<QWidget*>(&refusing)})
        window->show();
    EXPECT_TRUE(StopShell(*app));
    // Deletion under WA_DeleteOnClose is deferred to the event loop, so the test waits for the
    // pointer to clear.
    QTest::qWaitFor([&] { return own.isNull(); }, 2000);
    EXPECT_TRUE(own.isNull());
    EXPECT_EQ(ownedClosed, 1);
    EXPECT_TRUE(refusing.isVisible());
}

TEST(MainFrame, AboutShowsNameVersionAndTheDataFoldersAttribution)
{
    const std::string attribution = "Sample map data:\n- Coast: an outline, GPL-2.\n- Towns: GeoNames, CC BY 3.0.";
    // Each case gives the attribution file's contents, or none, and the text the box should show.
    // Trailing line breaks are dropped, so a file of only a line break shows nothing, the same as
    // no file.
    const struct {
        const char* name;
        std::optional<std::string> file; // ATTRIBUTION.txt in the data folder
        std::string shown;
    } cases[] = {
        {"with the file", attribution + "\n\n", attribution},
        {"without it", std::nullopt, ""},
        {"with an empty one", "\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh environment for each case, so no attribution file carries over from the case
        // before.
        ShellEnvironment world;
        if (c.file)
            std::ofstream(world.DataFolder() + "/" + CAboutDlg::kAttributionFile) << *c.file;
        // The version is set before the start; the box shows it after the word "Version".
        QCoreApplication::setApplicationVersion("0.1");
        auto app = StartShell();
        QString name, version, shown;
        // The answerer reads the three texts while the modal box is open, then accepts it so that
        // Execute returns.
        ModalDialogAnswerer<CAboutDlg> answer([&](CAboutDlg* dialog) {
            name = dialog->GetNameText();
            version = dialog->GetVersionText();
            shown = dialog->GetAttributionText();
            dialog->accept();
        });
        EXPECT_TRUE(app->GetMainFrame()->GetRouter()->Execute(ID_APP_ABOUT));
        EXPECT_EQ(name, "Tarnwick");
        EXPECT_EQ(version, "Version 0.1");
        EXPECT_EQ(shown.toStdString(), c.shown);
        EXPECT_TRUE(StopShell(*app));
    }
}

TEST(MainFrame, DrawingToolBarAndItsTools)
{
    ShellEnvironment world;
    auto app = StartShell();
    CMainFrame* frame = app->GetMainFrame();
    CommandRouter* router = frame->GetRouter();
    // The stop action is made checkable and ticked first, to show that ShowDrawToolbar(true)
    // clears it.
    router->GetAction(ID_STOP_DRAWING)->setCheckable(true);
    router->GetAction(ID_STOP_DRAWING)->setChecked(true);
    frame->ShowDrawToolbar(true);
    EXPECT_TRUE(frame->GetDrawToolBar()->isVisible());
    EXPECT_FALSE(router->GetAction(ID_STOP_DRAWING)->isChecked());

    // CheckDrawTool ticks only the tool it is given: of the five tools checked here, only 31802 is
    // ticked.
    frame->CheckDrawTool(31802);
    for (int tool : {31801, 31802, 31809, 31862, 31858})
        EXPECT_EQ(router->GetAction(tool)->isChecked(), tool == 31802) << tool;
    // Choosing another tool unticks the one chosen before.
    frame->CheckDrawTool(31858);
    EXPECT_TRUE(router->GetAction(31858)->isChecked());
    EXPECT_FALSE(router->GetAction(31802)->isChecked());
    frame->ShowDrawToolbar(false);
    EXPECT_FALSE(frame->GetDrawToolBar()->isVisible());
    EXPECT_TRUE(StopShell(*app));
}

} // namespace main_frame_test
