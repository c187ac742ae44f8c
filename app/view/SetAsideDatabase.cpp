/*
 * Moves a database file and its SQLite companions to the first free "~" name in the same folder
 * without overwriting or deleting anything. SetDatabaseAside tries numbered names in order,
 * accepting one only when the name and all its companion names are free. It moves the database
 * first, then each companion that exists, and on a companion's failure renames what it moved back
 * in reverse order. The mover reports failure through errno, and EEXIST means "try the next
 * number". The default mover, MoveWithoutReplacing, refuses to replace an existing file where the
 * file system supports it.
 */
#include "app/view/SetAsideDatabase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace tarnwick {
namespace {

// Suffixes SQLite appends to the database path for its rollback journal, write-ahead log and
// shared-memory index.
constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};
// Enough for any folder a person keeps; past it something else is wrong.
constexpr int kMaxNames = 10000;

bool Exists(const std::string& path)
{
    // lstat, not stat, so a dangling symbolic link still counts as taking the name.
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Renames without replacing an existing file.
bool MoveWithoutReplacing(const std::string& from, const std::string& to)
{
    // With RENAME_NOREPLACE the call fails with EEXIST instead of replacing the target; AT_FDCWD
    // resolves both paths against the current folder.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only a missing flag (EINVAL, ENOSYS) falls through; any other errno is left for the caller
    // to read.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: the name was found free just before.
    if (Exists(to)) {
        // Setting EEXIST makes SetDatabaseAside go on to the next number, as it does for a refused
        // rename.
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool NameIsFree(const std::string& path)
{
    if (Exists(path))
        return false;
    for (const char* companion : kCompanions)
        if (Exists(path + companion))
            return false;
    return true;
}

} // namespace

SetAsideResult SetDatabaseAside(const std::string& databasePath)
{
    return SetDatabaseAside(databasePath, MoveWithoutReplacing);
}

SetAsideResult SetDatabaseAside(const std::string& databasePath, const FileMover& move)
{
    namespace fs = std::filesystem;
    SetAsideResult result;
    fs::path path(databasePath);
    const std::string folder = path.parent_path().string();
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();

    // Number 0 gives no digits: for "/data/f.mdb" the names tried are "/data/f~.mdb",
    // "/data/f~1.mdb", "/data/f~2.mdb" and so on.
    for (int number = 0; number < kMaxNames; ++number) {
        std::string name = stem + "~" + (number == 0 ? std::string() : std::to_string(number)) + extension;
        std::string target = (fs::path(folder) / name).string();
        if (!NameIsFree(target))
            continue;
        if (!move(databasePath, target)) {
            if (errno == EEXIST)
                continue; // taken meanwhile
            result.error = std::strerror(errno);
            return result;
        }
        // Each pair is (old path, new path), kept so a later failure can undo the moves.
        std::vector<std::pair<std::string, std::string>> moved{{databasePath, target}};
        for (const char* companion : kCompanions) {
            std::string from = databasePath + companion;
            if (!Exists(from))
                continue;
            if (!move(from, target + companion)) {
                result.error = std::strerror(errno);
                // Undone newest first with plain rename, so the database itself goes back last.
                for (auto it = moved.rbegin(); it != moved.rend(); ++it)
                    ::rename(it->second.c_str(), it->first.c_str());
                return result;
            }
            moved.emplace_back(from, target + companion);
        }
        result.moved = true;
        // The bare file name; the folder is unchanged.
        result.name = name;
        return result;
    }
    result.error = "no free name to set the file aside under";
    return result;
}

} // namespace tarnwick
