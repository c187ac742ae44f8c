/*
 * Fills a row-major grid of per-segment feature lists from the outline and the towns, then writes
 * them all as one packed file. Build clips the polygons row by row on several threads; each row
 * writes only into its own segments, so no two threads share a list. Dots and labels are added
 * afterwards on one thread, because any of them may fall into any segment. Write encodes every
 * segment and puts the one holding the chosen town first.
 */
#include "VectorSeriesMaker.h"

#include "foundation/ParallelFor.h"
#include "RingClip.h"
#include "geodata/vector/DigitalMapLineList.h"
#include "support/PackedSeriesWriter.h"

#include <QFont>
#include <QFontMetricsF>

#include <cmath>
#include <filesystem>

namespace tarnwick::sample {

namespace {

constexpr int kLevels = 5;
// Ground metres of a screen pixel typical of each detail level of this
// series, for label sizes; labels are about this many pixels high.
constexpr double kLevelMetresPerPixel[kLevels] = {125, 50, 20, 6, 3};
constexpr double kLabelPixels = 13;
// Named areas labelled from each level on: square kilometres at least.
constexpr double kLabelledArea[kLevels] = {500, 50, 5, 0.5, 0};
// Town labels take ids from this base upward, one id per town in list order; town dots get id 0.
constexpr int kTownIdBase = 100000;

// Copies the points in order as they are, adding no rounding and no closing point.
VectorPartSpec Part(const std::vector<CDigitalMapPoint>& points)
{
    VectorPartSpec part;
    for (const CDigitalMapPoint& p : points)
        part.points.push_back({p.x, p.y});
    return part;
}

// An empty name adds no name attribute, which is how the coast lines and dots get none.
VectorFeatureSpec Named(int32_t id, uint16_t code, const std::string& name)
{
    VectorFeatureSpec feature;
    feature.id = id;
    feature.code = code;
    if (!name.empty())
        feature.attributes.push_back({kNameKey, 0, name});
    return feature;
}

// The label's rectangle as the reader takes it: top-left, top-right,
// bottom-right, bottom-left of the text, in ground metres.
VectorPartSpec LabelBox(double left, double top, double width, double height)
{
    const auto at = [](double x, double y) {
        // Ground metres are rounded to the nearest whole metre for the int32 points.
        return VectorPointSpec{static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))};
    };
    VectorPartSpec part;
    // Y grows northward, so the bottom edge sits at top minus height.
    part.points = {at(left, top), at(left + width, top), at(left + width, top - height), at(left, top - height)};
    return part;
}

// Width of a name in ems of the label face.
double NameEms(const std::string& name)
{
    QFont font("DejaVu Sans Condensed");
    font.setPixelSize(100);
    // The width is measured at 100 pixels and divided by 100, so it scales with any label height.
    // For example, a name of 3 ems at the 1625 m of level 0 is 4875 m wide.
    return QFontMetricsF(font).horizontalAdvance(QString::fromStdString(name)) / 100.0;
}

} // namespace

VectorSeriesMaker::VectorSeriesMaker(const VectorSeriesSpec& spec, const GroundOutline& outline,
                                     const std::vector<Town>& towns)
    : m_spec(spec),
      m_outline(outline),
      m_towns(towns),
      m_segmentGround(spec.metresPerPixel * kSegmentPixels),
      m_columns(FrameColumns(m_segmentGround)),
      m_rows(FrameRows(m_segmentGround)),
      m_segments(static_cast<size_t>(m_columns) * m_rows)
{
}

int VectorSeriesMaker::SegmentIndexOf(const QPointF& ground) const
{
    // floor is used rather than truncation, so points just west or north of the frame give -1 and
    // are refused instead of joining column or row 0.
    const int column = static_cast<int>(std::floor((ground.x() - kEastOrigin) / m_segmentGround));
    const int row = static_cast<int>(std::floor((kNorthOrigin - ground.y()) / m_segmentGround));
    if (column < 0 || row < 0 || column >= m_columns || row >= m_rows)
        return -1;
    // Index is row-major: with 10 columns, row 2 column 3 is index 23.
    return row * m_columns + column;
}

