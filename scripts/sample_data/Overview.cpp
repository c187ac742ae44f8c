/*
 * Renders pictures of the series listed in Series.dat. For each table row a CSourceMap is loaded,
 * given the data folder and checked with IsAvailable. DrawArea then lays out a grid of segments,
 * each created and loaded by DrawSegment. Packed series are redrawn by SketchVectorSegment from
 * their features, looked up by code; other series draw themselves. The legend series gets one
 * column of kLegendRows segments; every other series gets a whole-frame picture scaled to about
 * sizePixels, plus one picture at full segment size for each detail place.
 */
#include "Overview.h"

#include "GroundOutline.h"
#include "LegendMaker.h"
#include "SampleFrame.h"
#include "VectorSeriesMaker.h"
#include "geodata/series/MapSegment.h"
#include "geodata/series/SourceMap.h"
#include "geodata/tables/MemoryTable.h"
#include "geodata/vector/DigitalMapFeature.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <memory>

namespace tarnwick::sample {

namespace {

// tag goes into the picture's file name; lat and lon are degrees, with west of 180 negative as in
// the Chathams entry.
struct DetailPlace {
    const char* tag;
    double lat;
    double lon;
};

// Places whose surroundings are pictured at the series' own size: the
// capital, the most crowded names, the islands east of 180 degrees, the
// highest relief.
constexpr DetailPlace kDetailPlaces[] = {{"wellington", -41.28664, 174.77557},
                                         {"auckland", -36.86667, 174.76667},
                                         {"chathams", -43.95, -176.55},
                                         {"aoraki", -43.595, 170.142}};
// Detail pictures are this many segments on each side, centred on the place where the frame
// allows.
constexpr int kDetailSegments = 3;

// Copies a part's points unchanged, in the segment's ground units; the painter's transform turns
// them into pixels.
QPolygonF Polygon(const CDigitalMapPart& part)
{
    QPolygonF polygon;
    for (int32_t i = 0; i < part.GetCount(); ++i)
        polygon << QPointF(part[i].x, part[i].y);
    return polygon;
}

// Follows the segment's chain of features of one code from GetFeaturesOfCode through m_pNextOfCode
// until null, so a code with no features draws nothing.
template <typename Draw>
void ForEachOfCode(const CMapSegment& segment, uint16_t code, const Draw& draw)
{
    for (const CDigitalMapFeature* feature = segment.GetFeaturesOfCode(code); feature; feature = feature->m_pNextOfCode)
        draw(*feature);
}

// A plain sketch of the features the packed series' draw order would draw,
// and the names of one detail level.
void SketchVectorSegment(const CMapSegment& segment, QPainter& painter, const QRect& target, int level)
{
    painter.save();
    painter.setClipRect(target);
    painter.fillRect(target, QColor::fromRgb(CMapSegment::kVectorPaperColour));
    // Pixels per ground unit on each axis; the transform flips y so the segment's top edge lands
    // on target.top() and its left edge on target.left(). Example: a 400-pixel target over 20000
    // units gives a scale of 0.02.
    const double sx = target.width() / (segment.GetRight() - segment.GetLeft());
    const double sy = target.height() / (segment.GetTop() - segment.GetBottom());
    painter.setTransform(QTransform(sx, 0, 0, -sy, target.left() - segment.GetLeft() * sx,
                                    target.top() + segment.GetTop() * sy));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto fill = [&](uint16_t code, QColor colour) {
        painter.setBrush(colour);
        ForEachOfCode(segment, code, [&](const CDigitalMapFeature& feature) {
            for (const CDigitalMapPart& part : feature.m_pParts)
                painter.drawPolygon(Polygon(part), Qt::WindingFill);
        });
    };
    // Land is filled before lakes so the lake areas paint over it.
    fill(kLandCode, QColor(0xC8, 0xE8, 0xAA));
    fill(kLakeCode, QColor(0xC8, 0xC8, 0xFF));
    QPen coast(QColor(0x40, 0x40, 0xFF), 1.0);
    // A cosmetic pen keeps the coast one pixel wide whatever the ground-to-pixel scale.
    coast.setCosmetic(true);
    painter.setPen(coast);
    painter.setBrush(Qt::NoBrush);
    ForEachOfCode(segment, kCoastCode, [&](const CDigitalMapFeature& feature) {
        for (const CDigitalMapPart& part : feature.m_pParts)
            painter.drawPolyline(Polygon(part));
    });
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Only levels 0 and 1 get town dots, and kTownDotCodes is indexed by level only under this
    // check.
    if (level < 2)
        ForEachOfCode(segment, kTownDotCodes[level], [&](const CDigitalMapFeature& feature) {
            // The dot sits at the first point of the first part, mapped to pixels by hand, and is
            // drawn with the transform reset so that its 2.5 radius is in pixels, not ground
            // units.
            const QPointF at = painter.transform().map(QPointF(feature.m_pParts[0][0].x, feature.m_pParts[0][0].y));
            painter.save();
            painter.resetTransform();
            painter.drawEllipse(at, 2.5, 2.5);
            painter.restore();
        });
    // The first part of each label feature is its box; the box's pixel height sets the font's
    // pixel size, at least 4. Island and lake names are italic, lake names are blue, and all are
    // centred vertically in the box.
    for (const uint16_t* codes : {kTownLabelCodes, kIslandLabelCodes, kLakeLabelCodes})
        ForEachOfCode(segment, codes[level], [&](const CDigitalMapFeature& feature) {
            const QPolygonF box = painter.transform().map(Polygon(feature.m_pParts[0]));
            painter.save();
            painter.resetTransform();
            // Clipping is turned off so a name near the segment's edge is not cut at the target
            // rectangle.
            painter.setClipping(false);
            QFont font("DejaVu Sans Condensed");
            font.setPixelSize(std::max(4, static_cast<int>(box.boundingRect().height())));
            font.setItalic(codes != kTownLabelCodes);
            painter.setFont(font);
            painter.setPen(codes == kLakeLabelCodes ? QColor(0x14, 0x50, 0x82) : Qt::black);
            // A feature that carries an alignment text is set left-aligned in its box; one without
            // it is centred.
            const Qt::Alignment align = feature.GetText(kAlignmentKey) ? Qt::AlignLeft : Qt::AlignHCenter;
            painter.drawText(box.boundingRect(), align | Qt::AlignVCenter, QString::fromUtf8(feature.GetName()));
            painter.restore();
        });
    painter.restore();
}

// A segment that CreateSegment does not return leaves its cell as the image's white background.
void DrawSegment(CSourceMap& series, int north, int east, QPainter& painter, const QRect& target, int level)
{
    std::unique_ptr<CMapSegment> segment =
        series.CreateSegment(north, east, target.width(), target.height(), false, false, false, level);
    if (!segment)
        return;
    segment->Load();
    // Packed series whose segment is present are sketched from their features; missing segments
    // and other series use the segment's own Draw.
    if (series.bPacked && !segment->IsMissing())
        SketchVectorSegment(*segment, painter, target, level);
    else
        segment->Draw(painter, target);
}

// Segments firstRow.. and firstColumn.. of the series, cell pixels each.
QImage DrawArea(CSourceMap& series, int firstRow, int firstColumn, int rows, int columns, int cell, int level)
{
    // Only the first value of GetSegmentGroundSize is used, for both axes.
    const int ground = series.GetSegmentGroundSize().first;
    QImage image(columns * cell, rows * cell, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Each segment is requested by the ground point at its centre, half a segment east of its
    // western edge and half south of its northern edge. Example: with ground 20000 and row 1,
    // north is the north origin minus 30000.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            DrawSegment(series, series.iNorthOrigin - (firstRow + r) * ground - ground / 2,
                        series.iEastOrigin + (firstColumn + c) * ground + ground / 2, painter,
                        QRect(c * cell, r * cell, cell, cell), level);
    return image;
}

} // namespace

// On any failure the pictures drawn so far are dropped and an empty vector is returned with the
// reason set.
std::vector<OverviewPicture> RenderOverviews(const std::string& dataFolder, int sizePixels, std::string* reason)
{
    std::vector<OverviewPicture> pictures;
    CMemoryTable table("Series");
    if (!table.LoadFromFile(dataFolder + "/Series.dat", nullptr)) {
        *reason = "cannot read " + dataFolder + "/Series.dat";
        return {};
    }
    for (int row = 0; row < table.GetRowCount(); ++row) {
        CSourceMap series;
        series.LoadDescription(table, row);
        series.SetDataFolder(dataFolder);
        if (!series.IsAvailable()) {
            *reason = "series " + series.sSeriesName + " is not available";
            return {};
        }
        const std::string id = series.sSeriesID;
        // The legend series holds its key, not a map of the frame.
        if (id == "Legend") {
            // The legend is drawn one segment wide, at the series' own pixel width for each cell.
            pictures.push_back({id + ".png", DrawArea(series, 0, 0, kLegendRows, 1, series.iSegmentPixelWidth, 0)});
            continue;
        }
        const int ground = series.GetSegmentGroundSize().first;
        const int columns = FrameColumns(ground);
        const int rows = FrameRows(ground);
        // Cells are sized so that the larger of columns and rows fits sizePixels, with a minimum
        // of 16 pixels. Example: 1200 pixels over 30 columns and 20 rows gives 40-pixel cells.
        const int cell = std::max(16, sizePixels / std::max(columns, rows));
        pictures.push_back({id + "-overview.png", DrawArea(series, 0, 0, rows, columns, cell, 0)});
        for (const DetailPlace& place : kDetailPlaces) {
            const QPointF centre = LatLonToGround(place.lat, place.lon);
            // Rows count southwards from the north origin and columns eastwards from the east
            // origin. The cast truncates toward zero, so a point just north or west of the frame
            // counts as row or column 0.
            const int centreRow = static_cast<int>((series.iNorthOrigin - centre.y()) / ground);
            const int centreColumn = static_cast<int>((centre.x() - series.iEastOrigin) / ground);
            // The window starts one segment before the centre and is shifted to stay inside the
            // frame. Example: centre row 0 gives first row 0, and the last row gives rows - 3. A
            // frame smaller than the window starts at 0 and is drawn whole through the min below.
            const int firstRow = std::clamp(centreRow - kDetailSegments / 2, 0, std::max(0, rows - kDetailSegments));
            const int firstColumn =
                std::clamp(centreColumn - kDetailSegments / 2, 0, std::max(0, columns - kDetailSegments));
            pictures.push_back({id + "-" + place.tag + ".png",
                                DrawArea(series, firstRow, firstColumn, std::min(rows, kDetailSegments),
                                         std::min(columns, kDetailSegments), series.iSegmentPixelWidth, 0)});
        }
    }
    return pictures;
}

} // namespace tarnwick::sample
