// A user feature as GPX 1.1 elements with Garmin's extensions and the
// program's own extension elements. The text is UTF-8; the exporting command
// writes the document around it and converts it to the encoding it declares.
#include "geodata/features/UserFeature.h"

#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Utilities.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/GarminSymbols.h"

namespace {

// Times at or before this OLE date (4 February 1901) count as none.
constexpr double kNoTimeBefore = 400.0;
// The namespace name of the program's own elements.
constexpr const char* kOwnNamespace = "Tarnwick";

// XmlEscape works in place, so the escaping is done on a local copy and the caller's text is left
// as it was.
CStringX Escaped(const CStringX& text)
{
    CStringX escaped = text;
    XmlEscape(escaped);
    return escaped;
}

// Writes the text exactly as given, with no escaping, so a caller passing user text must escape it
// first. Each element ends with CRLF.
void WriteElement(CByteStream& stream, std::string_view tag, std::string_view text)
{
    stream.WriteText("<");
    stream.WriteText(tag);
    stream.WriteText(">");
    stream.WriteText(text);
    stream.WriteText("</");
    stream.WriteText(tag);
    stream.WriteText(">\r\n");
}

// Each element names the program's namespace itself, as a default xmlns on the element, so it
// needs no prefix declared elsewhere in the document.
void WriteOwnElement(CByteStream& stream, std::string_view tag, std::string_view text)
{
    stream.WriteText("<");
    stream.WriteText(tag);
    stream.WriteText(" xmlns=\"");
    stream.WriteText(kOwnNamespace);
    stream.WriteText("\">");
    stream.WriteText(text);
    stream.WriteText("</");
    stream.WriteText(tag);
    stream.WriteText(">\r\n");
}

// Zero counts as unset and writes nothing unless always is given. With always, a zero value is
// written as 0.
void WriteOwnNumber(CByteStream& stream, std::string_view tag, int32_t value, bool always = false)
{
    if (always || value != 0)
        WriteOwnElement(stream, tag, CStringX(value));
}

// Only a set flag is written, as T; a clear flag leaves no element at all.
void WriteOwnFlag(CByteStream& stream, std::string_view tag, bool set)
{
    if (set)
        WriteOwnElement(stream, tag, "T");
}

void WriteOwnText(CByteStream& stream, std::string_view tag, const CStringX& text)
{
    if (!text.IsEmpty())
        WriteOwnElement(stream, tag, Escaped(text));
}

// A GPS colour with no GPX name falls back to Black, so a DisplayColor element always holds a
// name.
const char* ColourName(int32_t gpsColor)
{
    const char* name = GarminColourGpxName(gpsColor);
    return name ? name : "Black";
}

} // namespace

// Writes the lat and lon attributes, closes the start tag and adds the ele and time children. The
// caller writes the element name before this and the end tag after it, which lets trkpt, rtept,
// wpt and the own root element share the code. An altitude of zero is left out.
void CUserFeature::WriteGpxPoint(CByteStream& stream, const CGeoPoint& point)
{
    // Nine decimals: a backup read back, here or by another program, puts
    // every place within a millimetre of where it was.
    stream.WriteText(" lat=\"");
    stream.WriteText(tarnwick::SemicirclesToDegreesText(point.latitude));
    stream.WriteText("\" lon=\"");
    stream.WriteText(tarnwick::SemicirclesToDegreesText(point.longitude));
    stream.WriteText("\">\r\n");
    if (point.altitude != 0)
        WriteElement(stream, "ele", CStringX(point.altitude));
    // The comparison is also false for NaN, so a NaN time is dropped here before any formatting.
    if (point.time > kNoTimeBefore) {
        // A time that names no date (NaN, past the year 9999) is left out.
        CStringX time = FormatOleDate(OleDate{point.time, true}, "%Y-%m-%dT%H:%M:%SZ");
        if (!time.IsEmpty())
            WriteElement(stream, "time", time);
    }
}

// Picks one of three GPX shapes: kind 1 becomes a trk with a single trkseg of the path's points, a
// navigation route becomes an rte with one rtept per child, and anything else becomes a wpt at the
// root. The route test is reached only when the kind is not 1.
void CUserFeature::WriteGpx(CByteStream& stream, bool descriptionInDesc)
{
    if (GetKind() == 1) {
        stream.WriteText("<trk>\r\n");
        WriteGpxBody(stream, descriptionInDesc);
        stream.WriteText("<trkseg>\r\n");
        for (const CGeoPoint& point : m_path.GetPoints()) {
            stream.WriteText("<trkpt");
            WriteGpxPoint(stream, point);
            stream.WriteText("</trkpt>\r\n");
        }
        stream.WriteText("</trkseg>\r\n");
        stream.WriteText("</trk>\r\n");
    } else if (m_type == uftNavigationRoute) {
        stream.WriteText("<rte>\r\n");
        WriteGpxBody(stream, descriptionInDesc);
        // A route with no children collection writes an rte with its body but no rtept.
        const int count = m_children ? m_children->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            // Children that are not user features are skipped, so the rte can hold fewer rtept
            // than the route has children.
            auto* child = dynamic_cast<CUserFeature*>(m_children->GetAt(i));
            if (!child)
                continue;
            stream.WriteText("<rtept");
            WriteGpxPoint(stream, child->m_root);
            // Each rtept carries the child's own name, comment, description and extensions, chosen
            // by the child's kind and type rather than the route's.
            child->WriteGpxBody(stream, descriptionInDesc);
            stream.WriteText("</rtept>\r\n");
        }
        stream.WriteText("</rte>\r\n");
    } else {
        stream.WriteText("<wpt");
        WriteGpxPoint(stream, m_root);
        WriteGpxBody(stream, descriptionInDesc);
        stream.WriteText("</wpt>\r\n");
    }
}

