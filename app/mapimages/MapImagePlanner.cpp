/*
 * Turns chosen series into a MapImagePlan without touching anything. A copy maps each source path
 * under the DVD folder to the same relative path under the hard-drive folder. A deletion first
 * checks through DeletableSeriesPath that the series resolves strictly inside the hard-drive
 * folder, then lists its tree. Paths are built as strings joined with '/', after trailing
 * separators are taken off the folders. ConfirmationList builds the text the confirmation question
 * shows.
 */
#include "app/mapimages/MapImagePlanner.h"

#include "foundation/Utilities.h"
#include "geodata/series/SourceMap.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

constexpr size_t kConfirmationLength = 500;

// The path below the folder, when it lies there as written.
std::string RelativeTo(const std::string& path, const std::string& folder)
{
    // For the root the path is whatever follows its leading '/': "/media/x" gives "media/x".
    if (folder == "/")
        return path.substr(1);
    // The quick case needs a '/' right after the prefix: "/media/dvd/maps/a" under "/media/dvd"
    // gives "maps/a", while "/media/dvd2/a" falls through to lexically_relative, which gives
    // "../dvd2/a".
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/')
        return path.substr(folder.size() + 1);
    return fs::path(path).lexically_relative(folder).string();
}

std::string Join(const std::string& folder, const std::string& relative)
{
    // The root takes no second separator: "/" and "a" give "/a", while "/maps" and "a" give
    // "/maps/a".
    return folder == "/" ? "/" + relative : folder + "/" + relative;
}

bool IsStrictlyInside(const fs::path& path, const fs::path& folder)
{
    // Compares whole elements, not characters, so "/hx" is not inside "/h".
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty() && std::next(f) == folder.end())
            break; // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    // The path needs one more non-empty element after the folder's: "/h/s" is inside "/h", but
    // "/h" itself is not.
    return p != path.end() && !p->empty();
}

} // namespace

std::string WithoutTrailingSeparator(std::string folder)
{
    // One character always stays, so "/" and "///" both end as "/", and "/maps//" gives "/maps".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool IsSameFolder(const std::string& a, const std::string& b)
{
    std::error_code error;
    // The error_code overload reports a missing path through error instead of throwing, which
    // gives false.
    return fs::equivalent(a, b, error) && !error;
}

MapImagePlan PlanCopy(const std::vector<const CSourceMap*>& series, const std::string& dvdFolder,
                      const std::string& hardDriveFolder)
{
    MapImagePlan plan;
    plan.kind = MapImagePlan::Kind::Copy;
    const std::string dvd = WithoutTrailingSeparator(dvdFolder);
    const std::string hard = WithoutTrailingSeparator(hardDriveFolder);
    for (const CSourceMap* map : series) {
        const std::string path = map->sPrimaryPath;
        // A packed series is one file, copied alone with no folder entries of its own; its
        // target's folder is made when it is copied.
        if (map->bPacked) {
            plan.copies.push_back({path, Join(hard, RelativeTo(path, dvd)), true});
            continue;
        }
        CFileList files;
        ScanFolder(path, "*.*", true, files);
        for (const CFileListEntry& file : files)
            plan.copies.push_back({file.first, Join(hard, RelativeTo(file.first, dvd)), false});
        CStringXVector folders;
        ListSubfoldersRecursive(path, folders);
        // Deepest first, as listed: each is made with the folders above it.
        for (const CStringX& folder : folders)
            plan.folders.push_back(Join(hard, RelativeTo(folder, dvd)));
        // The series folder itself goes last, after its subfolders.
        plan.folders.push_back(Join(hard, RelativeTo(path, dvd)));
    }
    return plan;
}

std::string DeletableSeriesPath(const CSourceMap& series, const std::string& hardDriveFolder, std::string& why)
{
    const std::string relative = series.GetSeriesPath();
    const fs::path written(relative);
    if (relative.empty()) {
        why = "it names no folder";
        return {};
    }
    // Absolute paths and ".." are refused before anything on disk is looked at.
    if (written.is_absolute()) {
        why = "its folder " + relative + " is not inside the hard drive folder";
        return {};
    }
    for (const fs::path& part : written)
        if (part == "..") {
            why = "its folder " + relative + " is not inside the hard drive folder";
            return {};
        }
    std::error_code error;
    // Both sides are resolved the same way, so a hard-drive folder reached through a link still
    // compares with the series path resolved through it; "/maps/" and "Topo/50k" give
    // "/maps/Topo/50k".
    const fs::path folder = fs::weakly_canonical(WithoutTrailingSeparator(hardDriveFolder), error);
    const std::string path = Join(WithoutTrailingSeparator(hardDriveFolder), relative);
    // Links on the way are followed, the last one too: a series folder that
    // is a link to somewhere else is not inside.
    const fs::path resolved = fs::weakly_canonical(path, error);
    // A series path that resolves to the folder itself, such as "." giving "/maps", is refused
    // here, because IsStrictlyInside needs one more element.
    if (error || !IsStrictlyInside(resolved, folder)) {
        why = "its folder " + path + " is not inside the hard drive folder";
        return {};
    }
    return path;
}

MapImagePlan PlanDelete(const std::vector<const CSourceMap*>& series, const std::string& hardDriveFolder,
                        std::vector<std::string>& refused)
{
    MapImagePlan plan;
    plan.kind = MapImagePlan::Kind::Delete;
    for (const CSourceMap* map : series) {
        std::string why;
        const std::string path = DeletableSeriesPath(*map, hardDriveFolder, why);
        if (path.empty()) {
            refused.push_back(std::string(map->GetSeriesName()) + ": " + why);
            continue;
        }
        if (map->bPacked) {
            plan.deletions.push_back(path);
            continue;
        }
        // Entries in the tree, links among them, without following links.
        std::vector<std::string> folders;
        std::error_code error;
        // This iterator does not follow links to folders, and a link to a folder counts as a file
        // to delete, so the deletion stays inside the tree. An error ends the listing with what
        // was found so far.
        for (auto entry = fs::recursive_directory_iterator(path, error);
             !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
            if (entry->is_directory(error) && !entry->is_symlink(error))
                folders.push_back(entry->path().string());
            else
                plan.deletions.push_back(entry->path().string());
        }
        // Deepest first, the series folder last.
        std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) {
            // Deeper paths have more separators: "/maps/T/a/b" (4) comes before "/maps/T/a" (3),
            // so each folder loses its subfolders before it is removed itself.
            return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
        });
        plan.folderDeletions.insert(plan.folderDeletions.end(), folders.begin(), folders.end());
        // The series folder has fewer separators than any entry below it, so putting it last keeps
        // the deepest-first order.
        plan.folderDeletions.push_back(path);
    }
    return plan;
}

CStringX ConfirmationList(const std::vector<CStringX>& names)
{
    std::string text;
    for (const CStringX& name : names)
        text += "; " + std::string(name);
    // Drops the leading "; ": names "A" and "B" give "A; B", and no names give an empty string.
    text = text.size() > 2 ? text.substr(2) : std::string();
    if (text.size() > kConfirmationLength) {
        // Cut before a character whose bytes would not all fit.
        size_t cut = kConfirmationLength;
        // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back past them leaves
        // cut on a character's first byte, which resize then drops with the rest. The limit counts
        // bytes, not characters.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        text.resize(cut);
    }
    return text;
}

} // namespace tarnwick
