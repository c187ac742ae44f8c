// Copying one map file from a disc to the hard drive so that a failure never
// spoils the copy already there: the bytes go into "<target>.part", which
// replaces the target only once all of them are there. The copy keeps the
// source's access and modification times and is writable by its owner (a
// disc's files are read-only).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tarnwick {

// Blocks of this size: large enough for the disc to stream.
inline constexpr size_t kMapCopyBlock = 1 << 20;
inline constexpr const char* kPartSuffix = ".part";

struct MapFileCopyResult {
    bool copied = false;
    // Why not, as the system says it (with the file it concerns).
    std::string error;
};

// Copies source to target. progress (may be empty) hears the share copied,
// 0 to 100, after each block. The target is left as it was on a failure.
MapFileCopyResult CopyMapFile(const std::string& target, const std::string& source,
                              const std::function<void(int percent)>& progress);

} // namespace tarnwick