void CUserFeature::WriteGpxBody(CByteStream& stream, bool descriptionInDesc)
{
    WriteElement(stream, "name", Escaped(m_shortName));
    // GPX orders cmt before desc; the flag only swaps which of them carries
    // the description (written only when there is one) and which the name.
    const bool hasDescription = !m_description.IsEmpty();
    if (descriptionInDesc) {
        WriteElement(stream, "cmt", Escaped(GetName()));
        if (hasDescription)
            WriteElement(stream, "desc", Escaped(m_description));
    } else {
        if (hasDescription)
            WriteElement(stream, "cmt", Escaped(m_description));
        WriteElement(stream, "desc", Escaped(GetName()));
    }
    // Only kind 0 writes sym. A symbol with no Garmin name is written as its number.
    if (GetKind() == 0) {
        const char* symbol = GarminSymbolName(m_symbol);
        WriteElement(stream, "sym", symbol ? Escaped(symbol) : CStringX(m_symbol));
    }
    stream.WriteText("<extensions>\r\n");
    WriteGpxExtensions(stream);
    stream.WriteText("</extensions>\r\n");
}

void CUserFeature::WriteGpxExtensions(CByteStream& stream)
{
    // The gpxx prefix is not declared here, so the document around this text must declare it.
    if (GetKind() == 1) {
        stream.WriteText("<gpxx:TrackExtension>\r\n");
        WriteElement(stream, "gpxx:DisplayColor", ColourName(m_gpsColor));
        stream.WriteText("</gpxx:TrackExtension>\r\n");
    } else if (m_type == uftNavigationRoute) {
        stream.WriteText("<gpxx:RouteExtension>\r\n");
        WriteElement(stream, "gpxx:IsAutoNamed", "false");
        WriteElement(stream, "gpxx:DisplayColor", ColourName(m_gpsColor));
        stream.WriteText("</gpxx:RouteExtension>\r\n");
    } else {
        stream.WriteText("<gpxx:WaypointExtension>\r\n");
        if (m_gpsProximity != 0)
            WriteElement(stream, "gpxx:Proximity", CStringX(m_gpsProximity));
        stream.WriteText("<gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode>");
        stream.WriteText("</gpxx:WaypointExtension>\r\n");
    }

    // For kinds other than 0 the GPX element holds the path, so the root point goes into an
    // own-namespace root element in the same lat, lon, ele and time form. A waypoint's root is
    // already the wpt itself.
    if (GetKind() != 0) {
        stream.WriteText("<root xmlns=\"");
        stream.WriteText(kOwnNamespace);
        stream.WriteText("\"");
        WriteGpxPoint(stream, m_root);
        stream.WriteText("</root>\r\n");
    }
    // type is always written. The own elements after it follow the helpers' rules, leaving out
    // empty texts, unset numbers and clear flags.
    WriteOwnElement(stream, "type", UserFeatureTypeName(m_type));
    WriteOwnText(stream, "Group1", m_group1);
    WriteOwnText(stream, "Group2", m_group2);
    WriteOwnFlag(stream, "DontShowNameOnMap", m_dontShowName);
    WriteOwnFlag(stream, "HideOnPrintout", m_hideOnPrintout);
    WriteOwnFlag(stream, "HideOnScreen", m_hideOnScreen);
    WriteOwnNumber(stream, "FontColor", m_fontColor);
    WriteOwnNumber(stream, "TrackColor", m_trackColor, true);
    WriteOwnNumber(stream, "FontSize", m_fontSize, true);
    WriteOwnNumber(stream, "ReportPrintOrder", m_reportPrintOrder);
    if (!m_photoPaths.empty())
        WriteOwnElement(stream, "PhotoPaths", Escaped(m_photoPaths.Join()));
    WriteOwnNumber(stream, "Layout", m_layout);
    WriteOwnNumber(stream, "LineStyle", m_lineStyle);
    WriteOwnNumber(stream, "Alpha", m_alpha);
    WriteOwnText(stream, "url", m_link);
    WriteOwnText(stream, "PopupFile", m_popupFile);
    WriteOwnNumber(stream, "FlyPitchAngle", m_flyPitchAngle);
    WriteOwnNumber(stream, "FlySpeed", m_flySpeed);
    WriteOwnNumber(stream, "FlyClearance", m_flyClearance);
    WriteOwnFlag(stream, "PresentPoint", m_presentPoint);
}
