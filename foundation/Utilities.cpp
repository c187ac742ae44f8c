/*
 * Provides the program's file, folder, time and small platform helpers on top of std::filesystem,
 * POSIX calls and Qt. Dates travel as OleDate values: days since 30 December 1899, with the time
 * of day as the fraction. Every date conversion passes through Unix seconds by way of
 * OleToUnixSeconds and UnixSecondsToOle, which refuse days outside years 100 to 9999. Folder scans
 * list entries in name order and never descend through links.
 */
#include "foundation/Utilities.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from the OLE epoch (30 December 1899) to 1 January 1970.
constexpr int64_t kUnixEpochDays = 25569;
// The span an OLE date can name: years 100 to 9999.
constexpr double kFirstOleDay = -657434.0;
// One past the last day's number, so every time of day on that last day stays below this exclusive
// bound.
constexpr double kLastOleDay = 2958465.0 + 1.0;

bool OleToUnixSeconds(OleDate date, int64_t& seconds)
{
    if (!date.valid || !std::isfinite(date.value) || date.value < kFirstOleDay || date.value >= kLastOleDay)
        return false;
    // The whole part counts days (back from the epoch when negative); the fraction always counts forward.
    double whole = std::trunc(date.value);
    // For -1.25, whole is -1 and fraction is 0.25: one day back, then six hours forward, which is
    // 29 December 1899 at 06:00.
    double fraction = std::fabs(date.value - whole);
    seconds = static_cast<int64_t>(whole) * kSecondsPerDay + std::llround(fraction * kSecondsPerDay) -
              kUnixEpochDays * kSecondsPerDay;
    return true;
}

OleDate UnixSecondsToOle(int64_t seconds)
{
    int64_t sinceOle = seconds + kUnixEpochDays * kSecondsPerDay;
    int64_t days = sinceOle / kSecondsPerDay;
    // Division truncates toward zero, so a negative remainder is moved into the day before. For
    // -64800 seconds (29 December 1899 at 06:00), days 0 and remainder -64800 become day -1 and
    // 21600, a fraction of 0.25.
    int64_t timeOfDay = sinceOle % kSecondsPerDay;
    if (timeOfDay < 0) {
        timeOfDay += kSecondsPerDay;
        --days;
    }
    double fraction = static_cast<double>(timeOfDay) / kSecondsPerDay;
    OleDate date;
    // Before the epoch the fraction is subtracted, matching the forward-counting time of a
    // negative day, so day -1 with 0.25 gives -1.25.
    date.value = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    date.valid = date.value >= kFirstOleDay && date.value < kLastOleDay;
    return date;
}

OleDate Invalid()
{
    OleDate date;
    date.valid = false;
    return date;
}

// '?' matches any one character and '*' matches any run, including none; other characters compare
// without regard to ASCII case. On a mismatch after a star, the star takes one more character of
// the name and matching resumes after it, so "*.txt" against "a.b.txt" retries until the star
// covers "a.b".
bool WildcardMatch(std::string_view name, std::string_view pattern)
{
    size_t n = 0, p = 0;
    size_t starPattern = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || tarnwick::AsciiLower(pattern[p]) == tarnwick::AsciiLower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match the empty rest of the name.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// A real folder, not a link to one: scans never follow links, so a link loop cannot trap them.
bool IsRealFolder(const fs::directory_entry& entry)
{
    // The type the listing gave tells a link from a folder without asking the file system again.
    std::error_code error;
    return !entry.is_symlink(error) && entry.is_directory(error);
}

// The entries of a folder in name order (only its real folders when asked);
// nothing when it is not a folder.
std::vector<fs::directory_entry> SortedEntries(const CStringX& folder, bool foldersOnly = false)
{
    std::vector<fs::directory_entry> entries;
    if (folder.IsEmpty())
        return entries;
    // Names are taken once, not built anew for every comparison of the sort.
    std::vector<std::pair<std::string, fs::directory_entry>> named;
    std::error_code error;
    // A folder that cannot be opened, or an error while reading, ends the listing and keeps the
    // entries read before it.
    for (fs::directory_iterator it(fs::path(std::string(folder)), error), end; !error && it != end;
         it.increment(error))
        if (!foldersOnly || IsRealFolder(*it))
            named.emplace_back(it->path().filename().native(), *it);
    // Byte order of the names, so capital letters sort before lower-case ones.
    std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    entries.reserve(named.size());
    for (auto& [name, entry] : named)
        entries.push_back(std::move(entry));
    return entries;
}

CStringX WithSeparator(const CStringX& folder)
{
    return folder.EndsWith("/", true) ? folder : CStringX(folder + "/");
}

} // namespace

