// The table of supported receivers, "GPSProtocols.xml" in the data folder:
// loading it, and the names of the receivers it lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CXmlObjectDocument;

namespace tarnwick {

// False when the file is missing or cannot be read. Malformed XML leaves
// through the parser's CUserException.
bool LoadReceiverTable(CXmlObjectDocument& table);

// The "Name" of every receiver, sorted in byte order (letter case counts;
// equal names keep the table's order); nothing when the table cannot be read.
std::optional<std::vector<std::string>> ReadReceiverNames();

} // namespace tarnwick
