/*
 * Builds the bytes of the three table files. SeriesTable gives one row per raster series, then the
 * vector series, then the legend series, sharing their common fields through CommonRow.
 * SheetsTable lays a fixed grid of invented sheets over the frame, keeps the sheets that touch
 * land and titles each from towns or islands. PlacesTable lists every town, then one row per named
 * island or lake. All positions in Places.dat are semicircles of latitude and longitude.
 */
#include "SampleTables.h"

#include "LegendMaker.h"
#include "SampleFrame.h"
#include "geodata/coords/Projections.h"
#include "support/SeriesTableWriter.h"
#include "support/SheetsTableWriter.h"
#include "support/TableFileWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace tarnwick::sample {

// Short enough for a printout's caption on A4; the full attribution is in
// the data folder's ATTRIBUTION.txt and SOURCES.txt.
const char* const kCopyright = "Sample data: nzHires, GeoNames, SRTM30";

namespace {

// These are the column type codes given to TableFileWriter. Only text and 32-bit integer columns
// are used here.
constexpr int kText = 1;
constexpr int kInt32 = 3;
constexpr int kDouble = 6;
constexpr const char* kEdition = "1";
constexpr const char* kYear = "2023";

// Fills the fields every map series shares. fScale is kScalePerMetre times metres per pixel, so
// 250 m a pixel gives 1,000,000, matching the series named 1:1,000,000.
SeriesRow CommonRow(const char* name, const char* id, const char* displayName, const char* path, int metresPerPixel,
                    int gridSpacing)
{
    SeriesRow row;
    row.sSeriesName = name;
    row.sSeriesID = id;
    row.sSeriesDisplayName = displayName;
    row.sSeriesPath = path;
    row.sProjection = "NZTM";
    row.sCopyright = kCopyright;
    row.sDatum1 = "NZGD2000";
    row.sDatum2 = "WGS84";
    row.sProjection2 = "NZMG";
    row.sClass = "NZSample";
    row.fScale = static_cast<double>(kScalePerMetre) * metresPerPixel;
    row.fScaleFactor = 1.0;
    row.fResolution = metresPerPixel;
    row.fPixelsPerSegment = kSegmentPixels;
    row.fNorthOrigin = kNorthOrigin;
    row.fEastOrigin = kEastOrigin;
    row.iGridSpacing = gridSpacing;
    // Maps may be shown at scales 10 to 400. SeriesTable widens this to 800 for the vector series.
    row.iMinScale = 10;
    row.iMaxScale = 400;
    return row;
}

// The legend series: found in the data folder, not among the maps.
SeriesRow LegendRow()
{
    SeriesRow row;
    row.sSeriesName = kRasterLegendName;
    row.sSeriesID = "Legend";
    row.sSeriesDisplayName = kRasterLegendDisplayName;
    row.sSeriesPath = kRasterLegendPath;
    row.sProjection = "NZTM";
    row.sCopyright = kCopyright;
    row.fScale = kScalePerMetre * kLegendMetresPerPixel;
    row.fScaleFactor = 1.0;
    row.fResolution = kLegendMetresPerPixel;
    row.fPixelsPerSegment = kSegmentPixels;
    row.fNorthOrigin = kLegendNorthOrigin;
    row.fEastOrigin = kLegendEastOrigin;
    row.iDigitalFormat = 0;
    row.iMinScale = 100;
    row.iMaxScale = 100;
    row.iGridSpacing = 0;
    return row;
}

struct Sheet {
    int row = 0;
    int column = 0;
    QRectF bounds; // x east, y north
    bool land = false;
};

// Builds the grid row by row from the north-west origin. rows = ceil(1,540,000 / 72,000) = 22 and
// columns = ceil(1,460,000 / 48,000) = 31. Sheet (row, column) therefore sits at index row *
// columns + column, and every sheet starts with land false.
std::vector<Sheet> SheetGrid()
{
    std::vector<Sheet> sheets;
    const int rows = (kNorthOrigin - kFrameSouth + kSheetHeight - 1) / kSheetHeight;
    const int columns = (kFrameEast - kEastOrigin + kSheetWidth - 1) / kSheetWidth;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const double west = kEastOrigin + static_cast<double>(column) * kSheetWidth;
            const double north = kNorthOrigin - static_cast<double>(row) * kSheetHeight;
            // Ground y grows north, so the rectangle's y is the sheet's south edge, north -
            // kSheetHeight.
            sheets.push_back({row, column, QRectF(west, north - kSheetHeight, kSheetWidth, kSheetHeight)});
        }
    return sheets;
}

// Sheets with a coast point in them or their middle on land.
void MarkLand(std::vector<Sheet>& sheets, const GroundOutline& outline)
{
    // This must match SheetGrid's column count, or index would point at the wrong sheet.
    const int columns = (kFrameEast - kEastOrigin + kSheetWidth - 1) / kSheetWidth;
    const auto index = [&](const QPointF& p) {
        // floor makes points west or north of the origin negative, and those are rejected. The i
        // check rejects points south of the last row.
        const int column = static_cast<int>(std::floor((p.x() - kEastOrigin) / kSheetWidth));
        const int row = static_cast<int>(std::floor((kNorthOrigin - p.y()) / kSheetHeight));
        const int i = row * columns + column;
        return column < 0 || column >= columns || row < 0 || i >= static_cast<int>(sheets.size()) ? -1 : i;
    };
    // The first pass marks every sheet that holds a point of a land ring, which catches sheets
    // along the coast.
    for (const GroundPolygon& polygon : outline.Polygons())
        if (!polygon.water)
            for (const QPointF& p : polygon.ring)
                if (const int i = index(p); i >= 0)
                    sheets[static_cast<size_t>(i)].land = true;
    // The second pass catches sheets lying wholly inland, which contain no ring point. It tests
    // the sheet's middle only for sheets still unmarked, and only within a polygon's bounds before
    // the full RingContains test.
    for (Sheet& sheet : sheets)
        for (const GroundPolygon& polygon : outline.Polygons())
            if (!sheet.land && !polygon.water && polygon.bounds.contains(sheet.bounds.center()) &&
                RingContains(polygon.ring, sheet.bounds.center()))
                sheet.land = true;
}

