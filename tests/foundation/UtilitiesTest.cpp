// Utility functions: paths, folders and scans on a real temporary tree, times
// in real zones, numbers and texts.
#include "foundation/Utilities.h"
#include "support/ModalDialogAnswerer.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QFileDialog>
#include <QPainter>
#include <QPixmap>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace utilities_test {

namespace fs = std::filesystem;

namespace {

// An OLE date from calendar fields, counted independently of the code under test.
double Ole(int year, unsigned month, unsigned day, int hour, int minute, int second)
{
    using namespace std::chrono;
    // Whole days from the calendar date to the epoch, so the epoch itself is 0 and the day before
    // it is -1.
    sys_days date = year_month_day {std::chrono::year {year}, std::chrono::month {month}, std::chrono::day {day}};
    sys_days epoch = year_month_day {std::chrono::year {1899}, December, std::chrono::day {30}};
    double days = (date - epoch).count();
    // The time of day as a share of 86400 seconds. For the day before the epoch at 06:00 this is
    // 0.25, and the return gives -1 - 0.25 = -1.25.
    double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before the epoch the whole days count back while the time of day counts forward.
    return days < 0 ? days - fraction : days + fraction;
}

// Sets TZ for one scope and puts the previous zone back.
class ZoneScope {
public:
    // Saves any current TZ before overwriting it, so the destructor can tell an unset variable
    // from a set one.
    explicit ZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_previous = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library reread TZ; without it, local-time calls would keep using the
        // old zone.
        tzset();
    }
    // Puts back the old value, or removes TZ if there was none, then rereads it so later tests see
    // the original zone.
    ~ZoneScope()
    {
        if (m_previous)
            setenv("TZ", m_previous->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was unset on entry.
    std::optional<std::string> m_previous;
};

// Creates any missing parent folders, then writes the bytes, replacing any earlier contents.
void Touch(const fs::path& path, const std::string& bytes = "x")
{
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // An ASSERT here returns only from this helper, not from the calling test.
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

} // namespace

TEST(Utilities, SplitFilePath)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The expected values set out the rule. With no separator the whole text is the name.
    // Otherwise the last component is a name only when it holds a dot, and a path that is only a
    // folder keeps any trailing separator.
    const Case cases[] = {
        {"/maps/NZ.sqlite", "/maps", "NZ.sqlite"},
        {"/maps/Topo", "/maps/Topo", ""},       // no dot: a folder
        {"/maps/", "/maps/", ""},               // the trailing separator stays
        {"/a.b/c", "/a.b/c", ""},               // the dot lies before the separator
        {"a/b.txt", "a", "b.txt"},
        {"NZ.sqlite", "", "NZ.sqlite"},
        {"C:", "", "C:"},                       // no drives here: a bare name
        {"/home/user/.config", "/home/user", ".config"},
        {"/", "/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both outputs start non-empty, so the cases expecting empty text show that they are
        // overwritten.
        CStringX folder = "stale", name = "stale";
        SplitFilePath(c.path, folder, name);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(name, c.name);
    }
}

TEST(Utilities, GetFileExtension)
{
    // The extension is the text after the last dot of the last component, without the dot. A dot
    // in a folder name, a trailing dot or a trailing separator gives none, and a leading dot
    // counts, so .profile gives profile.
    const std::pair<const char*, const char*> cases[] = {
        {"/tracks/Day1.GPX", "GPX"}, {"archive.tar.gz", "gz"}, {"a.b/c", ""}, {"noext", ""},
        {"/dir.d/", ""},             {"name.", ""},            {".profile", "profile"}, {"", ""},
    };
    for (const auto& [path, extension] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(GetFileExtension(path), extension);
    }
}

TEST(Utilities, FileTests)
{
    TempFolder temp;
    fs::path file = temp.Path() / "segment.jpg";
    // 1234 bytes give the size check a value distinct from the 0 that the later calls return for a
    // folder and for a missing file.
    Touch(file, std::string(1234, 'j'));
    // One link points to the existing file and one to a missing target. FileExists follows links,
    // so only the first counts.
    fs::create_symlink(file, temp.Path() / "link.jpg");
    fs::create_symlink(temp.Path() / "gone", temp.Path() / "broken.jpg");

    EXPECT_TRUE(FileExists(file.string()));
    EXPECT_TRUE(FileExists((temp.Path() / "link.jpg").string()));
    EXPECT_FALSE(FileExists(temp.Path().string()));
    EXPECT_FALSE(FileExists((temp.Path() / "missing").string()));
    EXPECT_FALSE(FileExists((temp.Path() / "broken.jpg").string()));
    EXPECT_FALSE(FileExists(""));

    EXPECT_EQ(GetFileSizeByName(file.string()), 1234);
    EXPECT_EQ(GetFileSizeByName(temp.Path().string()), 0);
    EXPECT_EQ(GetFileSizeByName((temp.Path() / "missing").string()), 0);
}

TEST(Utilities, CreateFolderPath)
{
    TempFolder temp;
    fs::path deep = temp.Path() / "a" / "b" / "c";
    // Every missing level is built and the call returns true; a folder that already exists and a
    // trailing separator also succeed.
    EXPECT_TRUE(CreateFolderPath(deep.string()));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(CreateFolderPath(deep.string()));               // already there
    EXPECT_TRUE(CreateFolderPath((temp.Path() / "d" / "e/").string())); // trailing separator

    // A regular file in the way makes creation fail, whether it is the target itself or one of its
    // parents.
    Touch(temp.Path() / "file");
    EXPECT_FALSE(CreateFolderPath((temp.Path() / "file").string()));
    EXPECT_FALSE(CreateFolderPath((temp.Path() / "file" / "below").string()));

    // A relative path is refused and nothing is created in the working folder; the process id
    // keeps the name apart from other runs.
    std::string relative = "tarnwick-relative-" + std::to_string(::getpid());
    EXPECT_FALSE(CreateFolderPath(relative + "/x"));
    EXPECT_FALSE(fs::exists(relative));
    EXPECT_FALSE(CreateFolderPath(""));
    // The root already exists, so the call succeeds.
    EXPECT_TRUE(CreateFolderPath("/"));

    // A folder that cannot be written into: the failure comes back, nothing is made.
    fs::path locked = temp.Path() / "locked";
    fs::create_directory(locked);
    // Read and execute only, so no entry can be made inside.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(locked.c_str(), W_OK) != 0) { // root may write anyway
        EXPECT_FALSE(CreateFolderPath((locked / "x" / "y").string()));
        EXPECT_FALSE(fs::exists(locked / "x"));
    }
    // The owner gets full rights back before the folder leaves scope.
    fs::permissions(locked, fs::perms::owner_all);
}

TEST(Utilities, MatchesFilePattern)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // Matching ignores case. * matches any run of characters including none, ? matches exactly
    // one, and *.* also matches names without a dot. The last case, many stars against a long name
    // with no c, is one that costs a backtracking matcher many retries.
    const Case cases[] = {
        {"000100.JPG", "*.jpg", true},  {"000100.jpg", "*.JPG", true}, {"000100.jpgx", "*.jpg", false},
        {"README", "*.*", true},        {"a.b.c", "*.*", true},        {"ab", "a?", true},
        {"a", "a?", false},             {"abc", "*", true},            {"", "*", true},
        {"Track.gpx", "T*k.GPX", true}, {"Trac.gpx", "T*k.gpx", false}, {"x.dig", "*.jpg", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.matches);
    }
}

