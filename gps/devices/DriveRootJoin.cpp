#include "gps/devices/DriveRootJoin.h"

#include "foundation/StringX.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace tarnwick {

namespace {

namespace fs = std::filesystem;

// The entry of the folder with the name: the same name first, else one that
// differs in letter case only (the first in name order); the name as written
// when neither exists.
std::string MatchEntry(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    if (fs::exists(folder / name, error))
        return name;
    std::string best;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const std::string candidate = entry->path().filename().string();
        if (EqualsNoCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    return best.empty() ? name : best;
}

// The names of a relative path, "\\" taken as "/", empty names and "." passed over.
std::vector<std::string> NamesOnPath(std::string_view relative)
{
    std::vector<std::string> names;
    std::string name;
    const auto take = [&] {
        if (!name.empty() && name != ".")
            names.push_back(name);
        name.clear();
    };
    for (char ch : relative) {
        if (ch == '\\' || ch == '/')
            take();
        else
            name.push_back(ch);
    }
    take();
    return names;
}

bool LiesWithin(const fs::path& path, const fs::path& root)
{
    return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

fs::path CanonicalUnit(const std::string& root, std::error_code& error)
{
    return fs::canonical(root.empty() ? fs::path("/") : fs::path(root), error);
}

// Whether an existing path leads to a place on the unit, once every link on
// it is followed; not when it leads off the unit or nowhere.
bool LiesOnUnit(const fs::path& unit, const std::string& path)
{
    std::error_code error;
    const fs::path leadsTo = fs::canonical(path, error);
    return !error && LiesWithin(leadsTo, unit);
}

// Whether a listed file is a plain file on the unit once its links are
// followed. A pipe or a device node named like a GPS file is never opened:
// reading a pipe waits for a writer that never comes.
bool IsUnitFile(const fs::path& unit, const std::string& path)
{
    std::error_code error;
    return LiesOnUnit(unit, path) && fs::is_regular_file(path, error);
}

// The names of a path that is followed at all; nothing for one that is not.
std::optional<std::vector<std::string>> FollowedNames(std::string_view relative)
{
    if (relative.find(':') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string> names = NamesOnPath(relative);
    if (std::find(names.begin(), names.end(), "..") != names.end())
        return std::nullopt;
    return names;
}

} // namespace

bool IsFollowedPath(std::string_view relative)
{
    return FollowedNames(relative).has_value();
}

std::optional<std::string> JoinDriveRoot(const std::string& root, std::string_view relative)
{
    const std::optional<std::vector<std::string>> followed = FollowedNames(relative);
    if (!followed)
        return std::nullopt;
    const std::vector<std::string>& names = *followed;
    std::string path = root;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Each name that exists is followed where its links lead, which must stay
    // on the unit: a linked folder would otherwise take the reads, the writes
    // and the deletions of earlier uploads somewhere else. A link that leads
    // nowhere is refused as well, as what it would make cannot be told.
    std::error_code error;
    const fs::path unit = CanonicalUnit(path, error);
    bool exists = !error;
    for (const std::string& part : names) {
        const std::string matched = exists ? MatchEntry(path, part) : part;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += matched;
        exists = exists && fs::exists(fs::symlink_status(path, error));
        if (exists && !LiesOnUnit(unit, path))
            return std::nullopt;
    }
    const bool folder = relative.empty() || relative.back() == '\\' || relative.back() == '/';
    if (folder && (path.empty() || path.back() != '/'))
        path += '/';
    return path;
}

void ScanUnitFolder(const std::string& root, const CStringX& folder, const CStringX& pattern, bool recurse,
                    CFileList& list)
{
    std::error_code error;
    const fs::path unit = CanonicalUnit(root, error);
    if (error)
        return;
    CFileList found;
    ScanFolder(folder, pattern, recurse, found);
    for (CFileListEntry& file : found)
        if (IsUnitFile(unit, file.first))
            list.push_back(std::move(file));
}

} // namespace tarnwick