CStringX GetErrorText(uint32_t code)
{
    // Codes above INT32_MAX are not passed on, since they would turn negative as an int. A code
    // with no description falls back to its lowercase hexadecimal text, 123 being 7b.
    const char* text = code <= static_cast<uint32_t>(INT32_MAX) ? strerrordesc_np(static_cast<int>(code)) : nullptr;
    if (text)
        return CStringX(text);
    return CStringX("Unknown error code: ") + CStringX(CHexValue {code});
}

void SplitFilePath(const CStringX& path, CStringX& folder, CStringX& name)
{
    int separator = path.ReverseFind('/');
    int dot = path.ReverseFind('.');
    // Split only when the last part has a dot: /a/b.txt gives /a and b.txt, /a.d/b gives all of it
    // as folder with no name, and b.txt gives only a name.
    if (separator >= 0) {
        if (dot > separator) {
            folder = path.Left(separator);
            name = path.Mid(separator + 1);
        } else {
            folder = path;
            name.Empty();
        }
    } else {
        folder.Empty();
        name = path;
    }
}

CStringX GetFileExtension(const CStringX& path)
{
    int separator = path.ReverseFind('/');
    int dot = path.ReverseFind('.');
    // A dot counts only after the last slash, so x.tar.gz gives gz and /a.d/b gives nothing.
    return dot > separator ? path.Mid(dot + 1) : CStringX();
}

bool FileExists(const CStringX& path)
{
    std::error_code error;
    fs::file_status status = fs::status(fs::path(std::string(path)), error);
    // Links are followed, so a link to a file counts; a folder or any error gives false.
    return !error && fs::exists(status) && !fs::is_directory(status);
}

int GetFileSizeByName(const CStringX& path)
{
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a named pipe must not block
    if (file < 0)
        return 0;
    struct stat info {};
    int size = 0;
    // Anything but a regular file, or a file that cannot be opened, gives 0; only the low 32 bits
    // of the size are kept, read as an int.
    if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode))
        size = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(info.st_size)));
    ::close(file);
    return size;
}