TEST(Utilities, ScanFolderListsMatchingFilesSubfoldersFirst)
{
    // A fixed zone, so the modification time set below converts to a known local time.
    ZoneScope zone("Pacific/Auckland");
    TempFolder temp;
    const fs::path& root = temp.Path();
    Touch(root / "b.JPG");
    Touch(root / "a.jpg");
    Touch(root / "notes.txt");
    Touch(root / "000200" / "000100.jpg");
    Touch(root / "000200" / "deeper" / "x.Jpg");
    fs::create_directory(root / "folder.jpg");           // a folder is never listed as a file
    fs::create_directory_symlink(root, root / "000200" / "loop"); // must not trap the scan

    // 15 January 2026 00:00:00 UTC is 13:00 NZDT (TZ=Pacific/Auckland date -d '2026-01-15 00:00 UTC').
    auto written = std::chrono::file_clock::from_sys(std::chrono::sys_seconds {
        std::chrono::sys_days {std::chrono::year {2026} / 1 / 15}});
    // Only a.jpg gets a known time; the other files keep the time they were created.
    fs::last_write_time(root / "a.jpg", written);

    CFileList list;
    CStringX folder = root.string();
    // The pattern ignores case. Each folder's subfolders are listed before its own files, deepest
    // first, and files within a folder come in name order. notes.txt does not match, and the loop
    // adds no duplicates.
    ScanFolder(folder, "*.jpg", true, list);
    std::vector<std::string> paths;
    for (const CFileListEntry& entry : list)
        paths.push_back(entry.first);
    EXPECT_EQ(paths, (std::vector<std::string> {folder + "/000200/deeper/x.Jpg", folder + "/000200/000100.jpg",
                                               folder + "/a.jpg", folder + "/b.JPG"}));
    // ASSERT, so that list[2] is in range below.
    ASSERT_EQ(list.size(), 4u);
    // The second member is the local modification time as an OLE date. a.jpg, third in the list,
    // was set to midnight UTC, which is 13:00 in this zone; half a second of tolerance is allowed.
    EXPECT_NEAR(list[2].second, Ole(2026, 1, 15, 13, 0, 0), 0.5 / 86400);

    CFileList flat;
    // The scan is not recursive and the folder is given with a trailing separator, so only the
    // top-level files count, not folder.jpg or 000200.
    ScanFolder(folder + "/", "*.*", false, flat);
    EXPECT_EQ(flat.size(), 3u); // a.jpg, b.JPG, notes.txt

    CFileList none;
    // A missing folder and a path to a file both add nothing.
    ScanFolder((root / "missing").string(), "*.*", true, none);
    ScanFolder((root / "a.jpg").string(), "*.*", true, none);
    EXPECT_TRUE(none.empty());
}

