// The stream record of a user feature: what the user-feature database holds.
#include "geodata/features/UserFeature.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ParameterStreamer.h"

#include <cstring>

namespace {

// The smallest record: the leading word, two empty texts and an empty settings block.
constexpr int32_t kMinimumRecordBytes = 4 + 1 + 1 + 4;

// Why a record was found damaged (a caller may compare these pointers).
constexpr const char* kTextUnended = "a text runs past the end of the record";
constexpr const char* kNoSettings = "the record ends before its settings";
constexpr const char* kSettingsTooLong = "the settings block runs past the end of the record";
constexpr const char* kBadType = "the type is out of range";
constexpr const char* kBadPointCount = "the point count does not fit the record";
constexpr const char* kNoChildCount = "the record ends before its child count";
constexpr const char* kBadChildCount = "the child count does not fit the record";
constexpr const char* kNestedRoute = CUserFeature::kNestedRouteDamage;

// A NUL ends a text in the record, so a text is written only up to its first NUL.
std::string_view UpToNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

// Reads a NUL-terminated text; false when the record ends before the NUL
// (the text then holds the bytes up to the end).
bool ReadTerminatedText(IStreamReader& reader, CStringX& text)
{
    const int32_t remaining = reader.GetRemaining();
    const bool terminated = remaining > 0 && std::memchr(reader.GetCurrentPointer(), 0, static_cast<size_t>(remaining));
    text = reader.ReadCString();
    return terminated;
}

} // namespace

// ---------------------------------------------------------------- writing

void CUserFeature::Write(CByteStream& stream) const
{
    // The id is the row's key in the database, not part of the record.
    WriteRecord(stream, 0);
}

void CUserFeature::WriteRecord(CByteStream& stream, uint32_t leadingId) const
{
    stream.WriteInt32(static_cast<int32_t>(leadingId));
    stream.WriteCString(UpToNul(GetName()));
    stream.WriteCString(UpToNul(m_description));
    WriteParameters(stream);
    if (GetKind() == 1) {
        m_path.Write(stream);
    } else if (m_type == uftNavigationRoute) {
        // The count is the number of records that follow: children that cannot be had are left out.
        const int32_t countPosition = stream.GetPosition();
        stream.WriteInt32(0);
        int32_t written = 0;
        const int count = m_children ? m_children->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            // A stored point leads with its id, so that the route read back
            // refers to that feature again instead of holding a copy of it.
            if (auto* child = dynamic_cast<CUserFeature*>(m_children->GetAt(i))) {
                child->WriteRecord(stream, m_children->GetIdAt(i));
                ++written;
            }
        }
        const int32_t end = stream.GetPosition();
        stream.SetPosition(countPosition);
        stream.WriteInt32(written);
        stream.SetPosition(end);
    }
}

