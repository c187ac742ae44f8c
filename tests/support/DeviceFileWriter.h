// Device description files for tests: "GarminDevice.xml" as Garmin's
// published device schema (GarminDevice v2) lays it out, and the companion
// device's "Quillon.xml"; and unit folders holding them, as a unit mounted
// as a drive or a phone's storage shows them.
#pragma once

#include <string>
#include <vector>

namespace tarnwick::test {

struct GarminDeviceFile {
    // The data type's "Name" ("GPSData", "FitnessHistory", ...) or "" for a
    // "File" placed before the "Name".
    struct File {
        std::string path;      // "Location"/"Path", such as "Garmin/GPX"
        std::string extension; // "Location"/"FileExtension", such as "GPX"
        std::string direction; // "TransferDirection": "InputToUnit", "OutputFromUnit", "InputOutput"
        bool locationAfterDirection = false;
    };
    struct DataType {
        std::string name;
        std::vector<File> files;
        bool filesBeforeName = false;
    };
    std::string partNumber = "006-B0000-00";
    std::string softwareVersion = "320";
    std::string description = "eTrex Test";
    std::string id = "3403247847";
    std::vector<DataType> dataTypes;
};

std::string GarminDeviceXml(const GarminDeviceFile& device);

struct QuillonDeviceFile {
    std::string description = "Companion";
    std::string version = "1.0";
    // Each written as "InputToDevice"/"OutputFromDevice" with a "Path"; an
    // empty text writes the element without its "Path".
    std::vector<std::string> inputFolders;
    std::vector<std::string> outputFolders;
    std::string mapsFolder;
    bool withMaps = false;
};

std::string QuillonDeviceXml(const QuillonDeviceFile& device);

// A unit's usual description: GPX files read from and written to
// "Garmin/GPX", fitness history in "Garmin/History", FIT activities in
// "Garmin/Activities", new files into "Garmin/NewFiles".
GarminDeviceFile TypicalGarminUnit();

// Writes the text into the file below the folder, making its folders; false when it cannot.
bool WriteUnitFile(const std::string& folder, const std::string& relative, const std::string& text);

} // namespace tarnwick::test
