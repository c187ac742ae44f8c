/*
 * Fills a CGPS unit description from three routes: a receiver table row matched by product id or
 * description, a description file read from a mass-storage drive, and a portable device that
 * supplies its own description file. Each route that reads a file runs LookupProtocols afterwards,
 * so a matched table row overwrites the limits and flags the file set and appends its tag lists.
 * InitFromDevice then hands the device the folders the description names.
 */
#include "gps/GPS.h"

#include "foundation/FileMapper.h"
#include "foundation/Utilities.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"
#include "gps/devices/DriveRootJoin.h"
#include "gps/devices/GarminDeviceFileParser.h"
#include "gps/ReceiverTable.h"
#include "gps/devices/QuillonDeviceFileParser.h"

namespace {

const CXmlObject* FindReceiver(const CXmlObjectCollection& receivers, int64_t productId, const CStringX& description)
{
    for (int i = 0; i < receivers.GetCount(); ++i) {
        const CXmlObject& receiver = *receivers.GetAt(i);
        // Within each row the ID is tried before the description, and the first row that matches
        // either way wins. A ProductId of 0 and an empty Description never match.
        if (productId != 0 && receiver.GetInt64At(receivers.FindColumn("ID")) == productId)
            return &receiver;
        if (!description.IsEmpty() && receiver.GetString("Description").CompareNoCase(description) == 0)
            return &receiver;
    }
    return nullptr;
}

void AppendTags(const CXmlObjectCollection& tags, CStringXVector& list)
{
    for (int i = 0; i < tags.GetCount(); ++i)
        list.Add(tags.GetAt(i)->GetString("ID"));
}

} // namespace

CGPS::CGPS() = default;

CGPS::~CGPS() = default;

void CGPS::CopyFrom(const CGPS& other)
{
    Description = other.Description;
    ProductId = other.ProductId;
    ImportProtocols = other.ImportProtocols;
    ExportProtocols = other.ExportProtocols;
    MaxTrackPoints = other.MaxTrackPoints;
    MaxRoutePoints = other.MaxRoutePoints;
    MaxPointName = other.MaxPointName;
    MaxTrackName = other.MaxTrackName;
    MaxRouteName = other.MaxRouteName;
    MaxTracks = other.MaxTracks;
    PauseBetweenTracks = other.PauseBetweenTracks;
    ExtendedCharSet = other.ExtendedCharSet;
    MappingGPS = other.MappingGPS;
    CmtBug = other.CmtBug;
}

void CGPS::AddOutputFromUnitPath(const CStringX& path)
{
    if (OutputFromUnitPaths.Find(path) < 0)
        OutputFromUnitPaths.Add(path);
}

bool CGPS::HasTag(const CStringXVector& tags, const char* tag)
{
    return tags.Find(tag) >= 0;
}

bool CGPS::LookupProtocols()
{
    CXmlObjectDocument table;
    // The table is loaded afresh on every call.
    if (!tarnwick::LoadReceiverTable(table))
        return false;
    const CXmlObjectCollection* receivers = table.FindCollection("GarminProtocols");
    if (!receivers)
        return false;
    const CXmlObject* match = FindReceiver(*receivers, ProductId, Description);
    if (!match)
        return false;
    // Each column's number is found by name in the collection, then read from the matched row.
    const auto number = [&](const char* column) { return match->GetIntAt(receivers->FindColumn(column)); };
    // Fields change as they are read. A missing tag collection below therefore returns false with
    // the name, limits and flags already taken. A missing export list leaves the import tags
    // appended.
    Name = match->GetString("Name");
    MaxTrackPoints = number("MaxTrackPoints");
    MaxRoutePoints = number("MaxRoutePoints");
    MaxTracks = number("MaxTracks");
    MaxTrackName = number("MaxTrackName");
    MaxPointName = number("MaxPointName");
    MaxRouteName = number("MaxRouteName");
    PauseBetweenTracks = number("PauseBetweenTracks");
    ExtendedCharSet = match->GetBool("ExtendedCharSet");
    MappingGPS = match->GetBool("MappingGPS");
    CmtBug = match->GetBool("CmtBug");
    const CXmlObjectCollection* importTags = match->FindCollection("ImportProtocols");
    if (!importTags)
        return false;
    AppendTags(*importTags, ImportProtocols);
    const CXmlObjectCollection* exportTags = match->FindCollection("ExportProtocols");
    if (!exportTags)
        return false;
    AppendTags(*exportTags, ExportProtocols);
    return true;
}

namespace {

// Maps the file below the root and runs the reader over its bytes.
template <typename Reader> bool ReadUnitFile(CGPS& unit, const CStringX& root, std::string_view relative)
{
    // DriveRoot is set even when the path cannot be joined or the file does not open.
    unit.DriveRoot = root;
    const std::optional<std::string> path = tarnwick::JoinDriveRoot(root, relative);
    if (!path)
        return false;
    CFileMapper file(*path);
    if (!file.IsOpen())
        return false;
    Reader reader(&unit);
    const bool parsed =
        reader.Parse(reinterpret_cast<const char*>(file.GetCurrentPointer()), static_cast<size_t>(file.GetSize()));
    // The lookup runs whether or not the parse succeeded, and its result is dropped; only the
    // parse's result is returned.
    unit.LookupProtocols();
    return parsed;
}

} // namespace

bool CGPS::ReadGarminDeviceFile(const CStringX& driveRoot)
{
    return ReadUnitFile<CGarminDeviceFileParser>(*this, driveRoot, "Garmin\\GarminDevice.xml");
}

bool CGPS::ReadQuillonDeviceFile(const CStringX& driveRoot)
{
    return ReadUnitFile<CQuillonDeviceFileParser>(*this, driveRoot, "Quillon\\Quillon.xml");
}

void CGPS::InitFromDevice(std::unique_ptr<CQuillonDevice> device)
{
    // The description owns the device from here. A null device leaves every other field as it was.
    Device = std::move(device);
    if (!Device)
        return;
    // Without a description file nothing further changes, Media included.
    const std::unique_ptr<CByteStream> description = Device->ReadDescriptionFile();
    if (!description)
        return;
    const char* text = reinterpret_cast<const char*>(description->GetData());
    const size_t length = static_cast<size_t>(description->GetSize());
    // A device of any other kind reads no file but still gets the lookup, Media and folders.
    if (Device->GetKind() == CQuillonDevice::kQuillonDescription)
        CQuillonDeviceFileParser(this).Parse(text, length);
    else if (Device->GetKind() == CQuillonDevice::kGarminDescription)
        CGarminDeviceFileParser(this).Parse(text, length);
    LookupProtocols();
    Media = "Media";
    // When the description named neither folder, the device is handed an empty path.
    Device->ResolveInputToDevice(GetReceivingPath());
    for (const CStringX& path : OutputFromUnitPaths)
        Device->AddImportFolder(path);
    // The shared folder is resolved only when named, while the maps folder is always passed on,
    // empty or not.
    if (!InputOutputPath.IsEmpty())
        Device->ResolveInputOutput(InputOutputPath);
    Device->ResolveMaps(MapsPath);
}