void CUserFeature::WriteParameters(CByteStream& stream) const
{
    const auto unsignedValue = [](int32_t value) { return static_cast<uint32_t>(value); };
    CParameterStreamer block(stream, CParameterStreamer::modeWrite);
    block.PutUInt("Type", unsignedValue(m_type));
    block.PutBool("DontShowNameOnMap", m_dontShowName);
    block.PutBool("HideOnScreen", m_hideOnScreen);
    block.PutBool("HideOnPrintout", m_hideOnPrintout);
    if (GetKind() != 0) {
        const CGeoPath::LatLonBounds bounds = CurrentPathBounds();
        block.PutUInt("Top", unsignedValue(bounds.maxLatitude));
        block.PutUInt("Left", unsignedValue(bounds.minLongitude));
        block.PutUInt("Bottom", unsignedValue(bounds.minLatitude));
        block.PutUInt("Right", unsignedValue(bounds.maxLongitude));
    }
    block.PutUInt("RootEast", unsignedValue(m_root.longitude));
    block.PutUInt("RootNorth", unsignedValue(m_root.latitude));
    block.PutUInt("Altitude", unsignedValue(m_root.altitude));
    block.PutDouble("Time", m_root.time);
    block.PutString("Group1", m_group1);
    block.PutString("Group2", m_group2);
    block.PutString("ShortName", m_shortName);
    block.PutUInt("FontSize", unsignedValue(m_fontSize));
    block.PutUInt("FontColor", unsignedValue(m_fontColor));
    block.PutUInt("TrackColor", unsignedValue(m_trackColor));
    block.PutUInt("ReportPrintOrder", unsignedValue(m_reportPrintOrder));
    block.PutUInt("Symbol", unsignedValue(m_symbol));
    block.PutStringList("PhotoPaths", m_photoPaths);
    block.PutUInt("GPSColor", unsignedValue(m_gpsColor));
    block.PutUInt("GPSProximity", unsignedValue(m_gpsProximity));
    block.PutUInt("Layout", unsignedValue(m_layout));
    block.PutUInt("LineStyle", unsignedValue(m_lineStyle));
    block.PutString("url", m_link);
    block.PutString("PopupFile", m_popupFile);
    block.PutUInt("Alpha", unsignedValue(m_alpha));
    block.PutUInt("FlyPitchAngle", unsignedValue(m_flyPitchAngle));
    block.PutUInt("FlySpeed", unsignedValue(m_flySpeed));
    block.PutUInt("FlyClearance", unsignedValue(m_flyClearance));
    block.PutBool("PresentPoint", m_presentPoint);
}

// ---------------------------------------------------------------- reading

void CUserFeature::MarkDamaged(const char* reason)
{
    if (!m_readDamage)
        m_readDamage = reason;
}

void CUserFeature::Read(IStreamReader& reader)
{
    ReadRecord(reader, 0);
    // Points read from a record hold no grid coordinates until a kind is set.
    ConvertToGrid(m_gridKind);
}

void CUserFeature::ReadParameters(CByteStream& stream)
{
    const auto signedValue = [](uint32_t value) { return static_cast<int32_t>(value); };
    CParameterStreamer block(stream, CParameterStreamer::modeRead);
    m_type = signedValue(block.GetUInt("Type"));
    m_dontShowName = block.GetBool("DontShowNameOnMap");
    m_hideOnScreen = block.GetBool("HideOnScreen");
    m_hideOnPrintout = block.GetBool("HideOnPrintout");
    const int32_t rootEast = signedValue(block.GetUInt("RootEast"));
    const int32_t rootNorth = signedValue(block.GetUInt("RootNorth"));
    m_root = CGeoPoint(rootNorth, rootEast, signedValue(block.GetUInt("Altitude")), block.GetDouble("Time"));
    if (GetKind() != 0) {
        m_top = signedValue(block.GetUInt("Top"));
        m_left = signedValue(block.GetUInt("Left"));
        m_bottom = signedValue(block.GetUInt("Bottom"));
        m_right = signedValue(block.GetUInt("Right"));
        m_boundsValid = m_top != 0 || m_left != 0 || m_bottom != 0 || m_right != 0;
    } else {
        SetBounds(rootNorth, rootEast, rootNorth, rootEast);
    }
    m_group1 = block.GetString("Group1");
    m_group2 = block.GetString("Group2");
    m_shortName = block.GetString("ShortName");
    m_fontSize = signedValue(block.GetUInt("FontSize"));
    m_fontColor = signedValue(block.GetUInt("FontColor"));
    m_trackColor = signedValue(block.GetUInt("TrackColor"));
    m_reportPrintOrder = signedValue(block.GetUInt("ReportPrintOrder"));
    m_symbol = signedValue(block.GetUInt("Symbol"));
    block.GetStringList("PhotoPaths", m_photoPaths);
    m_gpsColor = signedValue(block.GetUInt("GPSColor"));
    m_gpsProximity = signedValue(block.GetUInt("GPSProximity"));
    m_layout = signedValue(block.GetUInt("Layout"));
    m_lineStyle = signedValue(block.GetUInt("LineStyle"));
    m_link = block.GetString("url");
    m_popupFile = block.GetString("PopupFile");
    m_alpha = signedValue(block.GetUInt("Alpha"));
    m_flyPitchAngle = signedValue(block.GetUInt("FlyPitchAngle"));
    m_flySpeed = signedValue(block.GetUInt("FlySpeed"));
    m_flyClearance = signedValue(block.GetUInt("FlyClearance"));
    m_presentPoint = block.GetBool("PresentPoint");
    m_gridKind = 0;
}