void VectorSeriesMaker::BuildRow(int row)
{
    // Areas reach two pixels past the segment, so no seam shows where they are cut.
    const int margin = 2 * m_spec.metresPerPixel;
    const int top = kNorthOrigin - row * m_segmentGround;
    const int bottom = top - m_segmentGround;
    for (const GroundPolygon& polygon : m_outline.Polygons()) {
        // Polygons lying wholly north or south of the padded row are skipped before any clipping
        // is done.
        if (polygon.bounds.top() > top + margin || polygon.bounds.bottom() < bottom - margin)
            continue;
        // The area ring is clipped to the padded band once per row, and each column then cuts its
        // piece from that band.
        const Ring band = ClipRingAtY(ClipRingAtY(RingOfGround(polygon.ring), top + margin, false), bottom - margin, true);
        // A ring of fewer than three points has no area left in this row.
        if (band.size() < 3)
            continue;
        // The shore is clipped as lines of its own rather than taken from the clipped area ring.
        std::vector<CGroundPoint> shore;
        for (const QPointF& p : polygon.ring)
            shore.push_back({static_cast<int32_t>(std::lround(p.y())), static_cast<int32_t>(std::lround(p.x()))});
        CDigitalMapPart shorePart;
        shorePart.SetFromPointArray(shore);
        CDigitalMapLineList shoreBand;
        shoreBand.AddClosedPart(shorePart);
        shoreBand.ClipAtY(top + margin, true);
        shoreBand.ClipAtY(bottom - margin, false);
        for (int column = 0; column < m_columns; ++column) {
            const int left = kEastOrigin + column * m_segmentGround;
            const int right = left + m_segmentGround;
            // Columns that the polygon's bounds miss, even with the margin, are skipped.
            if (polygon.bounds.right() < left - margin || polygon.bounds.left() > right + margin)
                continue;
            const Ring area = ClipRingToRect(band, left - margin, bottom - margin, right + margin, top + margin);
            if (area.size() < 3)
                continue;
            // Only this row's segments are written here, which is what lets separate rows run on
            // separate threads.
            std::vector<VectorFeatureSpec>& features = m_segments[static_cast<size_t>(row) * m_columns + column];
            VectorFeatureSpec feature =
                Named(polygon.number, polygon.water ? kLakeCode : kLandCode, polygon.placeName);
            // Only the areas are marked hit-testable and collectable; the coast lines below get
            // neither flag.
            feature.hitTestable = true;
            feature.collectable = true;
            feature.parts.push_back(Part(area));
            features.push_back(std::move(feature));
            // Each column takes a fresh copy of the band, because ClipAtX cuts the list in place.
            CDigitalMapLineList lines = shoreBand;
            lines.ClipAtX(left - margin, true);
            lines.ClipAtX(right + margin, false);
            for (const CDigitalMapLine& line : lines.Lines()) {
                // Pieces left with fewer than two points make no line and are dropped.
                if (line.GetCount() < 2)
                    continue;
                VectorFeatureSpec coast = Named(polygon.number, kCoastCode, {});
                coast.parts.push_back(Part(line.Points()));
                features.push_back(std::move(coast));
            }
        }
    }
}

void VectorSeriesMaker::AddLabel(const QPointF& anchor, VectorFeatureSpec feature)
{
    // A label whose anchor lies off the frame is dropped whole, even where its box would reach
    // into the frame.
    const int index = SegmentIndexOf(anchor);
    if (index >= 0)
        m_segments[static_cast<size_t>(index)].push_back(std::move(feature));
}

