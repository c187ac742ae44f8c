// Copy, Save screen as and Email screen on a running program: the picture is
// the view's size, its map the back buffer's within JPEG's tolerance, with
// the footer inked; the JPEG is quality 90 (its quantisation tables those
// TurboJPEG writes at 90); a read-only file is replaced, a failed write keeps
// the old one; the e-mailed file is named by grid and centre.
#include "ViewFixture.h"

#include "app/commands/CommandRouter.h"
#include "app/commands/CommandTable.h"
#include "platform/FileChooser.h"
#include "render/BaseQuillonViewPort.h"
#include "support/ChildTestRun.h"
#include "support/ImageJpeg.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace screen_images_test {

namespace fs = std::filesystem;

namespace {

// Command ids that Router().Execute and GetAction take; Copy uses tarnwick::ID_EDIT_COPY instead.
constexpr int kSaveScreenAs = 31850;
constexpr int kEmailScreen = 31898;
// Names of environment variables that turn a re-run of this binary into a child test; the limit
// one also carries the path the child saves to, while the X one only needs to be set.
constexpr const char* kLimitChild = "TARNWICK_SCREEN_IMAGE_LIMIT";
constexpr const char* kXChild = "TARNWICK_SCREEN_IMAGE_X";

// Reads the whole file as raw bytes; a file that cannot be opened reads as an empty string, which
// then fails the size and content checks that follow.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream truncates any existing file and is flushed and closed at the end of the
    // statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The bytes of every DQT segment (marker FFDB) before the first scan.
std::vector<std::string> QuantTables(const std::string& jpeg)
{
    std::vector<std::string> tables;
    // Starts past the two-byte start-of-image marker. Each segment is FF, a marker byte and a
    // big-endian length that counts itself but not the marker, so a table segment at 2 with length
    // 0x0043 is copied as 69 bytes and the walk moves on to 71.
    size_t at = 2;
    // Stops on a truncated header or on a byte that is not FF, returning the tables found so far.
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
        const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
        const size_t length = static_cast<uint8_t>(jpeg[at + 2]) << 8 | static_cast<uint8_t>(jpeg[at + 3]);
        if (marker == 0xDB)
            tables.push_back(jpeg.substr(at, length + 2));
        // Start of scan: entropy-coded data follows, so no further marker can be found by skipping
        // lengths.
        if (marker == 0xDA)
            break;
        at += length + 2;
    }
    return tables;
}

// Returns the largest of the three channel differences, with alpha ignored: (10,20,30) against
// (15,10,30) gives 10.
int ChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class ScreenImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        world.Start();
        ASSERT_TRUE(View().IsMapReady());
        // The back buffer drawn through, as the screen shows it.
        View().repaint();
        // copy() detaches the snapshot, so later painting of the view cannot change the reference
        // image that every test compares against.
        back = View().GetBackBuffer().GetImage().copy();
        ASSERT_FALSE(back.isNull());
    }
    void TearDown() override
    {
        // Clears the save dialog answer that SaveAs installs, before the world is stopped.
        tarnwick::SetSaveFileHook({});
        world.Stop();
    }
    CQuillonView& View() { return world.View(); }
    tarnwick::CommandRouter& Router() { return *world.Frame().GetRouter(); }

    // Saves through File/Save screen as, the path given in the dialog.
    void SaveAs(const std::string& path)
    {
        // Answers the file dialog: it records the request so a test can check its filters, and it
        // returns the path as the chosen file.
        tarnwick::SetSaveFileHook([&](const tarnwick::SaveFileRequest& request) {
            asked = request;
            return std::optional<std::string>(path);
        });
        Router().Execute(kSaveScreenAs);
    }

    // The decoded picture matches the back buffer but for the footer, whose
    // ink lies in one box. Only pixels amid flat colour are compared: JPEG's
    // halved colour resolution blurs the edges between segments.
    void ExpectTheViewWithItsFooter(const QImage& picture)
    {
        ASSERT_EQ(picture.size(), back.size());
        // A pixel is flat when the pixels 4 to the left, right, above and below match it exactly;
        // the loop bounds keep those neighbours inside the image.
        constexpr int kReach = 4;
        const auto flat = [&](int x, int y) {
            const QRgb centre = back.pixel(x, y);
            return back.pixel(x - kReach, y) == centre && back.pixel(x + kReach, y) == centre &&
                   back.pixel(x, y - kReach) == centre && back.pixel(x, y + kReach) == centre;
        };
        int compared = 0;
        int far = 0;
        QRect ink;
        for (int y = kReach; y < back.height() - kReach; ++y)
            for (int x = kReach; x < back.width() - kReach; ++x) {
                if (!flat(x, y))
                    continue;
                ++compared;
                const int difference = ChannelDifference(picture.pixel(x, y), back.pixel(x, y));
                // A difference above 96 counts as footer ink and grows its bounding box; one from
                // 13 to 96 is a pixel JPEG moved too far; 12 or less is within tolerance.
                if (difference > 96)
                    ink |= QRect(x, y, 1, 1);
                else if (difference > 12)
                    ++far;
            }
        // With an 800 × 600 view this needs over 240000 flat pixels compared, fewer than 1% of
        // them too far, and an ink box at most 408 wide and 200 high.
        ASSERT_GT(compared, back.width() * back.height() / 2);
        EXPECT_LT(far, compared / 100);
        ASSERT_FALSE(ink.isEmpty()) << "the footer is inked";
        EXPECT_LE(ink.width(), back.width() / 2 + 8);
        EXPECT_LE(ink.height(), back.height() / 3);
    }

    MessageBoxRecorder boxes;
    ViewWorld world;
    QImage back;
    tarnwick::SaveFileRequest asked;
    TempFolder folder;
};