TEST(Utilities, ListFolderEntriesAndSubfolders)
{
    TempFolder temp;
    const fs::path& root = temp.Path();
    Touch(root / "file.txt");
    Touch(root / "one" / "two" / "three" / "leaf.txt");
    fs::create_directory(root / "alpha");
    fs::create_directory_symlink(root, root / "one" / "loop");

    CStringXVector names;
    // Bare names of files and folders alike, sorted; the trailing separator is accepted.
    ListFolderEntries(root.string() + "/", names);
    EXPECT_EQ(names, (CStringXVector {"alpha", "file.txt", "one"}));

    CStringXVector folders;
    CStringX base = root.string();
    // Full paths of every subfolder. Each folder comes after its own subfolders, siblings are in
    // name order, and the loop link is neither listed nor followed.
    ListSubfoldersRecursive(base, folders);
    EXPECT_EQ(folders, (CStringXVector {base + "/alpha", base + "/one/two/three", base + "/one/two", base + "/one"}));

    CStringXVector nothing;
    ListFolderEntries((root / "missing").string(), nothing);
    // A missing folder and a file both leave the list empty.
    ListSubfoldersRecursive((root / "file.txt").string(), nothing);
    EXPECT_TRUE(nothing.empty());
}

TEST(Utilities, SanitiseFileName)
{
    // Surrounding spaces, tabs and newlines go. Of the rest, only letters, digits, underscores and
    // inner spaces stay, so dots, slashes, hyphens and bytes above 0x7F are dropped. The result is
    // cut to 255 characters.
    const std::pair<std::string, std::string> cases[] = {
        {"  Mt. Cook / Aoraki  ", "Mt Cook  Aoraki"},
        {"\tTrack_2026-01-15\n", "Track_20260115"},
        {"M\xC4\x81ori", "Mori"},
        {"../../etc/passwd", "etcpasswd"},
        {std::string(300, 'x'), std::string(255, 'x')},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SanitiseFileName(text), expected);
    }
}

TEST(Utilities, ProgramPathAndFolder)
{
    CStringX path = GetProgramPath();
    EXPECT_TRUE(FileExists(path));
    // The path is the test binary's own, checked by its file name.
    EXPECT_EQ(fs::path(std::string(path)).filename(), "tarnwick_foundation_tests");
    // The data folder follows the environment variable while it is set.
    TempFolder data;
    // The trailing separator in the variable is not part of the result.
    setenv("TARNWICK_DATA_DIR", (data.Path().string() + "/").c_str(), 1);
    EXPECT_EQ(std::string(GetProgramFolder()), data.Path().string());
    unsetenv("TARNWICK_DATA_DIR");
    // Once the variable is unset, the folder comes from the default rule and must exist.
    EXPECT_TRUE(fs::is_directory(std::string(GetProgramFolder())));
}

