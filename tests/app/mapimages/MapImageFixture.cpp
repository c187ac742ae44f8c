/*
 * Builds what the map-image tests work on: folder and packed series of flat 100-pixel JPEG
 * segments whose colours follow from a seed, a row and a column, and probes that read a file's
 * bytes, its mode, its modification time (through stat) and whether two trees match (through
 * diff), the last two run with QProcess. SetReadOnly takes write permission from a whole tree or
 * gives it back, and DiscFolder's destructor gives it back before its TempFolder member goes.
 */
#include "MapImageFixture.h"

#include "support/ImageJpeg.h"
#include "support/PackedSeriesWriter.h"
#include "support/SeriesFolderWriter.h"

#include <QColor>
#include <QProcess>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mapimagetest {

namespace {

constexpr int kPixels = 100;

QColor Colour(int seed, int row, int column)
{
    // For example, seed 1, row 0, column 2 gives red (40 + 26) % 256 = 66, green (0 + 1) % 256 = 1
    // and blue 90, so each step along a row changes the red and each step down changes the green.
    return QColor((seed * 40 + column * 13) % 256, (row * 17 + seed) % 256, 90);
}

} // namespace

void WriteFolderSeries(const fs::path& folder, int rows, int columns, int seed)
{
    const SeriesFolderWriter writer(folder, ".jpg");
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            writer.Add(r * kPixels, c * kPixels, MakeFlatJpeg(kPixels, kPixels, Colour(seed, r, c)));
}

void WritePackedSeries(const std::string& path, int rows, int columns, int seed)
{
    fs::create_directories(fs::path(path).parent_path());
    PackedSeriesWriter writer(path);
    writer.Begin();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            writer.Add(r * kPixels, c * kPixels, MakeFlatJpeg(kPixels, kPixels, Colour(seed, r, c)));
    // Commit comes once, after every segment has been added between Begin and it.
    writer.Commit();
}

void SetReadOnly(const fs::path& root, bool readOnly)
{
    std::error_code error;
    const auto options = readOnly ? fs::perm_options::remove : fs::perm_options::add;
    const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // The root gets write back before its contents and, in the branch below, loses it after them.
    if (!readOnly)
        fs::permissions(root, write, options, error);
    // One error_code serves both the iterator and each permissions call, so the first failure of
    // either ends the walk.
    for (auto entry = fs::recursive_directory_iterator(root, error); !error && entry != fs::recursive_directory_iterator();
         entry.increment(error))
        if (!entry->is_symlink())
            fs::permissions(entry->path(), write, options, error);
    if (readOnly)
        fs::permissions(root, write, options, error);
}

bool SameTrees(const std::string& a, const std::string& b, std::string& output)
{
    QProcess diff;
    diff.setProcessChannelMode(QProcess::MergedChannels);
    diff.start("diff", {"-r", QString::fromStdString(a), QString::fromStdString(b)});
    diff.waitForFinished(30000);
    output = diff.readAll().toStdString();
    // diff -r exits with 0 only for identical trees; with the channels merged, output holds both
    // its report of differences and its errors.
    return diff.exitStatus() == QProcess::NormalExit && diff.exitCode() == 0;
}

std::string ModificationTime(const std::string& path)
{
    QProcess stat;
    stat.start("stat", {"-c", "%Y", QString::fromStdString(path)});
    stat.waitForFinished(10000);
    // Trimming drops stat's newline and leaves only the seconds, such as "1600000000".
    return stat.readAllStandardOutput().trimmed().toStdString();
}

mode_t Mode(const std::string& path)
{
    struct stat status {};
    ::stat(path.c_str(), &status);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    return status.st_mode & 07777;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool IsSuperUser()
{
    return ::geteuid() == 0;
}

DiscFolder::~DiscFolder()
{
    // Members are destroyed after this body runs, so the tree is writable again when TempFolder's
    // destructor removes it.
    SetReadOnly(m_folder.Path(), false);
}

} // namespace mapimagetest