void VectorSeriesMaker::AddLabels()
{
    for (size_t t = 0; t < m_towns.size(); ++t) {
        const Town& town = m_towns[t];
        const QPointF dot = LatLonToGround(town.lat, town.lon);
        const int32_t id = kTownIdBase + static_cast<int32_t>(t);
        // Each town gets one dot feature per dot code, both at the same rounded point.
        for (uint16_t code : kTownDotCodes) {
            VectorFeatureSpec feature = Named(0, code, {});
            feature.parts.push_back(Part({{static_cast<int32_t>(std::lround(dot.x())),
                                           static_cast<int32_t>(std::lround(dot.y()))}}));
            AddLabel(dot, std::move(feature));
        }
        // The name is measured once per town and then scaled for each level.
        const double ems = NameEms(town.name);
        for (int level = 0; level < kLevels; ++level) {
            // For example, level 0 gives 13 × 125 = 1625 m and level 4 gives 13 × 3 = 39 m.
            const double height = kLabelPixels * kLevelMetresPerPixel[level];
            VectorFeatureSpec label = Named(id, kTownLabelCodes[level], town.name);
            label.attributes.push_back({kAlignmentKey, 0, std::string("L")});
            // The box starts half a label height east of the dot and is centred on the dot from
            // north to south.
            label.parts.push_back(LabelBox(dot.x() + height / 2, dot.y() + height / 2, ems * height, height));
            AddLabel(dot, std::move(label));
        }
    }
    for (const GroundPolygon& polygon : m_outline.Polygons()) {
        if (polygon.placeName.empty())
            continue;
        const double ems = NameEms(polygon.placeName);
        for (int level = 0; level < kLevels; ++level) {
            // Area is in square metres and the thresholds are in km². A 40 km² lake gets labels
            // from level 2 (5 km²) on, and the 0 of level 4 admits every named polygon.
            if (polygon.area < kLabelledArea[level] * 1e6)
                continue;
            const double height = kLabelPixels * kLevelMetresPerPixel[level];
            const double width = ems * height;
            // Lakes and islands use the same levels but take codes from their own tables.
            const uint16_t code = (polygon.water ? kLakeLabelCodes : kIslandLabelCodes)[level];
            VectorFeatureSpec label = Named(polygon.number, code, polygon.placeName);
            // The box is centred on the label point both across and up and down.
            label.parts.push_back(LabelBox(polygon.labelPoint.x() - width / 2, polygon.labelPoint.y() + height / 2,
                                           width, height));
            AddLabel(polygon.labelPoint, std::move(label));
        }
    }
}

void VectorSeriesMaker::Build(int jobs)
{
    // Labels are added only after every row is done, and on this thread, because AddLabel may push
    // into any segment.
    ParallelFor(m_rows, jobs, [this](int row) { BuildRow(row); });
    AddLabels();
}

void VectorSeriesMaker::Write(Manifest& manifest, const std::string& firstTown) const
{
    int first = 0;
    for (const Town& town : m_towns)
        if (town.name == firstTown)
            first = std::max(0, SegmentIndexOf(LatLonToGround(town.lat, town.lon)));
    const std::filesystem::path path = manifest.Root() / m_spec.path;
    std::filesystem::create_directories(path.parent_path());
    {
        PackedSeriesWriter writer(path.string());
        writer.Begin();
        const auto add = [&](int index) {
            const std::string body = VectorBodyBytes(m_segments[static_cast<size_t>(index)], m_spec.recordVersion);
            // The arguments are the row and column offsets in pixels: with 10 columns, index 23
            // goes at 2 and 3 segment lengths.
            writer.Add(index / m_columns * kSegmentPixels, index % m_columns * kSegmentPixels,
                       VectorSegmentFileBytes(body));
        };
        // The chosen segment is written first, and the loop then writes every other segment in
        // index order, skipping it.
        add(first);
        for (int index = 0; index < static_cast<int>(m_segments.size()); ++index)
            if (index != first)
                add(index);
        writer.Commit();
    }
    // The path is recorded only after Commit and after the writer's scope has ended.
    manifest.Record(path);
}

} // namespace tarnwick::sample
