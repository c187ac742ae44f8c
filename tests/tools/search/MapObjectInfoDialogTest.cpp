// The map-object info window: entries appended and undone, its File menu,
// and the text saved as a file, or the fault said when it cannot be.
#include "platform/FileChooser.h"
#include "support/ChildTestRun.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"
#include "tools/search/MapObjectInfoDialog.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace map_object_info_dialog_test {

namespace {

// The child test reads this variable to find its folder. In a normal run it is absent and the test
// skips itself.
constexpr const char* kReadOnlyVariable = "TARNWICK_INFO_READONLY_FOLDER";

// Takes the first menu-bar entry's submenu, hands it back through menu for UpdateMenu, and returns
// the action at index.
QAction* MenuAction(CMapObjectInfoDialog& dialog, int index, QMenu** menu)
{
    *menu = dialog.GetDialogMenu()->actions().at(0)->menu();
    return (*menu)->actions().at(index);
}

// Binary mode reads the file byte for byte, so the saved line ends and UTF-8 bytes are compared
// exactly.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers the save dialog with a path, and keeps what it was asked.
class SaveAnswer {
public:
    // The hook writes into this object's asked, so the object must stay where it is while
    // installed. The destructor puts back the hook it replaced, so nested answers unwind: again's
    // restores answer's, then answer's restores the first.
    explicit SaveAnswer(std::string path)
    {
        m_previous = tarnwick::SetSaveFileHook([this, path](const tarnwick::SaveFileRequest& request) {
            asked = request;
            return std::optional<std::string>(path);
        });
    }
    ~SaveAnswer() { tarnwick::SetSaveFileHook(m_previous); }
    // Holds the last request the save dialog made; it stays default until OnSave asks.
    tarnwick::SaveFileRequest asked;

private:
    tarnwick::SaveFileHook m_previous;
};

} // namespace

// AppendText turns the tab into a line break and parts entries with an empty line, leaving the
// cursor at the end. One undo removes the whole second entry, separator included.
TEST(MapObjectInfoDialog, EntriesAreLinesPartedByAnEmptyLineAndUndoable)
{
    CMapObjectInfoDialog dialog;
    dialog.show();
    dialog.AppendText("34-1\t/maps/Topo50/Segments/34-1.seg");
    EXPECT_EQ(dialog.GetTextBox()->toPlainText(), "34-1\n/maps/Topo50/Segments/34-1.seg");
    EXPECT_EQ(dialog.GetTextBox()->document()->blockCount(), 2);
    dialog.AppendText("34-2\tŌtaki.seg");
    EXPECT_EQ(dialog.GetTextBox()->toPlainText(),
              "34-1\n/maps/Topo50/Segments/34-1.seg\n\n34-2\nŌtaki.seg");
    // characterCount includes the closing paragraph separator, so the last cursor position is one
    // less.
    EXPECT_EQ(dialog.GetTextBox()->textCursor().position(), dialog.GetTextBox()->document()->characterCount() - 1);
    dialog.GetTextBox()->undo();
    EXPECT_EQ(dialog.GetTextBox()->toPlainText(), "34-1\n/maps/Topo50/Segments/34-1.seg");
}

// Save is enabled only after UpdateMenu runs with text present. Action 1 closes the window, which
// is deleted once its deferred delete runs, and QPointer then reads null.
TEST(MapObjectInfoDialog, SaveIsOfferedOnlyWithTextAndExitCloses)
{
    QPointer<CMapObjectInfoDialog> dialog = CMapObjectInfoDialog::CreateModeless();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    QMenu* file = nullptr;
    QAction* save = MenuAction(*dialog, 0, &file);
    EXPECT_EQ(save->text(), "&Save");
    dialog->UpdateMenu(file);
    EXPECT_FALSE(save->isEnabled());
    dialog->AppendText("a");
    dialog->UpdateMenu(file);
    EXPECT_TRUE(save->isEnabled());

    MenuAction(*dialog, 1, &file)->trigger();
    // Posted deferred deletes are run directly, since there is no event loop to run them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog) << "a closed window deletes itself";
}

TEST(MapObjectInfoDialog, SaveWritesTheTextWithWindowsLineEndsInUtf8)
{
    TempFolder folder;
    CMapObjectInfoDialog dialog;
    dialog.AppendText("34-1\tŌtaki.seg");
    dialog.AppendText("b");
    MessageBoxRecorder boxes;
    SaveAnswer answer(folder.File("info.txt"));
    dialog.OnSave();
    // Tabs and entry breaks become CRLF, with no line end after the last entry, and the macron
    // keeps its UTF-8 bytes.
    EXPECT_EQ(ReadBytes(folder.File("info.txt")), "34-1\r\nŌtaki.seg\r\n\r\nb");
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(answer.asked.filters, (std::vector<std::string>{"text files (*.txt)", "All Files (*)"}));
    EXPECT_EQ(answer.asked.defaultSuffix, "txt");
    EXPECT_EQ(std::filesystem::path(std::string(dialog.GetSaveFolder())), folder.Path());

    // The folder saved to is where the next save starts.
    SaveAnswer again(folder.File("again.txt"));
    dialog.OnSave();
    EXPECT_EQ(std::filesystem::path(again.asked.folder), folder.Path());
}

// Run in a child: as root, the child drops to nobody first, for whom the
// read-only folder is read-only indeed.
TEST(MapObjectInfoDialog, ChildSavingIntoAReadOnlyFolder)
{
    const char* folder = std::getenv(kReadOnlyVariable);
    if (!folder)
        GTEST_SKIP() << "run by UnwritableFileIsSaidAndTheTextKept";
    // setgid comes before setuid because a process that has given up root can no longer change its
    // group.
    if (geteuid() == 0) {
        ASSERT_EQ(setgid(65534), 0);
        ASSERT_EQ(setuid(65534), 0);
    }
    CMapObjectInfoDialog dialog;
    dialog.AppendText("34-1\tfile");
    MessageBoxRecorder boxes;
    SaveAnswer answer(std::string(folder) + "/info.txt");
    dialog.OnSave();
    // Exactly one error box is expected; the text must stay in the window and no file may be left
    // behind.
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Could not create file");
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
    EXPECT_EQ(dialog.GetTextBox()->toPlainText(), "34-1\nfile");
    EXPECT_FALSE(std::filesystem::exists(std::string(folder) + "/info.txt"));
}

// The parent folder is made 0755 so the child can reach locked, and locked is made 0555 so nothing
// can be created inside it. The child test is run by name with the variable set, and it must pass.
TEST(MapObjectInfoDialog, UnwritableFileIsSaidAndTheTextKept)
{
    TempFolder folder;
    std::filesystem::path locked = folder.Path() / "locked";
    std::filesystem::create_directory(locked);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    ChildTestResult child =
        RunTestInChild("MapObjectInfoDialog.ChildSavingIntoAReadOnlyFolder", {{kReadOnlyVariable, locked.string()}});
    // Write permission is restored before the ASSERTs below, so an early return on failure still
    // leaves the folder writable.
    chmod(locked.c_str(), 0755);
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

} // namespace map_object_info_dialog_test
