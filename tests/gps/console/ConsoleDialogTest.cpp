// The console window running a real program (a python3 script): its output
// as it comes, merged from standard output and error, the title and button
// when it ends, the folder it runs in, and Cancel while it runs.
#include "gps/console/ConsoleDialog.h"

#include "foundation/Utilities.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace console_dialog_test {

namespace {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

// The program folder of the test: a temporary folder of its own.
class ProgramFolder {
public:
    ProgramFolder()
    {
        if (const char* old = std::getenv("TARNWICK_DATA_DIR"))
            m_old = old;
        setenv("TARNWICK_DATA_DIR", m_folder.Path().c_str(), 1);
    }
    ~ProgramFolder()
    {
        if (m_old)
            setenv("TARNWICK_DATA_DIR", m_old->c_str(), 1);
        else
            unsetenv("TARNWICK_DATA_DIR");
    }
    std::string Write(const std::string& name, const std::string& text) const { return m_folder.Write(name, text); }
    std::string Path() const { return std::filesystem::canonical(m_folder.Path()).string(); }

private:
    TempFolder m_folder;
    std::optional<std::string> m_old;
};

// Writes each piece alone, flushed, with a pause so that it arrives as a read of its own.
constexpr const char* kExportScript = R"(import os, sys, time
out = sys.stdout.buffer
def put(data):
    out.write(data)
    out.flush()
    time.sleep(0.03)
put(b"first\r\n")
put(os.getcwd().encode() + b"\n")
sys.stderr.buffer.write(b"from standard error\n")
sys.stderr.flush()
time.sleep(0.03)
for step in range(1, 11):
    put(b"%d%%\r" % (step * 10))
put(b"\n")
put(b"ab\bc\n")
put(b"x" * 10000)
)";

TEST(ConsoleDialog, ShowsAProgramsOutputAsItComesAndSaysWhenItEnded)
{
    ProgramFolder folder;
    const std::string script = folder.Write("export.py", kExportScript);
    CConsoleDialog dialog;
    dialog.Create("Map export");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Map export");
    EXPECT_EQ(dialog.GetButton()->text().toStdString(), "Close");
    // The line is split into words, double quotes keeping blanks, but no shell
    // runs it: the ";" is one more argument of the script.
    ASSERT_TRUE(dialog.Run("python3 -u \"" + script + "\" ; echo no-shell"));
    EXPECT_EQ(dialog.GetButton()->text().toStdString(), "CANCEL");
    ASSERT_TRUE(WaitUntil([&] { return !dialog.IsRunning() && dialog.GetButton()->text() == "Close"; }));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Map export completed");
    const std::string text = dialog.GetOutput()->toPlainText().toStdString();
    const std::string lines = "first\n" + folder.Path() + "\nfrom standard error\n100%\nab c\n";
    EXPECT_EQ(text.substr(0, lines.size()), lines);
    // The unended line of 10,000 characters, whole.
    EXPECT_TRUE(text.substr(lines.size()) == std::string(10000, 'x')) << text.size() - lines.size();
}

TEST(ConsoleDialog, ALineThatStartsNothingIsRefused)
{
    CConsoleDialog dialog;
    EXPECT_FALSE(dialog.Run(""));
    EXPECT_FALSE(dialog.Run("/no/such/program --flag"));
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(dialog.GetButton()->text().toStdString(), "Close");
}

TEST(ConsoleDialog, CancelWhileTheProgramRunsAsksAndEndsItOnlyOnYes)
{
    ProgramFolder folder;
    const std::string script = folder.Write("upload.py", "import sys, time\nprint('started', flush=True)\ntime.sleep(60)\n");
    CConsoleDialog dialog;
    dialog.Create("Map upload");
    ASSERT_TRUE(dialog.Run("python3 " + script));
    ASSERT_TRUE(WaitUntil([&] { return dialog.GetOutput()->toPlainText().startsWith("started"); }));

    MessageBoxRecorder boxes(tarnwick::MessageAnswer::No);
    dialog.GetButton()->click();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Map upload is not finished. Are you sure you want to cancel?");
    EXPECT_EQ(boxes.Requests()[0].caption, "Warning");
    EXPECT_EQ(boxes.Requests()[0].buttons, tarnwick::MessageButtons::YesNo);
    EXPECT_TRUE(dialog.IsRunning());
    EXPECT_TRUE(dialog.isVisible());

    boxes.SetAnswer(tarnwick::MessageAnswer::Yes);
    dialog.close(); // the window's own close asks the same
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace

} // namespace console_dialog_test