bool CreateFolderPath(const CStringX& path)
{
    // Only absolute paths are made, and an existing path succeeds only when it is a folder.
    if (path.IsEmpty() || path[0] != '/')
        return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Walk down from the root, making each missing folder in turn.
    size_t end = 0;
    while (end != std::string::npos) {
        // Each pass takes the prefix up to the next slash: for /a/b that is /a, then /a/b once no
        // slash is left. A prefix ending in a slash, from doubled slashes, is skipped.
        end = path.find('/', end + 1);
        std::string part = path.substr(0, end);
        if (part.empty() || part.back() == '/')
            continue;
        if (::stat(part.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return false;
            continue;
        }
        // EEXIST is accepted, as another process may have made the folder between the stat and the
        // mkdir.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MatchesFilePattern(std::string_view name, std::string_view pattern)
{
    if (WildcardMatch(name, pattern))
        return true;
    // A closing ".*" also matches names without a dot, so "*.*" matches every name.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return WildcardMatch(name, pattern.substr(0, pattern.size() - 2));
    return false;
}

void ScanFolder(const CStringX& folder, const CStringX& pattern, bool recurse, CFileList& list)
{
    std::vector<fs::directory_entry> entries = SortedEntries(folder);
    if (entries.empty())
        return;
    CStringX base = WithSeparator(folder);
    // Subfolders are scanned first, depth first and in name order, so files of deeper folders come
    // before this folder's own.
    if (recurse)
        for (const fs::directory_entry& entry : entries)
            if (IsRealFolder(entry))
                ScanFolder(base + entry.path().filename().string(), pattern, true, list);
    for (const fs::directory_entry& entry : entries) {
        std::error_code error;
        // is_directory follows links, so a link to a folder is skipped here as well as never
        // descended; an entry whose type cannot be read is skipped too.
        if (entry.is_directory(error) || error)
            continue;
        std::string name = entry.path().filename().string();
        if (!MatchesFilePattern(name, pattern))
            continue;
        fs::file_time_type written = entry.last_write_time(error);
        OleDate date = error ? Invalid() : FileTimeToLocalDate(written);
        // A file whose time cannot be read is listed with the date 0.0.
        list.emplace_back(base + name, date.valid ? date.value : 0.0);
    }
}

void ListFolderEntries(const CStringX& folder, CStringXVector& names)
{
    // Files and folders alike are appended by name to whatever the list already holds.
    for (const fs::directory_entry& entry : SortedEntries(folder))
        names.Add(entry.path().filename().string());
}

void ListSubfoldersRecursive(const CStringX& folder, CStringXVector& paths)
{
    CStringX base = WithSeparator(folder);
    for (const fs::directory_entry& entry : SortedEntries(folder, true)) {
        CStringX path = base + entry.path().filename().string();
        // Each folder's subfolders are added before the folder itself, so a path always comes
        // after every path below it.
        ListSubfoldersRecursive(path, paths);
        paths.Add(path);
    }
}

CStringX SanitiseFileName(const CStringX& text)
{
    static const std::string_view allowed =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _";
    CStringX trimmed = text;
    trimmed.Trim();
    CStringX result;
    // Only ASCII letters, digits, space and underscore survive, so every byte of a multi-byte
    // UTF-8 character is dropped; "my: file.txt" becomes "my filetxt".
    for (char ch : trimmed)
        if (allowed.find(ch) != std::string_view::npos)
            result += ch;
    if (result.size() > 255)
        result.resize(255);
    return result;
}

CStringX GetProgramPath()
{
    std::error_code error;
    // The Linux link to the running program; the result is empty when the link cannot be read.
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? CStringX() : CStringX(path.string());
}

namespace {

CStringX WithoutTrailingSlash(CStringX path)
{
    while (path.GetLength() > 1 && path.Right(1) == "/")
        path = path.Left(path.GetLength() - 1);
    return path;
}

} // namespace

CStringX tarnwick::FindDataFolder(const char* environmentValue, const CStringX& programFolder)
{
    // A set, non-empty environment value wins. Otherwise a share/tarnwick folder beside the
    // program's folder is used when it exists, so /usr/bin leads to /usr/share/tarnwick. Failing
    // that, the program folder itself is returned.
    if (environmentValue && *environmentValue)
        return WithoutTrailingSlash(CStringX(environmentValue));
    if (programFolder.IsEmpty())
        return programFolder;
    fs::path shared = (fs::path(static_cast<const std::string&>(programFolder)) / ".." / "share" / "tarnwick")
                          .lexically_normal();
    std::error_code error;
    if (fs::is_directory(shared, error))
        return WithoutTrailingSlash(CStringX(shared.string()));
    return programFolder;
}

CStringX GetProgramFolder()
{
    CStringX path = GetProgramPath();
    int separator = path.ReverseFind('/');
    CStringX programFolder;
    if (separator >= 0)
        programFolder = separator == 0 ? CStringX("/") : path.Left(separator);
    return tarnwick::FindDataFolder(std::getenv("TARNWICK_DATA_DIR"), programFolder);
}

uint32_t GetTickCount32()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Milliseconds of the steady clock cut to 32 bits, so the count wraps about every 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

uint32_t TicksSince(uint32_t start)
{
    // Unsigned subtraction stays correct across one wrap: from 0xFFFFFF00 to 0x100 it gives 0x200,
    // which is 512 ms.
    return GetTickCount32() - start;
}

OleDate UtcToLocalTime(OleDate date)
{
    int64_t seconds;
    if (!OleToUnixSeconds(date, seconds))
        return Invalid();
    tzset(); // the zone may have changed since the last conversion
    time_t moment = static_cast<time_t>(seconds);
    struct tm local {};
    if (!localtime_r(&moment, &local))
        return Invalid();
    // tm_gmtoff is the zone's offset at that moment, daylight saving included, so adding it turns
    // the UTC seconds into local wall time.
    return UnixSecondsToOle(seconds + local.tm_gmtoff);
}

CStringX FormatOleDate(OleDate date, const char* format)
{
    int64_t seconds;
    if (!OleToUnixSeconds(date, seconds))
        return CStringX();
    time_t moment = static_cast<time_t>(seconds);
    struct tm fields {};
    // The date's fields are formatted as they stand, with no zone applied. Years past 9999 give an
    // empty text, as does a result too long for the buffer, where strftime returns 0.
    if (!gmtime_r(&moment, &fields) || fields.tm_year + 1900 > 9999)
        return CStringX();
    char text[128];
    size_t length = strftime(text, sizeof text, format, &fields);
    return CStringX(std::string_view(text, length));
}

OleDate LocalTimeToUtc(OleDate date)
{
    int64_t seconds;
    if (!OleToUnixSeconds(date, seconds))
        return Invalid();
    time_t asUtc = static_cast<time_t>(seconds);
    struct tm fields {};
    // The date's own fields, recovered here, are handed to mktime, which reads them as local time
    // in the current zone.
    if (!gmtime_r(&asUtc, &fields))
        return Invalid();
    tzset();
    fields.tm_isdst = -1; // let the zone's rules decide whether daylight saving applies
    errno = 0;
    time_t moment = mktime(&fields);
    // mktime also returns -1 for one second before 1970 UTC, so only a set errno marks a failure.
    if (moment == static_cast<time_t>(-1) && errno != 0)
        return Invalid();
    return UnixSecondsToOle(static_cast<int64_t>(moment));
}

OleDate FileTimeToLocalDate(fs::file_time_type time)
{
    auto system = std::chrono::file_clock::to_sys(time);
    // floor rather than truncation, so a time before 1970 rounds down to the earlier second.
    auto seconds = std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count();
    OleDate utc = UnixSecondsToOle(seconds);
    return UtcToLocalTime(utc);
}

uint32_t GetFileVersion(const CStringX& path)
{
    // Programs here carry no version resource; the running one knows its own version.
    std::error_code error;
    // Only a path naming the running program gives a version; any other path, or one that cannot
    // be compared, gives 0.
    if (path.IsEmpty() || !fs::equivalent(fs::path(std::string(path)), "/proc/self/exe", error) || error)
        return 0;
    QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    bool majorOk = false, minorOk = false;
    uint major = parts.value(0).toUInt(&majorOk);
    uint minor = parts.value(1).toUInt(&minorOk);
    if (!majorOk || major > 0xFFFF)
        return 0;
    // The major number goes in the high 16 bits and the minor, capped at 0xFFFF, in the low 16, so
    // "2.7.1" gives 0x00020007; a missing minor counts as 0.
    return (static_cast<uint32_t>(major) << 16) | (minorOk ? std::min<uint>(minor, 0xFFFF) : 0u);
}

bool IsWindows9x()
{
    return false;
}

CStringX BrowseForFolder(QWidget* owner, const CStringX& title)
{
    // There is no dialog without a widget application, and a cancelled dialog also gives an empty
    // text.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return CStringX();
    QString folder = QFileDialog::getExistingDirectory(owner, QString::fromStdString(title), QString(),
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return CStringX();
    return CStringX(QDir::cleanPath(folder).toStdString());
}

void GetCursorExtent(int& width, int& height)
{
    QCursor cursor(Qt::ArrowCursor);
    // The override cursor is used if one is set, else the cursor of the widget under the pointer,
    // else the arrow.
    if (const QCursor* shown = QGuiApplication::overrideCursor())
        cursor = *shown;
    else if (QWidget* under = QApplication::widgetAt(QCursor::pos()))
        cursor = under->cursor();
    QPoint hotSpot = cursor.hotSpot();

    // The visible pixels: opaque ones of a colour cursor, set mask bits (black) of a two-colour one.
    QImage image;
    bool byAlpha = false;
    qreal ratio = 1.0;
    if (QPixmap pixmap = cursor.pixmap(); !pixmap.isNull()) {
        image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0;
        byAlpha = true;
    } else if (QBitmap mask = cursor.mask(); !mask.isNull()) {
        image = mask.toImage().convertToFormat(QImage::Format_RGB32);
    }
    if (image.isNull()) {
        // Standard shapes are drawn by the windowing system, which shows no
        // pixels: take the arrow's, whose tip is its hot spot.
        constexpr int kArrowWidth = 12;
        constexpr int kArrowHeight = 20;
        width = kArrowWidth;
        height = kArrowHeight;
        return;
    }
    int right = 0, bottom = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            bool visible = byAlpha ? qAlpha(row[x]) != 0 : (row[x] & 0xFFFFFF) != 0xFFFFFF;
            if (visible) {
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    // A drawing at a higher pixel ratio has its hot spot in logical pixels.
    width = static_cast<int>(right / ratio) - hotSpot.x();
    height = static_cast<int>(bottom / ratio) - hotSpot.y();
}

bool NearlyEqual(double a, double b)
{
    // Exact equality is tested first, so two zeros never reach the division. Otherwise the
    // difference must be under 0.1% of the larger magnitude: 1000 and 1000.9 count as equal, 0 and
    // 1e-9 do not.
    if (a == b)
        return true;
    double larger = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) / larger < 0.001;
}

const char* tarnwick::XmlEntityFor(char ch)
{
    switch (ch) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    default: return nullptr;
    }
}

void XmlEscape(CStringX& text)
{
    // One pass gives what replacing each character in turn (ampersands first) gives.
    std::string escaped;
    escaped.reserve(text.size());
    for (char ch : text) {
        if (const char* entity = tarnwick::XmlEntityFor(ch))
            escaped += entity;
        else if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t' || ch == '\n' || ch == '\r')
            escaped += ch;
        // Other control characters cannot appear in an XML document at all.
    }
    text.assign(std::move(escaped));
}