TEST(Utilities, DataFolderRule)
{
    // An installed or built program: <prefix>/bin/tarnwick beside <prefix>/share/tarnwick.
    TempFolder prefix;
    fs::create_directories(prefix.Path() / "bin");
    fs::create_directories(prefix.Path() / "share" / "tarnwick");
    TempFolder bare;
    const std::string bin = (prefix.Path() / "bin").string();
    const std::string share = (prefix.Path() / "share" / "tarnwick").string();
    // A non-empty environment value always wins, with trailing separators removed except for the
    // root. An unset or empty value falls back to the share folder beside the bin folder, or to
    // the program folder itself when there is none. An empty program folder gives empty text.
    struct Case {
        const char* environment;
        std::string programFolder;
        std::string expected;
    } cases[] = {
        {nullptr, bin, share},
        {"", bin, share},
        {"/opt/maps/data", bin, "/opt/maps/data"},
        {"/opt/maps/data//", bare.Path().string(), "/opt/maps/data"},
        {"/", bin, "/"},
        {nullptr, bare.Path().string(), bare.Path().string()}, // no data folder beside it: its own folder
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programFolder + " / " + (c.environment ? c.environment : "(unset)"));
        EXPECT_EQ(std::string(tarnwick::FindDataFolder(c.environment, c.programFolder)), c.expected);
    }
}

TEST(Utilities, TicksSince)
{
    uint32_t start = GetTickCount32();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint32_t elapsed = TicksSince(start);
    // The 30 ms slept sets the lower bound; ten seconds is a loose upper bound.
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 10000u);
    // Moving the start 256 ms earlier must raise the result by 256 plus the short time between the
    // calls. With unsigned arithmetic, any shortfall wraps to a huge value and fails, and a start
    // below 0x100 wraps the same way.
    EXPECT_LT(TicksSince(start - 0x100u) - elapsed - 0x100u, 1000u);
}

// Expected local times are from the system's zone database:
// TZ=<zone> date -d '<UTC time> UTC' '+%F %T %Z'.
TEST(Utilities, UtcAndLocalTimesFollowTheZoneRules)
{
    struct Case {
        const char* zone;
        double utc;
        double local;
    };
    // Each pair is checked in both directions, on either side of the daylight changes, so using
    // the offset from the wrong side of a change fails.
    const Case cases[] = {
        // Daylight saving ends on 5 April 2026 at 03:00 NZDT.
        {"Pacific/Auckland", Ole(2026, 4, 4, 12, 0, 0), Ole(2026, 4, 5, 1, 0, 0)},  // NZDT
        {"Pacific/Auckland", Ole(2026, 4, 4, 16, 0, 0), Ole(2026, 4, 5, 4, 0, 0)},  // NZST
        // It starts on 27 September 2026 at 02:00 NZST.
        {"Pacific/Auckland", Ole(2026, 9, 26, 13, 30, 0), Ole(2026, 9, 27, 1, 30, 0)}, // NZST
        {"Pacific/Auckland", Ole(2026, 9, 26, 14, 30, 0), Ole(2026, 9, 27, 3, 30, 0)}, // NZDT
        {"Pacific/Auckland", Ole(1970, 1, 1, 0, 0, 0), Ole(1970, 1, 1, 12, 0, 0)},
        {"Pacific/Chatham", Ole(2026, 7, 1, 0, 0, 0), Ole(2026, 7, 1, 12, 45, 0)},
        // Zones without daylight saving.
        {"Pacific/Tahiti", Ole(2026, 7, 14, 23, 59, 59), Ole(2026, 7, 14, 13, 59, 59)},
        {"Asia/Kolkata", Ole(1995, 3, 10, 18, 45, 0), Ole(1995, 3, 11, 0, 15, 0)},
        {"UTC", Ole(1899, 12, 29, 6, 0, 0), Ole(1899, 12, 29, 6, 0, 0)},
    };
    // One second as a share of a day; the tolerance is a tenth of it.
    const double second = 1.0 / 86400;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.utc));
        ZoneScope zone(c.zone);
        OleDate local = UtcToLocalTime({c.utc, true});
        EXPECT_TRUE(local.valid);
        EXPECT_NEAR(local.value, c.local, second / 10);
        OleDate utc = LocalTimeToUtc({c.local, true});
        EXPECT_TRUE(utc.valid);
        EXPECT_NEAR(utc.value, c.utc, second / 10);
    }
    // Days before 30 December 1899 count back while their time of day counts forward.
    ZoneScope utcZone("UTC");
    // Local time equals UTC in this zone, so -1.25, the day before the epoch at 06:00, must come
    // back unchanged rather than being read as -0.75.
    EXPECT_DOUBLE_EQ(UtcToLocalTime({-1.25, true}).value, -1.25);
}

