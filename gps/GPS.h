// CGPS: the description of the GPS unit a transfer talks to: who it is, how
// it is reached, the Garmin protocol tags it takes each way, the limits of its
// names, tracks and routes, three behaviour flags, and the folders of units
// reached as files. The source that finds a unit sets who it is;
// LookupProtocols completes it from the table of supported receivers.
#pragma once

#include "foundation/StringX.h"
#include "foundation/StringXVector.h"
#include "gps/QuillonDevice.h"

#include <cstdint>
#include <memory>

class CGPS {
public:
    CGPS();
    virtual ~CGPS();
    CGPS(const CGPS&) = delete;
    CGPS& operator=(const CGPS&) = delete;

    // Copies Description, ProductId, both tag lists, the seven limits and the
    // three flags; the name, version, folders, media and device stay.
    void CopyFrom(const CGPS& other);

    void SetDescription(const CStringX& text) { Description = text; }
    void SetSoftwareVersion(const CStringX& text) { SoftwareVersion = text; }
    void SetInputToUnitPath(const CStringX& path) { InputToUnitPath = path; }
    void SetInputOutputPath(const CStringX& path) { InputOutputPath = path; }
    void SetFitnessHistoryPath(const CStringX& path) { FitnessHistoryPath = path; }
    void SetFitType4Path(const CStringX& path) { FitType4Path = path; }
    void SetMapsPath(const CStringX& path) { MapsPath = path; }
    void SetMedia(const CStringX& text) { Media = text; }
    // Appends the folder unless the list holds it already (compared without regard to case).
    void AddOutputFromUnitPath(const CStringX& path);

    CQuillonDevice* GetDevice() const { return Device.get(); }

    // The folder that takes the files sent to the unit, wherever it is
    // reached: the one its description names for them, else the one it both
    // reads and writes (a unit naming only that reads its uploads from
    // there). Empty when it names neither: the unit takes no files.
    const CStringX& GetReceivingPath() const { return InputToUnitPath.IsEmpty() ? InputOutputPath : InputToUnitPath; }

    // A unit in mass-storage mode: DriveRoot = the root, then its
    // "Garmin\GarminDevice.xml" or the companion's "Quillon\Quillon.xml" is
    // read and the description completed from the table. False when the file
    // cannot be read or its XML is not well formed (the parser's
    // CUserException leaves after its message).
    bool ReadGarminDeviceFile(const CStringX& driveRoot);
    bool ReadQuillonDeviceFile(const CStringX& driveRoot);
    // A portable device found by CQuillonDeviceManager: the description owns
    // it from now on. Its description file is read by the reader of its kind,
    // the description completed from the table, Media becomes "Media", and the
    // device finds the folders the description names, taking uploads in the
    // folder GetReceivingPath gives.
    void InitFromDevice(std::unique_ptr<CQuillonDevice> device);

    // Completes the description from "GPSProtocols.xml" in the program
    // folder: the first receiver whose "ID" is the unit's ProductId (when not
    // 0), or else whose "Description" equals the unit's (ignoring case; an
    // empty Description matches nothing). True only when one matched with
    // both tag lists. No file, or no match: false with nothing changed.
    // Malformed XML leaves through the parser's CUserException.
    bool LookupProtocols();

    // Whether the tag list holds the tag (ignoring case).
    static bool HasTag(const CStringXVector& tags, const char* tag);

    CStringX Description;
    CStringX Name;
    CStringX SoftwareVersion;
    CStringX DriveRoot;
    CStringX InputToUnitPath;
    CStringX InputOutputPath;
    CStringX FitnessHistoryPath;
    CStringX FitType4Path;
    CStringX MapsPath;
    // "USB", "COM n", "BULK", "Media" or "Location interface".
    CStringX Media;
    int64_t ProductId = 0;
    CStringXVector OutputFromUnitPaths;
    CStringXVector ImportProtocols;
    CStringXVector ExportProtocols;
    int32_t MaxTrackPoints = 0;
    int32_t MaxRoutePoints = 0;
    int32_t MaxPointName = 0;
    int32_t MaxTrackName = 0;
    int32_t MaxRouteName = 0;
    int32_t MaxTracks = 0;
    int32_t PauseBetweenTracks = 0;
    bool ExtendedCharSet = false;
    bool MappingGPS = false;
    // The unit's GPX files carry a feature's description in "desc".
    bool CmtBug = false;
    std::unique_ptr<CQuillonDevice> Device;
};
