// Comma-separated points and tracks files of user features.
#include "geodata/features/FeatureCsvWriter.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/Utilities.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/GpxDocument.h"
#include "geodata/features/UserFeature.h"
#include "geodata/geometry/GeoPoint.h"
#include "geodata/series/SourceMap.h"
#include "platform/ReplacingFile.h"

#include <cerrno>

namespace tarnwick {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string Quoted(const CStringX& text)
{
    return CStringX::Quote(text);
}

// A navigation route's lines are its points' positions, every one of them.
// The route's path, rebuilt in its grid, would leave out a point the grid
// cannot hold (one over 180 degrees); here such a point keeps its latitude
// and longitude, and only its grid cells stay empty.
std::vector<CGeoPoint> NavigationRoutePoints(CUserFeature& feature)
{
    std::vector<CGeoPoint> points;
    CDatabaseObjectCollection* children = feature.FindChildren();
    for (int i = 0; children && i < children->GetCount(); ++i)
        if (const auto* child = dynamic_cast<CUserFeature*>(children->GetAt(i)))
            points.push_back(child->GetRoot());
    return points;
}

} // namespace

std::string CsvFieldQuotedWhenNeeded(const std::string& text)
{
    // Unquoted, a comma would shift every later column and a line break would
    // end the record.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    return CStringX::Quote(text);
}

bool HasCsvTrack(int type)
{
    return type == uftTrack || type == uftRoute || type == uftNavigationRoute;
}

FeatureCsvWriter::FeatureCsvWriter(const CSourceMap* series, int latLonFormat) : m_latLonFormat(latLonFormat)
{
    if (!series)
        return;
    const auto add = [this](const CStringX& name, bool datum) {
        if (!name.IsEmpty())
            m_columns.push_back({name, CoordinateSystemFromName(name.c_str()), datum});
    };
    add(series->GetProjection(), false);
    add(series->GetProjection2(), false);
    add(series->GetDatum1(), true);
    add(series->GetDatum2(), true);
}

std::string FeatureCsvWriter::CoordinateHeadings() const
{
    std::string headings;
    for (const CsvCoordinateColumn& column : m_columns) {
        if (column.datum)
            headings += "," + column.name + "Lat," + column.name + "Lon";
        else
            headings += "," + column.name + "East," + column.name + "North";
    }
    return headings;
}

std::string FeatureCsvWriter::Coordinates(const CGeoPoint& point) const
{
    std::string fields;
    for (const CsvCoordinateColumn& column : m_columns) {
        CGeoPoint copy = point;
        CStringX first;
        CStringX second;
        copy.FormatByKind(column.system, first, second, m_latLonFormat);
        // A grid gives easting then northing; a datum's columns are latitude then longitude.
        if (column.datum)
            std::swap(first, second);
        fields += "," + CsvFieldQuotedWhenNeeded(first) + "," + CsvFieldQuotedWhenNeeded(second);
    }
    return fields;
}

std::string FeatureCsvWriter::PointsHeader() const
{
    return "Id,Name,Short name,Description,Group 1,Group 2,Altitude,Url,PopupFile" + CoordinateHeadings() + kLineEnd;
}

std::string FeatureCsvWriter::TracksHeader() const
{
    return "Id,Altitude,Date/time" + CoordinateHeadings() + kLineEnd;
}

std::string FeatureCsvWriter::PointLine(const CUserFeature& feature) const
{
    const CGeoPoint root = feature.GetRoot();
    std::string line = std::to_string(feature.GetId());
    for (const CStringX& text : {feature.GetName(), feature.GetShortName(), feature.GetDescription(),
                                 feature.GetGroup1(), feature.GetGroup2()})
        line += "," + Quoted(text);
    line += "," + std::to_string(root.altitude);
    line += "," + CsvFieldQuotedWhenNeeded(feature.GetLink());
    line += "," + CsvFieldQuotedWhenNeeded(feature.GetPopupFile());
    return line + Coordinates(root) + kLineEnd;
}

std::string FeatureCsvWriter::TrackLines(CUserFeature& feature) const
{
    if (!HasCsvTrack(feature.GetType()))
        return {};
    const std::string id = std::to_string(feature.GetId());
    const auto linesOf = [&](const std::vector<CGeoPoint>& points) {
        std::string lines;
        for (const CGeoPoint& point : points) {
            std::string time;
            if (point.time > 0)
                time = FormatOleDate(UtcToLocalTime(OleDate{point.time, true}), "%d/%m/%y %H:%M:%S");
            lines += id + "," + std::to_string(point.altitude) + "," + time + Coordinates(point) + kLineEnd;
        }
        return lines;
    };
    if (feature.GetType() == uftNavigationRoute)
        return linesOf(NavigationRoutePoints(feature));
    return linesOf(feature.PathRef().GetPoints());
}

bool FeatureCsvWriter::WriteFile(CDatabaseObjectCollection& collection, const std::string& path,
                                 const std::string& header, bool tracks, int& error) const
{
    CreateFolderOfFile(path);
    ReplacingFile file(path);
    file.Write(header.data(), header.size());
    for (int i = 0; i < collection.GetCount() && !file.Failed(); ++i) {
        const ObjectEntry& entry = collection.GetEntry(i);
        const bool loadedHere = entry.object == nullptr && entry.id != 0;
        if (auto* feature = dynamic_cast<CUserFeature*>(collection.GetAt(i))) {
            const std::string text = tracks ? TrackLines(*feature) : PointLine(*feature);
            file.Write(text.data(), text.size());
        }
        if (loadedHere)
            collection.UnloadAt(i);
    }
    if (file.Commit()) {
        error = 0;
        return true;
    }
    error = file.GetError();
    return false;
}

bool FeatureCsvWriter::WritePointsFile(CDatabaseObjectCollection& collection, const std::string& path,
                                       int& error) const
{
    return WriteFile(collection, path, PointsHeader(), false, error);
}

bool FeatureCsvWriter::WriteTracksFile(CDatabaseObjectCollection& collection, const std::string& path,
                                       int& error) const
{
    return WriteFile(collection, path, TracksHeader(), true, error);
}

} // namespace tarnwick