TEST(Utilities, TimeConversionsDropFractionsAndRejectBadDates)
{
    ZoneScope zone("Pacific/Auckland");
    // Midnight UTC, which is noon in this zone at this time of year; the name refers to the local
    // result.
    double noon = Ole(2026, 7, 15, 0, 0, 0);
    // A third of a second past midnight UTC must convert to exactly noon, with the fraction
    // dropped.
    EXPECT_NEAR(UtcToLocalTime({noon + 0.3 / 86400, true}).value, Ole(2026, 7, 15, 12, 0, 0), 1e-9);

    // NaN, infinity and values far outside the accepted range give invalid results.
    const double bad[] = {std::nan(""), INFINITY, 3.0e6, -700000.0};
    for (double value : bad) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(UtcToLocalTime({value, true}).valid);
        EXPECT_FALSE(LocalTimeToUtc({value, true}).valid);
    }
    // A false valid flag gives an invalid result, whatever the value.
    EXPECT_FALSE(UtcToLocalTime({noon, false}).valid);
    EXPECT_FALSE(LocalTimeToUtc({noon, false}).valid);
}

TEST(Utilities, NearlyEqual)
{
    struct Case {
        double a, b;
        bool equal;
    };
    // The tolerance is relative and lies between 0.09 and 0.2 percent. 1000 and 1000.9 match, 1
    // and 1.002 do not, zero matches only zero, equal infinities match and NaN against 1 does not.
    // Each case is checked in both orders.
    const Case cases[] = {
        {1000.0, 1000.9, true}, {0.0, 1e-9, false}, {0.0, 0.0, true},  {-1.0, -1.0005, true},
        {1.0, -1.0, false},     {1.0, 1.002, false}, {INFINITY, INFINITY, true}, {std::nan(""), 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        EXPECT_EQ(NearlyEqual(c.a, c.b), c.equal);
        EXPECT_EQ(NearlyEqual(c.b, c.a), c.equal);
    }
}

TEST(Utilities, XmlEscape)
{
    // All five XML special characters become entities, and an ampersand is escaped even where it
    // already starts an entity.
    const std::pair<const char*, const char*> cases[] = {
        {"a<b>'c\"d", "a&lt;b&gt;&apos;c&quot;d"},
        {"&lt;", "&amp;lt;"}, // not idempotent
        {"Fish & Chips", "Fish &amp; Chips"},
        {"plain", "plain"},
        {"", ""},
        // Controls that XML 1.0 forbids are dropped; TAB, LF, CR, DEL and UTF-8 stay.
        {"a\x01" "b\x08" "c\x0B\x0C\x1F<", "abc&lt;"},
        {"t\tn\nr\r\x7F\xC4\x81", "t\tn\nr\r\x7F\xC4\x81"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        CStringX escaped = text;
        XmlEscape(escaped);
        EXPECT_EQ(escaped, expected);
    }
}

TEST(Utilities, FormatOleDate)
{
    const struct {
        double date;
        const char* expected;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {400.5, "1901-02-03 12:00:00"},
        {45658.0 + 0.4 / 86400, "2025-01-01 00:00:00"},       // rounded to the second
        {45658.0 - 0.4 / 86400, "2025-01-01 00:00:00"},
        {2958465.0 + 86399.0 / 86400, "9999-12-31 23:59:59"},
        {2958465.0 + 86399.6 / 86400, ""},                     // rounds into the year 10000
        {2958466.0, ""},
        {-657435.0, ""},
        {std::nan(""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(FormatOleDate(OleDate{c.date, true}, "%Y-%m-%d %H:%M:%S"), c.expected);
    }
    EXPECT_EQ(FormatOleDate(OleDate{45658.5, false}, "%Y"), "");
    // Other strftime-style formats work as well; 45658.5 is noon of the same day.
    EXPECT_EQ(FormatOleDate(OleDate{45658.5, true}, "%d/%m/%y %H:%M"), "01/01/25 12:00");
}

TEST(Utilities, GetErrorText)
{
    // A known code gives the system's message. An unknown one gives the code in lower-case hex
    // without leading zeros, so 99999 gives 1869f.
    EXPECT_EQ(GetErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(GetErrorText(0xE0000001u), "Unknown error code: e0000001");
    EXPECT_EQ(GetErrorText(99999), "Unknown error code: 1869f");
}

TEST(Utilities, FileVersionOfTheRunningProgram)
{
    struct Case {
        const char* version;
        uint32_t expected;
    };
    // The first two numbers of the version go into the high and low 16 bits, so 3.7.2 gives
    // 0x00030007 and the third number is ignored. A missing second number counts as 0, and empty
    // or non-numeric text gives 0.
    const Case cases[] = {{"3.7.2", 0x00030007u}, {"12", 0x000C0000u}, {"", 0u}, {"beta", 0u}};
    TempFolder temp;
    fs::path other = temp.Path() / "other";
    Touch(other);
    // The application version is global, so it is saved here and restored after the cases.
    QString saved = QCoreApplication::applicationVersion();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        QCoreApplication::setApplicationVersion(c.version);
        EXPECT_EQ(GetFileVersion(GetProgramPath()), c.expected);
        // Only the running program reports a version; any other file, existing or missing, gives
        // 0.
        EXPECT_EQ(GetFileVersion(other.string()), 0u);
        EXPECT_EQ(GetFileVersion((temp.Path() / "missing").string()), 0u);
    }
    QCoreApplication::setApplicationVersion(saved);
    EXPECT_FALSE(IsWindows9x());
}

TEST(Utilities, BrowseForFolderGivesTheChosenFolderOrNothing)
{
    TempFolder temp;
    fs::path chosen = temp.Path() / "Photos";
    fs::create_directories(chosen);
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        QString title;
        // The lambda receives the dialog, records its title, points it at the prepared folder and
        // then closes it.
        ModalDialogAnswerer<QFileDialog> answer([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            dialog->setDirectory(QString::fromStdString(chosen.string()));
            // The dialog's own slots, as its Choose and Cancel buttons call them.
            QMetaObject::invokeMethod(dialog, accept ? "accept" : "reject");
        });
        CStringX folder = BrowseForFolder(nullptr, "Browse for new photo path");
        EXPECT_EQ(title, "Browse for new photo path");
        // Accepting returns the folder's path; rejecting returns empty text.
        EXPECT_EQ(folder, accept ? chosen.string() : std::string());
    }
}

TEST(Utilities, CursorExtentCountsVisiblePixelsFromTheHotSpot)
{
    // A 32-pixel cursor whose visible part covers columns 0..9 and rows 0..14.
    QPixmap colour(32, 32);
    colour.fill(Qt::transparent);
    {
        QPainter painter(&colour);
        painter.fillRect(0, 0, 10, 15, Qt::white); // white but opaque: visible
    }
    QBitmap shape(32, 32), mask(32, 32);
    shape.fill(Qt::color0);
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        painter.fillRect(0, 0, 10, 15, Qt::color1);
    }
    struct Case {
        const char* name;
        QCursor cursor;
        int width;
        int height;
    };
    // The extent runs from the hot spot to the last visible pixel. For the colour cursor that is 9
    // - 2 = 7 columns and 14 - 3 = 11 rows. For the two-colour cursor, visibility comes from the
    // mask alone, so with the hot spot at 0,0 it gives 9 and 14.
    const Case cases[] = {
        {"colour", QCursor(colour, 2, 3), 7, 11},
        {"two-colour", QCursor(shape, mask, 0, 0), 9, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::setOverrideCursor(c.cursor);
        // Start values that no case expects, so an output the call never writes shows up.
        int width = -100, height = -100;
        GetCursorExtent(width, height);
        // Restored straight after the call, so the next case starts from the normal cursor.
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

TEST(Utilities, CursorExtentOfAStandardShapeIsTheArrows)
{
    // Standard shapes have no picture to count, and both get the fixed extent of 12 by 20.
    for (Qt::CursorShape shape : {Qt::ArrowCursor, Qt::IBeamCursor}) {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        int width = -100, height = -100;
        GetCursorExtent(width, height);
        QGuiApplication::restoreOverrideCursor();
        EXPECT_EQ(width, 12);
        EXPECT_EQ(height, 20);
    }
}

TEST(Utilities, CursorExtentOfADoubleSizePictureIsInLogicalPixels)
{
    // Drawn at twice the pixel ratio: visible columns 0..19 and rows 0..29 of
    // the picture are 0..9 and 0..14 of the screen.
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 20, 30, Qt::black);
    }
    // At ratio 2, the 20 by 30 filled pixels are 10 by 15 logical pixels, and the hot spot 2,3 is
    // logical, so the result matches the colour case: 7 and 11.
    picture.setDevicePixelRatio(2.0);
    QGuiApplication::setOverrideCursor(QCursor(picture, 2, 3));
    int width = -100, height = -100;
    GetCursorExtent(width, height);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 11);
}

} // namespace utilities_test
