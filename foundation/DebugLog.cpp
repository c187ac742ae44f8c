/*
 * Stamps each entry with the local time and appends it to the log file under one lock, creating
 * the folder first. The hex dump sends each line through that same function, so each line gets its
 * own time stamp.
 */
#include "foundation/DebugLog.h"

#include "foundation/ByteStream.h"
#include "platform/UserFolders.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace {
// Serialises folder creation and appends so entries from different threads never interleave.
std::mutex g_logMutex;
}

namespace tarnwick {

std::string DebugLogPath()
{
    return AppDataFolder() + "/Debug.txt";
}

} // namespace tarnwick

void DebugLog(std::string_view text)
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%d/%m/%y %H:%M:%S   ", &local);

    std::string entry = stamp;
    entry.append(text);
    entry += "\n\r";

    std::lock_guard lock(g_logMutex);
    std::string path = tarnwick::DebugLogPath();
    std::error_code error;
    // The error is ignored. If the folder cannot be made, fopen fails and the entry is dropped
    // silently.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fwrite(entry.data(), 1, entry.size(), file);
        std::fclose(file);
    }
}

void DebugHexDump(const CByteStream& stream)
{
    const uint8_t* data = stream.GetData();
    int32_t size = stream.GetSize();
    // For example, 50 bytes give lines at offsets 0, 24 and 48, and the last line holds 2 bytes.
    for (int32_t offset = 0; offset < size; offset += 24) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%8X   ", static_cast<unsigned>(offset));
        // The leading newline puts the bytes below the time stamp.
        std::string line = "\n";
        line += buffer;
        for (int32_t i = offset; i < size && i < offset + 24; ++i) {
            if ((i - offset) % 4 == 0)
                line += ' ';
            std::snprintf(buffer, sizeof buffer, "%02X", data[i]);
            line += buffer;
        }
        DebugLog(line);
    }
}
