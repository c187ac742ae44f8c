#include "gps/GPS.h"

#include "foundation/Utilities.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"
#include "foundation/XmlObjectDocument.h"

namespace {

const CXmlObject* FindReceiver(const CXmlObjectCollection& receivers, int64_t productId, const CStringX& description)
{
    for (int i = 0; i < receivers.GetCount(); ++i) {
        const CXmlObject& receiver = *receivers.GetAt(i);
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
    const CStringX path = GetProgramFolder() + "/GPSProtocols.xml";
    if (!FileExists(path))
        return false;
    CXmlObjectDocument table;
    table.SetRootName("GPSProtocols");
    if (!table.LoadFromFile(path))
        return false;
    const CXmlObjectCollection* receivers = table.FindCollection("GarminProtocols");
    if (!receivers)
        return false;
    const CXmlObject* match = FindReceiver(*receivers, ProductId, Description);
    if (!match)
        return false;
    const auto number = [&](const char* column) { return match->GetIntAt(receivers->FindColumn(column)); };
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