TEST_F(ScreenImages, SaveScreenAsWritesTheViewAsAQuality90Jpeg)
{
    // Whatever the name says, the file is a JPEG.
    const std::string path = folder.File("screen.png");
    SaveAs(path);
    EXPECT_EQ(asked.filters, (std::vector<std::string>{"JPEG files (*.jpg)"}));
    EXPECT_EQ(boxes.Count(), 0u);
    const std::string bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 4u);
    // FF D8 is the JPEG start-of-image marker, whatever extension the path has.
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    const QImage picture = DecodeJpeg(bytes);
    ExpectTheViewWithItsFooter(picture);
    // TurboJPEG at quality 90 (4:2:0, as Qt's writer subsamples) on the same
    // pixels writes the same quantisation tables.
    const std::string reference = EncodeJpeg(View().RenderScreenImage(), 90, 2);
    EXPECT_EQ(QuantTables(bytes), QuantTables(reference));
    // Without this check, two empty lists would pass the equality above with no table compared.
    EXPECT_FALSE(QuantTables(bytes).empty());
    // Quality 75 must give other tables, so the match above ties the file to quality 90.
    EXPECT_NE(QuantTables(bytes), QuantTables(EncodeJpeg(View().RenderScreenImage(), 75, 2)));
}

TEST_F(ScreenImages, AReadOnlyFileIsReplaced)
{
    const std::string path = folder.File("old.jpg");
    WriteFile(path, "an old picture");
    // Read-only for everyone, so the save must replace the file rather than write into it.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(View().SaveScreenImage(path));
    EXPECT_EQ(DecodeJpeg(ReadFile(path)).size(), back.size());
    EXPECT_EQ(boxes.Count(), 0u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(ScreenImages, AFolderThatCannotBeWrittenKeepsTheOldFile)
{
    // As root the folder's permissions would not stop the write; the file-size-limit child test
    // below covers that case.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder; the file size limit below stands in";
    const std::string locked = folder.File("locked");
    fs::create_directories(locked);
    WriteFile(locked + "/old.jpg", "an old picture");
    // Without write permission on the folder nothing can be created or renamed in it, so the save
    // cannot replace old.jpg.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(View().SaveScreenImage(locked + "/old.jpg"));
    // Full permission is restored before any assertion below can end the test early.
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(locked + "/old.jpg"), "an old picture");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "Could not create file");
    EXPECT_EQ(boxes.Requests()[0].caption, "Error");
}

