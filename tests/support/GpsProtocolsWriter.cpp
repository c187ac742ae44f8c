/*
 * Builds the receiver table as one XML string and saves it: each receiver becomes a GPS element
 * holding its columns in the given order, then its import and export lists through AppendTags.
 */
#include "support/GpsProtocolsWriter.h"

#include <fstream>

namespace tarnwick::test {
namespace {

void AppendTags(std::string& xml, const char* list, const std::vector<std::string>& tags)
{
    xml += std::string("<") + list + ">\r\n";
    for (const std::string& tag : tags)
        xml += "<Protocol>\r\n<ID>" + tag + "</ID>\r\n</Protocol>\r\n";
    xml += std::string("</") + list + ">\r\n";
}

} // namespace

std::string GpsProtocolsXml(const std::vector<ReceiverEntry>& receivers)
{
    std::string xml = "<?xml version=\"1.0\" ?>\r\n<GPSProtocols>\r\n<GarminProtocols>\r\n";
    for (const ReceiverEntry& receiver : receivers) {
        xml += "<GPS>\r\n";
        for (const auto& [column, value] : receiver.columns)
            xml += "<" + column + ">" + value + "</" + column + ">\r\n";
        // Skipping the call writes no list element at all, whereas an empty tag vector still
        // writes an empty list.
        if (receiver.withImport)
            AppendTags(xml, "ImportProtocols", receiver.importTags);
        if (receiver.withExport)
            AppendTags(xml, "ExportProtocols", receiver.exportTags);
        xml += "</GPS>\r\n";
    }
    return xml + "</GarminProtocols>\r\n</GPSProtocols>";
}

bool WriteGpsProtocols(const std::string& folder, const std::vector<ReceiverEntry>& receivers)
{
    // Binary mode keeps the \r\n line ends exactly; the stream state after writing reports either
    // a failed open or a failed write.
    std::ofstream file(folder + "/GPSProtocols.xml", std::ios::binary | std::ios::trunc);
    file << GpsProtocolsXml(receivers);
    return static_cast<bool>(file);
}

} // namespace tarnwick::test