// The largest town in the sheet, else its largest named island, else the nearest town.
std::string SheetTitle(const Sheet& sheet, const GroundOutline& outline, const std::vector<Town>& towns)
{
    // best is the most populous town inside the sheet, with ties keeping the first. nearest is the
    // town closest to the sheet's middle among all towns.
    const Town* best = nullptr;
    const Town* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::max();
    for (const Town& town : towns) {
        const QPointF p = LatLonToGround(town.lat, town.lon);
        if (sheet.bounds.contains(p) && (!best || town.population > best->population))
            best = &town;
        const double distance = std::hypot(p.x() - sheet.bounds.center().x(), p.y() - sheet.bounds.center().y());
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = &town;
        }
    }
    if (best)
        return best->name;
    const GroundPolygon* island = nullptr;
    for (const GroundPolygon& polygon : outline.Polygons())
        if (!polygon.placeName.empty() && !polygon.water && sheet.bounds.contains(polygon.labelPoint) &&
            (!island || polygon.area > island->area))
            island = &polygon;
    if (island)
        return island->placeName;
    // With no towns at all, the title falls back to the sheet's own name.
    return nearest ? nearest->name : SheetName(sheet.row, sheet.column);
}

} // namespace

// For example, row 2, column 7 gives "AC07". The digits hold only column modulo 100. The grid's 22
// rows and 31 columns stay within the letters and digits.
std::string SheetName(int row, int column)
{
    std::string name;
    name += static_cast<char>('A' + row / 26);
    name += static_cast<char>('A' + row % 26);
    name += static_cast<char>('0' + column / 10 % 10);
    name += static_cast<char>('0' + column % 10);
    return name;
}

std::string SeriesTable()
{
    std::vector<SeriesRow> rows;
    for (const RasterSeriesSpec& spec : kRasterSeries) {
        SeriesRow row = CommonRow(spec.name, spec.id, spec.displayName, spec.path, spec.metresPerPixel,
                                  spec.gridSpacing);
        row.iDigitalFormat = 0;
        // Elevation grids make a series 3D. The 250 m and 100 m series qualify; the 1 km series,
        // with 0 cells, does not.
        row.b3D = spec.elevationCells > 1;
        row.sLegend = kRasterLegendName;
        rows.push_back(row);
    }
    const VectorSeriesSpec& vector = kVectorSeries;
    SeriesRow row = CommonRow(vector.name, vector.id, vector.displayName, vector.path, vector.metresPerPixel,
                              vector.gridSpacing);
    row.bDigital = true;
    row.iDigitalFormat = vector.recordVersion;
    // The vector series alone may be shown up to scale 800.
    row.iMaxScale = 800;
    // No legend series of this name: its legend is the picture.
    row.sLegend = kVectorLegendName;
    rows.push_back(row);
    rows.push_back(LegendRow());
    return SeriesTableBytes(rows);
}

std::string SheetsTable(const GroundOutline& outline, const std::vector<Town>& towns)
{
    std::vector<Sheet> sheets = SheetGrid();
    MarkLand(sheets, outline);
    std::vector<SheetRow> rows;
    // Only sheets marked as land get a row. Qt's top() here is the south edge and bottom() the
    // north edge, because y grows north. Each row therefore reads west, south, east, north.
    for (const Sheet& sheet : sheets)
        if (sheet.land)
            rows.push_back({sheet.bounds.left(), sheet.bounds.top(), sheet.bounds.right(), sheet.bounds.bottom(),
                            kSheetSeries, SheetName(sheet.row, sheet.column), SheetTitle(sheet, outline, towns),
                            kEdition, kYear});
    return SheetsTableBytes(rows);
}

std::string PlacesTable(const GroundOutline& outline, const std::vector<Town>& towns)
{
    // Towns come first, in the order given, and are Cities at kCityPopulation or more.
    TableFileWriter writer({{kText, "Category"}, {kText, "Name"}, {kInt32, "East"}, {kInt32, "North"}});
    for (const Town& town : towns)
        writer.Text(town.population >= kCityPopulation ? "City" : "Town")
            .Text(town.name)
            .Int(Semicircles(town.lon))
            .Int(Semicircles(town.lat));
    // One row per named island or lake: its largest piece.
    std::map<std::pair<std::string, std::string>, const GroundPolygon*> largest;
    for (const GroundPolygon& polygon : outline.Polygons()) {
        if (polygon.placeName.empty())
            continue;
        const GroundPolygon*& entry = largest[{polygon.water ? "Lake" : "Island", polygon.placeName}];
        if (!entry || polygon.area > entry->area)
            entry = &polygon;
    }
    for (const auto& [key, polygon] : largest) {
        double lat = 0;
        double lon = 0;
        // When the label point cannot be turned back into degrees, the ring's first geographic
        // point is used instead. Its longitude is brought below 180, so 183.5 becomes -176.5.
        if (!GroundToLatLon(polygon->labelPoint, lat, lon)) {
            lon = polygon->geographicRing.front().x();
            lat = polygon->geographicRing.front().y();
            lon = lon > 180 ? lon - 360 : lon;
        }
        writer.Text(key.first).Text(key.second).Int(Semicircles(lon)).Int(Semicircles(lat));
    }
    return writer.Bytes();
}

} // namespace tarnwick::sample