void CUserFeature::ReadRecord(IStreamReader& reader, int depth)
{
    // Everything the record carries starts from the defaults, so a damaged
    // record leaves them wherever it stops being sound.
    {
        CUserFeature defaults;
        defaults.SetManager(GetManager());
        CopyFrom(&defaults);
    }
    m_path = CGeoPath();
    if (m_children)
        m_children->RemoveAll();
    m_gridKind = 0;
    m_readDamage = nullptr;

    // The leading word: a route's stored point gives its id there; a feature's
    // own id comes from the row's key.
    const auto leadingId = static_cast<uint32_t>(reader.ReadInt32());
    SetId(depth > 0 ? leadingId : 0);
    CStringX text;
    const bool nameEnded = ReadTerminatedText(reader, text);
    SetName(text);
    if (!nameEnded)
        return MarkDamaged(kTextUnended);
    if (!ReadTerminatedText(reader, m_description))
        return MarkDamaged(kTextUnended);

    if (reader.GetRemaining() < 4)
        return MarkDamaged(kNoSettings);
    const int32_t blockLength = reader.ReadInt32();
    if (blockLength < 0 || blockLength > reader.GetRemaining())
        return MarkDamaged(kSettingsTooLong);
    // The settings are read from a copy, so that any reader can carry the record.
    CByteStream block(blockLength + 4);
    block.WriteInt32(blockLength);
    block.Write(reader.GetCurrentPointer(), blockLength);
    block.SetPosition(0);
    reader.Skip(blockLength);
    ReadParameters(block);

    if (m_type < 0 || m_type >= kUserFeatureTypeCount) {
        m_type = uftPlace;
        return MarkDamaged(kBadType);
    }
    if (GetKind() == 1) {
        if (reader.GetRemaining() < 4 || !m_path.Read(reader)) {
            m_boundsValid = false;
            return MarkDamaged(kBadPointCount);
        }
    } else if (m_type == uftNavigationRoute) {
        if (depth > 0) {
            m_type = uftPlace;
            return MarkDamaged(kNestedRoute);
        }
        ReadChildRecords(reader, depth);
    }
}

void CUserFeature::ReadChildRecords(IStreamReader& reader, int depth)
{
    if (reader.GetRemaining() < 4) {
        m_boundsValid = false;
        return MarkDamaged(kNoChildCount);
    }
    const int32_t count = reader.ReadInt32();
    // Each child takes at least the bytes of the smallest record.
    if (count < 0 || count > reader.GetRemaining() / kMinimumRecordBytes) {
        m_boundsValid = false;
        return MarkDamaged(kBadChildCount);
    }
    for (int32_t i = 0; i < count; ++i) {
        auto* child = new CUserFeature();
        child->ReadRecord(reader, depth + 1);
        const char* damage = child->GetReadDamage();
        if (damage == kNestedRoute) {
            // Its own children follow it unread, so nothing after it can be placed.
            delete child;
            m_boundsValid = false;
            return MarkDamaged(damage);
        }
        if (child->GetId() != 0) {
            // The stored point itself is the child, found through the manager
            // when needed; the copy in the record is for readers without one.
            // Appended as written, so that a point visited twice stays twice.
            GetChildren()->AppendId(child->GetId());
            m_boundsValid = false;
            delete child;
        } else {
            AddChild(child);
        }
        if (damage) {
            m_boundsValid = false;
            return MarkDamaged(damage);
        }
    }
}
