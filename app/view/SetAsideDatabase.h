// Setting an unusable user-feature database aside so that a new one can be
// started in its place, without deleting anything.
#pragma once

#include <functional>
#include <string>

namespace tarnwick {

struct SetAsideResult {
    bool moved = false;
    std::string name;  // the new name of the file (without its folder)
    std::string error; // why it could not be moved
};

// Moves the database file and its SQLite companions ("-journal", "-wal",
// "-shm") to the first free name of "<stem>~.mdb", "<stem>~1.mdb", ... in the
// same folder; a name is free when neither it nor any of its companions
// exists. Nothing is overwritten or deleted; when a companion cannot follow,
// what was moved is moved back, so a journal is never parted from its database.
SetAsideResult SetDatabaseAside(const std::string& databasePath);

// The same with another way to move one file (false with errno set when it
// cannot); tests use it to fail a move.
using FileMover = std::function<bool(const std::string& from, const std::string& to)>;
SetAsideResult SetDatabaseAside(const std::string& databasePath, const FileMover& move);

} // namespace tarnwick