TEST(ScreenImagesChild, SavesUnderAFileSizeLimit)
{
    const char* target = std::getenv(kLimitChild);
    if (!target)
        GTEST_SKIP() << "runs as the child of the test below";
    MessageBoxRecorder boxes;
    ViewWorld world;
    world.Start();
    // The signal is ignored so that a write past the limit fails with an error instead of ending
    // the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // The soft limit is 512 bytes and the hard limit is unlimited, so the soft limit can be raised
    // back afterwards.
    struct rlimit limit {512, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool saved = world.View().SaveScreenImage(target);
    limit.rlim_cur = RLIM_INFINITY;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The parent searches these lines; the bool prints as 0 or 1.
    std::printf("SAVED %d\n", saved);
    for (const auto& request : boxes.Requests())
        std::printf("BOX %s: %s\n", request.caption.c_str(), request.text.c_str());
    // Flushed so the lines reach the parent's captured output before teardown.
    std::fflush(stdout);
    world.Stop();
}

TEST(ScreenImageWrites, AWriteThatFailsKeepsTheOldFileAndSaysSo)
{
    TempFolder folder;
    const std::string path = folder.File("old.jpg");
    WriteFile(path, "an old picture");
    // Runs only the child test, in a new process with the path in its environment, so the
    // file-size limit never touches this process.
    const ChildTestResult child = RunTestInChild("ScreenImagesChild.SavesUnderAFileSizeLimit", {{kLimitChild, path}});
    ASSERT_TRUE(child.started);
    EXPECT_FALSE(child.crashed) << child.output;
    // The two lines must appear back to back: the save returned false and exactly this error box
    // followed it.
    EXPECT_NE(child.output.find("SAVED 0\nBOX Error: Could not create file\n"), std::string::npos) << child.output;
    EXPECT_EQ(ReadFile(path), "an old picture");
    // Only old.jpg remains, so no partial or temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(ScreenImages, EmailScreenHandsTheNamedPictureToTheMailProgram)
{
    // A stand-in xdg-email that writes down its arguments.
    const std::string bin = folder.File("bin");
    fs::create_directories(bin);
    const std::string record = folder.File("mail-arguments");
    // The script writes each argument on its own line to a .part file and then renames it, so the
    // record appears complete in one step and the wait below never reads half of it.
    WriteFile(bin + "/xdg-email", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + record + ".part'\nmv '" +
                                      record + ".part' '" + record + "'\n");
    fs::permissions(bin + "/xdg-email", fs::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    // Puts the recording script ahead of any real xdg-email.
    qputenv("PATH", QByteArray::fromStdString(bin) + ":" + path);
    QAction* action = Router().GetAction(kEmailScreen);
    // Refreshes the enabled state, which depends on finding xdg-email on PATH.
    Router().UpdateAction(action);
    EXPECT_TRUE(action->isEnabled());
    Router().Execute(kEmailScreen);
    const bool ran = WaitUntil([&] { return fs::exists(record); }, 10000);
    // PATH is restored before the assertion, so a timeout does not leave it changed for later
    // tests.
    qputenv("PATH", path);
    ASSERT_TRUE(ran);
    std::vector<std::string> arguments;
    std::istringstream lines(ReadFile(record));
    for (std::string line; std::getline(lines, line);)
        arguments.push_back(line);
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], "--attach");
    const CGroundPoint centre = View().GetCentre();
    char name[64];
    // %07d zero-pads each coordinate to seven digits, so east 744500 is written E0744500.
    std::snprintf(name, sizeof name, "NZTM E%07d N%07d.jpg", centre.east, centre.north);
    EXPECT_EQ(fs::path(arguments[1]).filename().string(), name);
    EXPECT_EQ(View().GetScreenImageMailName(), name);
    // It stays in the run's own folder for the mail program to read.
    ExpectTheViewWithItsFooter(DecodeJpeg(ReadFile(arguments[1])));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(ScreenImages, TheMailNameHasSevenDigitsEachWay)
{
    // The arguments are north then east, as the expected name shows: north 5456500 becomes
    // N5456500 and east 744500 becomes E0744500.
    View().GetViewPort()->SetCenter(5456500, 744500);
    EXPECT_EQ(View().GetScreenImageMailName(), "NZTM E0744500 N5456500.jpg");
    View().GetViewPort()->SetCenter(kSavedPlace.north, kSavedPlace.east);
    // A seven-digit easting is written as it is, with no padding.
    EXPECT_EQ(View().GetScreenImageMailName(), "NZTM E1744500 N5456500.jpg");
}

TEST_F(ScreenImages, CopyPutsThePictureOnTheClipboard)
{
    Router().Execute(tarnwick::ID_EDIT_COPY);
    const QImage copied = QGuiApplication::clipboard()->image();
    // Converted to 32-bit RGB before the pixel-by-pixel comparison with the back buffer.
    ExpectTheViewWithItsFooter(copied.convertToFormat(QImage::Format_RGB32));
}

TEST_F(ScreenImages, TheCommandsWaitForAFreeView)
{
    const auto enabled = [&](int id) {
        QAction* action = Router().GetAction(id);
        // UpdateAction recomputes the enabled state before it is read.
        Router().UpdateAction(action);
        return action->isEnabled();
    };
    // Email screen is left out here because its state depends on xdg-email being on PATH.
    for (int id : {int(tarnwick::ID_EDIT_COPY), kSaveScreenAs})
        EXPECT_TRUE(enabled(id)) << id;
    // A busy GPS greys all three commands.
    world.Access().GpsBusy() = true;
    for (int id : {int(tarnwick::ID_EDIT_COPY), kSaveScreenAs, kEmailScreen})
        EXPECT_FALSE(enabled(id)) << id;
    world.Access().GpsBusy() = false;
    // Without xdg-email there is no Email screen.
    const QByteArray path = qgetenv("PATH");
    // PATH then holds only the temporary folder, where no xdg-email is found.
    qputenv("PATH", QByteArray::fromStdString(folder.Path().string()));
    EXPECT_FALSE(enabled(kEmailScreen));
    qputenv("PATH", path);
}

// Under a real X display (xvfb-run): after Copy, xclip reads a PNG of the view's size.
TEST(ScreenImagesChild, CopyUnderX)
{
    if (!std::getenv(kXChild))
        GTEST_SKIP() << "runs under xvfb-run as the child of the test below";
    MessageBoxRecorder boxes;
    ViewWorld world;
    world.Start();
    // Takes the size from the back buffer, which is the size the copied picture should have.
    const QSize size = world.View().GetBackBuffer().GetImage().size();
    world.Frame().GetRouter()->Execute(tarnwick::ID_EDIT_COPY);
    // The program serves the clipboard while xclip asks it.
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    WaitUntil([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
    // If the output is missing or is not a PNG, the image is null and prints as 0x0, which fails
    // the parent's comparison.
    const QImage read = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
    std::printf("VIEW %dx%d XCLIP %dx%d\n", size.width(), size.height(), read.width(), read.height());
    std::fflush(stdout);
    world.Stop();
}

TEST(ScreenImageClipboard, XclipReadsTheCopiedPictureUnderARealDisplay)
{
    if (QStandardPaths::findExecutable("xvfb-run").isEmpty() || QStandardPaths::findExecutable("xclip").isEmpty())
        GTEST_SKIP() << "xvfb-run and xclip come with scripts/install-deps.sh";
    QProcess child;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // xcb makes the child use the X display that xvfb-run provides.
    variables.insert("QT_QPA_PLATFORM", "xcb");
    variables.insert(kXChild, "1");
    child.setProcessEnvironment(variables);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // -a lets xvfb-run pick a free display number; the filter runs only the child test.
    child.start("xvfb-run", {"-a", QCoreApplication::applicationFilePath(),
                             "--gtest_filter=ScreenImagesChild.CopyUnderX"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string output = child.readAll().toStdString();
    // The merged output also holds gtest's own lines and stderr, so the report is found by its
    // prefix.
    const size_t at = output.find("VIEW ");
    ASSERT_NE(at, std::string::npos) << output;
    int vw = 0, vh = 0, cw = -1, ch = -1;
    // sscanf must fill all four numbers; the positive width check below keeps a 0x0 view from
    // matching a 0x0 clipboard picture.
    ASSERT_EQ(std::sscanf(output.c_str() + at, "VIEW %dx%d XCLIP %dx%d", &vw, &vh, &cw, &ch), 4) << output;
    EXPECT_GT(vw, 0);
    EXPECT_EQ(cw, vw) << output;
    EXPECT_EQ(ch, vh) << output;
}

} // namespace

} // namespace screen_images_test
