// Tables of supported receivers ("GPSProtocols.xml") for tests: receivers
// with their columns and tag lists, written as the XML object model reads
// them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarnwick::test {

struct ReceiverEntry {
    // Columns in order, such as {"ID", "73"}, {"Name", "GPS II Plus"}, {"MaxPointName", "6"}.
    std::vector<std::pair<std::string, std::string>> columns;
    std::vector<std::string> importTags;
    std::vector<std::string> exportTags;
    // Whether the lists are written at all (an empty written list is an empty collection).
    bool withImport = true;
    bool withExport = true;
};

std::string GpsProtocolsXml(const std::vector<ReceiverEntry>& receivers);
// Writes "GPSProtocols.xml" into the folder; false when it cannot be written.
bool WriteGpsProtocols(const std::string& folder, const std::vector<ReceiverEntry>& receivers);

} // namespace tarnwick::test
