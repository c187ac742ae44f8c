// Builds user-feature stream records byte by byte from their published
// layout (leading word, NUL-terminated texts, a settings block of name/value
// pairs, a path or child records), independently of the program's writers,
// for golden and damaged records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::test {

struct RecordPoint {
    int32_t longitude = 0;
    int32_t latitude = 0;
    int32_t altitude = 0;
    double time = 0;
};

struct FeatureRecordSpec {
    int32_t leading = 0;
    std::string name;
    std::string description;
    // The settings block's pairs in the order given.
    std::vector<std::pair<std::string, std::string>> settings;
    // Tracks and routes: the path record (an int32 count, then the points).
    std::optional<std::vector<RecordPoint>> path;
    // Navigation routes: an int32 count, then these complete child records.
    std::optional<std::vector<std::string>> children;
    // For damaged records: counts written in place of the true ones, and a
    // settings length in place of the block's own.
    std::optional<int32_t> pathCountOverride;
    std::optional<int32_t> childCountOverride;
    std::optional<int32_t> settingsLengthOverride;
    // For damaged records: the description is written without its NUL and
    // nothing follows it.
    bool cutAfterDescription = false;
};

std::string BuildFeatureRecord(const FeatureRecordSpec& spec);

// The settings block alone: int32 length, then "name\0value\0" pairs.
std::string BuildSettingsBlock(const std::vector<std::pair<std::string, std::string>>& pairs);

// A 32-bit value as PutUInt writes it (negative values as their unsigned decimal).
std::string UnsignedText(int32_t value);

} // namespace tarnwick::test
