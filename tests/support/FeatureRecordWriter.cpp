/*
 * Builds binary feature records byte by byte for tests. Integers and doubles are copied from
 * memory, texts end with a null byte, and the settings block is prefixed with its length. An
 * optional point path and optional child records follow. Overrides and a cut point let a test make
 * the lengths, the counts or the end of a record wrong on purpose.
 */
#include "support/FeatureRecordWriter.h"

#include <cstring>

namespace tarnwick::test {
namespace {

template <typename T> void Append(std::string& bytes, T value)
{
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T)); // the machine is little-endian, as the format
    bytes.append(raw, sizeof(T));
}

} // namespace

std::string UnsignedText(int32_t value)
{
    // Shows the same bits as unsigned, e.g. -1 gives "4294967295".
    return std::to_string(static_cast<uint32_t>(value));
}

std::string BuildSettingsBlock(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string body;
    for (const auto& [name, value] : pairs) {
        body += name;
        body += '\0';
        body += value;
        body += '\0';
    }
    std::string block;
    // The prefix counts the body bytes, terminators included: {"a","bc"} gives "a\0bc\0", so 5.
    Append<int32_t>(block, static_cast<int32_t>(body.size()));
    return block + body;
}

std::string BuildFeatureRecord(const FeatureRecordSpec& spec)
{
    std::string bytes;
    Append<int32_t>(bytes, spec.leading);
    bytes += spec.name;
    bytes += '\0';
    bytes += spec.description;
    // When cut, the description gets no terminator and nothing else follows.
    if (spec.cutAfterDescription)
        return bytes;
    bytes += '\0';
    std::string block = BuildSettingsBlock(spec.settings);
    if (spec.settingsLengthOverride) {
        int32_t length = *spec.settingsLengthOverride;
        // Only the four prefix bytes change, so the body keeps its real length while the prefix
        // disagrees with it.
        std::memcpy(block.data(), &length, 4);
    }
    bytes += block;
    if (spec.path) {
        // The count may be overridden to disagree with the points written; each point takes 20
        // bytes, three int32 and one double.
        Append<int32_t>(bytes, spec.pathCountOverride.value_or(static_cast<int32_t>(spec.path->size())));
        for (const RecordPoint& point : *spec.path) {
            Append<int32_t>(bytes, point.longitude);
            Append<int32_t>(bytes, point.latitude);
            Append<int32_t>(bytes, point.altitude);
            Append<double>(bytes, point.time);
        }
    }
    if (spec.children) {
        Append<int32_t>(bytes, spec.childCountOverride.value_or(static_cast<int32_t>(spec.children->size())));
        for (const std::string& child : *spec.children)
            bytes += child;
    }
    return bytes;
}

} // namespace tarnwick::test
