#include "gps/devices/DriveRootJoin.h"

#include "foundation/StringX.h"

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

} // namespace

std::optional<std::string> JoinDriveRoot(const std::string& root, std::string_view relative)
{
    if (relative.find(':') != std::string_view::npos)
        return std::nullopt;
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
    for (const std::string& part : names)
        if (part == "..")
            return std::nullopt;
    std::string path = root;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    bool exists = true;
    for (const std::string& part : names) {
        const std::string matched = exists ? MatchEntry(path, part) : part;
        if (path.empty() || path.back() != '/')
            path += '/';
        path += matched;
        std::error_code error;
        exists = exists && fs::exists(path, error);
    }
    const bool folder = relative.empty() || relative.back() == '\\' || relative.back() == '/';
    if (folder && (path.empty() || path.back() != '/'))
        path += '/';
    return path;
}

} // namespace tarnwick
