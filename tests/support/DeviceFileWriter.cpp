/*
 * Builds device description XML as plain string concatenation and writes such texts into a unit
 * folder. Every element is made by Element, which puts the text between tags as given, with no
 * escaping. Flags on File and DataType choose the order of their child elements, so tests can
 * produce either order. TypicalGarminUnit fills only the data types and keeps the other defaults.
 */
#include "support/DeviceFileWriter.h"

#include <filesystem>
#include <fstream>

namespace tarnwick::test {

namespace {

std::string Element(const std::string& name, const std::string& text)
{
    // The text goes in unchanged, so any markup characters in it end up as markup.
    return "<" + name + ">" + text + "</" + name + ">";
}

std::string FileXml(const GarminDeviceFile::File& file)
{
    const std::string location =
        "<Location>" + Element("Path", file.path) + Element("FileExtension", file.extension) + "</Location>";
    const std::string direction = Element("TransferDirection", file.direction);
    // The Specification block is the same for every file; locationAfterDirection moves
    // TransferDirection in front of Location.
    return "<File><Specification>" + Element("Identifier", "http://www.topografix.com/GPX/1/1") +
           Element("Documentation", "http://www.topografix.com/GPX/1/1/gpx.xsd") + "</Specification>" +
           (file.locationAfterDirection ? direction + location : location + direction) + "</File>";
}

} // namespace

std::string GarminDeviceXml(const GarminDeviceFile& device)
{
    // The prologue ends with a newline, and the root element carries the namespace and the schema
    // location.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                      "<Device xmlns=\"http://www.garmin.com/xmlschemas/GarminDevice/v2\" "
                      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                      "xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/GarminDevice/v2 "
                      "http://www.garmin.com/xmlschemas/GarminDevicev2.xsd\">";
    xml += "<Model>" + Element("PartNumber", device.partNumber) + Element("SoftwareVersion", device.softwareVersion) +
           Element("Description", device.description) + "</Model>";
    xml += Element("Id", device.id);
    xml += "<MassStorageMode>";
    // The files are joined first so that filesBeforeName can place them either before or after the
    // Name element.
    for (const GarminDeviceFile::DataType& type : device.dataTypes) {
        std::string files;
        for (const GarminDeviceFile::File& file : type.files)
            files += FileXml(file);
        const std::string name = Element("Name", type.name);
        xml += "<DataType>" + (type.filesBeforeName ? files + name : name + files) + "</DataType>";
    }
    xml += "</MassStorageMode></Device>\n";
    return xml;
}

std::string QuillonDeviceXml(const QuillonDeviceFile& device)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quillon>";
    xml += Element("Description", device.description) + Element("Version", device.version);
    xml += "<UserData>";
    for (const std::string& folder : device.inputFolders)
        xml += "<InputToDevice><Type>GPX</Type>" + (folder.empty() ? "" : Element("Path", folder)) + "</InputToDevice>";
    for (const std::string& folder : device.outputFolders)
        xml += "<OutputFromDevice>" + (folder.empty() ? "" : Element("Path", folder)) + "</OutputFromDevice>";
    xml += "</UserData>";
    // With withMaps set, an empty mapsFolder still writes an empty Path element.
    if (device.withMaps)
        xml += "<Maps>" + Element("Path", device.mapsFolder) + "</Maps>";
    xml += "</Quillon>\n";
    return xml;
}

GarminDeviceFile TypicalGarminUnit()
{
    GarminDeviceFile device;
    // Each file is initialised as path, extension and direction, leaving locationAfterDirection
    // false; GPSData lists two files.
    device.dataTypes = {
        {"GPSData", {{"Garmin/GPX", "GPX", "InputOutput"}, {"Garmin/NewFiles", "GPX", "InputToUnit"}}},
        {"FitnessHistory", {{"Garmin/History", "TCX", "OutputFromUnit"}}},
        {"FIT_TYPE_4", {{"Garmin/Activities", "FIT", "OutputFromUnit"}}},
    };
    return device;
}

bool WriteUnitFile(const std::string& folder, const std::string& relative, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(folder) / relative;
    std::error_code error;
    // The error is ignored here; a folder that could not be made shows up when the file fails to
    // open.
    std::filesystem::create_directories(path.parent_path(), error);
    // Binary mode keeps "\n" unchanged on every platform; an existing file is truncated.
    std::ofstream file(path, std::ios::binary);
    file << text;
    // The stream state reflects a failure to open as well as a failure while writing.
    return static_cast<bool>(file);
}

} // namespace tarnwick::test
