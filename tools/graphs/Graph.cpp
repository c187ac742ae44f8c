/*
 * Builds line-graph series from track points, paints them with axes, ticks, labels, a legend and
 * titles, and hit-tests pixel positions against the drawn curves. BuildSeries thins a path and
 * turns each point into an (x, y) pair: elapsed time or summed distance against altitude, speed or
 * distance, in the options' units. Draw lays out the plot area and stores it in m_rcDraw and the
 * m_nPlot fields. It then draws the axes, the series and the titles, in that order. MapPoint and
 * the hit tests read that stored layout, so their answers only match what was painted by the last
 * Draw.
 */
#include "tools/graphs/Graph.h"

#include "foundation/QuillonOptions.h"
#include "geodata/geometry/GeoPath.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The graph's face, a Windows one, maps once onto the program's fonts.
void MapGraphFace()
{
    // call_once registers the substitution a single time, however many graphs are constructed and
    // on whatever threads.
    static std::once_flag once;
    std::call_once(once, [] { QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")); });
}

// Within 15 pixels of a curve counts as on it.
constexpr int64_t kNearSquared = 225;
// A time after this (an OLE date in 1982) is a real one.
constexpr double kFirstRealTime = 30000;

QColor FromColorRef(int32_t colour)
{
    // The low byte is red, the next is green and the third is blue, so 0x0000FF gives pure red;
    // the top byte is ignored.
    return QColor(colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff);
}

double ConvertDistance(double metres, int units)
{
    // Unit 1 or 2 scales kilometres by a fixed factor, and any other value keeps metres. For
    // example, 5000 m in unit 2 gives 5 × 0.6214 = 3.107.
    switch (units) {
    case 1:
        return metres / 1000 * 0.5396;
    case 2:
        return metres / 1000 * 0.6214;
    default:
        return metres;
    }
}

// The same factors as ConvertDistance, applied directly with no division by 1000.
double ConvertSpeed(double speed, int units)
{
    switch (units) {
    case 1:
        return speed * 0.5396;
    case 2:
        return speed * 0.6214;
    default:
        return speed;
    }
}

double ConvertAltitude(int altitude, int units)
{
    // Only unit 1 converts, rounding to the nearest whole number: 100 gives floor(328.1 + 0.5) =
    // 328.
    return units == 1 ? std::floor(altitude * 3.281 + 0.5) : altitude;
}

bool TakesTimedPointsOnly(int type)
{
    return type == kAltitudeByTime || type == kSpeedByTime || type == kDistanceByTime;
}

QFont GraphFont(const CStringX& face, int height, int weight)
{
    QFont font(QString::fromStdString(face));
    font.setPixelSize(std::max(1, height));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The number of tick intervals of an axis and their spacing in pixels; none
// when the step or the range gives no ticks.
bool TickSpacing(double minimum, double maximum, double step, int minor, int pixels, int* count, double* spacing)
{
    const double range = maximum - minimum;
    // Written as !(x > 0) so that NaN is rejected as well as zero and negative values.
    if (!(step > 0) || !(range > 0))
        return false;
    // Each step is split into minor + 1 intervals. With a range of 0 to 100, step 20, one minor
    // tick and 400 pixels, this gives 10 intervals of 20 × 400 / 100 / 2 = 40 pixels.
    const double intervals = (minor + 1) * range / step;
    // A range of millions of steps would only draw black.
    if (intervals > 100000)
        return false;
    *count = static_cast<int>(intervals);
    *spacing = step * pixels / range / (minor + 1);
    return true;
}

} // namespace

CGraph::CGraph()
{
    MapGraphFace();
}

CGraph::~CGraph() = default;

CSeries* CGraph::AddSeries(const CStringX& name, int32_t colour, int32_t key)
{
    // Widening an empty range keeps range > 0 for TickSpacing; the later hit tests and mapping
    // then see a usable scale.
    if (m_dYMin == m_dYMax)
        m_dYMax = m_dYMin + 1;
    if (m_dXMin == m_dXMax)
        m_dXMax = m_dXMin + 1;
    auto series = std::make_unique<CSeries>();
    series->m_strName = name;
    series->m_Colour = colour;
    series->m_nKey = key;
    m_Series.push_back(std::move(series));
    // The pointer stays valid as m_Series grows, because each series lives in its own unique_ptr
    // owned by the graph.
    return m_Series.back().get();
}

void CGraph::BuildSeries(const CGeoPath& path, CSeries& series, int type, const CQuillonOptions& options)
{
    // The thinned copy is freed when this returns; the series keeps its own copies of the points.
    const std::unique_ptr<CGeoPath> thinned = path.Thin(kSeriesSpacing);
    BuildSeriesFromThinned(*thinned, series, type, options);
}

void CGraph::BuildSeriesFromThinned(const CGeoPath& thinned, CSeries& series, int type, const CQuillonOptions& options)
{
    // The type is recorded even for an empty path so that RebuildSeries can rebuild the series
    // later. Points are appended, not replaced, so callers clear m_Points first.
    series.m_nType = type;
    if (thinned.IsEmpty())
        return;
    const int count = thinned.GetCount();
    const bool timedOnly = TakesTimedPointsOnly(type);
    const double origin = thinned.GetAt(0).time;
    std::vector<double> speeds;
    if (type == kSpeedByTime || type == kSpeedByDistance)
        speeds = thinned.GetAverageSpeeds();
    double distance = 0;
    series.m_Points.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const CGeoPoint& point = thinned.GetAt(i);
        if (i > 0)
            distance += ConvertDistance(std::sqrt(point.SquaredChordTo(thinned.GetAt(i - 1))), options.DistanceUnits);
        // The time-based types drop points without a real time; the distance-based types keep
        // them.
        if (timedOnly && !(point.time > kFirstRealTime))
            continue;
        CGraphPoint graphPoint;
        graphPoint.point = point;
        const double elapsed = point.time - origin;
        switch (type) {
        case kAltitudeByTime:
            graphPoint.x = elapsed;
            graphPoint.y = ConvertAltitude(point.altitude, options.AltitudeUnits);
            break;
        case kAltitudeByDistance:
            graphPoint.x = distance;
            graphPoint.y = ConvertAltitude(point.altitude, options.AltitudeUnits);
            break;
        case kSpeedByTime:
            graphPoint.x = elapsed;
            graphPoint.y = ConvertSpeed(speeds[size_t(i)], options.DistanceUnits);
            break;
        case kSpeedByDistance:
            graphPoint.x = distance;
            graphPoint.y = ConvertSpeed(speeds[size_t(i)], options.DistanceUnits);
            break;
        case kDistanceByTime:
            graphPoint.x = elapsed;
            graphPoint.y = distance;
            break;
        default:
            // An unknown type adds no points at all, leaving the series empty.
            continue;
        }
        series.m_Points.push_back(graphPoint);
    }
}

CSeries* CGraph::FindSeries(int32_t key) const
{
    // When keys repeat, the first series added wins.
    for (const auto& series : m_Series)
        if (series->m_nKey == key)
            return series.get();
    return nullptr;
}

// ---- Drawing ----------------------------------------------------------------

int CGraph::GetMaxYLabelWidth(QPainter& painter) const
{
    const QFontMetrics metrics(painter.font());
    int widest = 0;
    for (const CStringX& label : m_YLabels)
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(label)));
    return widest;
}

QPoint CGraph::MapPoint(const CGraphPoint& point) const
{
    // Before any Draw, the plot fields are all zero, so every point maps to (0, 0).
    const int width = m_nPlotRight - m_nPlotLeft;
    const int height = m_nPlotBottom - m_nPlotTop;
    const double xRange = m_dXMax - m_dXMin;
    const double yRange = m_dYMax - m_dYMin;
    // A linear map truncated toward zero. With x from 0 to 10 over pixels 100 to 300, x = 5 maps
    // to 200. y is measured up from the plot's bottom.
    const int x = m_nPlotLeft + (xRange != 0 ? static_cast<int>((point.x - m_dXMin) / xRange * width) : 0);
    const int y = m_nPlotBottom - (yRange != 0 ? static_cast<int>((point.y - m_dYMin) / yRange * height) : 0);
    return {x, y};
}

void CGraph::Draw(QPainter& painter, const QRect& rect)
{
    const int f = m_nLabelFontHeight;
    const int g = m_nTitleFontHeight;
    const int bottom = rect.y() + rect.height();
    painter.save();
    painter.fillRect(rect, Qt::white);
    m_rcDraw = rect;
    // The right fifth is kept for the legend, and the bottom 2f + 2g for the x labels and title.
    // For example, a 500 × 300 rect with f = 20 and g = 30 gives right 400 and bottom 200.
    m_nPlotRight = rect.x() + (rect.width() * 4) / 5;
    m_nPlotBottom = bottom - 2 * f - 2 * g;
    m_nPlotTop = rect.y();
    // The left margin holds the tick strokes, the widest y label and the rotated y title. The
    // label width is measured with the painter's font as it is at this call.
    m_nPlotLeft = rect.x() + f + GetMaxYLabelWidth(painter) + 2 * g;

    painter.setPen(QPen(Qt::black, 1));
    painter.setFont(GraphFont(m_strFontFace, f, 400));
    painter.setBackgroundMode(Qt::TransparentMode);
    // The axes go first so the curves are drawn over them. DrawTitles comes last because it
    // switches the painter to the bold title font.
    DrawAxis(painter, false);
    DrawAxis(painter, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(m_nPlotRight, rect.y(), m_nPlotRight, bottom);
    DrawSeries(painter);
    DrawTitles(painter);
    // restore undoes the pen, font and background changes for the caller.
    painter.restore();
}

void CGraph::DrawAxis(QPainter& painter, bool vertical)
{
    const int f = m_nLabelFontHeight;
    const int minor = vertical ? m_nYMinorTicks : m_nXMinorTicks;
    const std::vector<CStringX>& labels = vertical ? m_YLabels : m_XLabels;
    int count = 0;
    double spacing = 0;
    const bool ticks = vertical ? TickSpacing(m_dYMin, m_dYMax, m_dYStep, minor, m_nPlotBottom - m_nPlotTop, &count,
                                              &spacing)
                                : TickSpacing(m_dXMin, m_dXMax, m_dXStep, minor, m_nPlotRight - m_nPlotLeft, &count,
                                              &spacing);
    if (!ticks)
        return;
    QPolygon line;
    const QFontMetrics metrics(painter.font());
    size_t label = 0;
    // count intervals give count + 1 ticks, one at each end.
    for (int i = 0; i <= count; ++i) {
        const int offset = static_cast<int>(i * spacing);
        // Every (minor + 1)th tick is a major one. With f = 20, a major stroke is (20 / 2) × 2 =
        // 20 pixels and a minor stroke is 10.
        const bool major = i % (minor + 1) == 0;
        const int length = major ? (f / 2) * 2 : f / 2;
        // Strokes go down from the bottom edge, left from the left edge.
        const QPoint base = vertical ? QPoint(m_nPlotLeft, m_nPlotBottom - offset)
                                     : QPoint(m_nPlotLeft + offset, m_nPlotBottom);
        const QPoint end = vertical ? base - QPoint(length, 0) : base + QPoint(0, length);
        // Going base, end, base draws each stroke as a spike. The path then moves on to the next
        // base, so a single polyline also traces the axis itself.
        line << base << end << base;
        // Labels are used in order, one per major tick; any major ticks beyond the last label get
        // none.
        if (!major || label >= labels.size())
            continue;
        const QString text = QString::fromStdString(labels[label++]);
        const int w = metrics.horizontalAdvance(text);
        const int h = metrics.height();
        if (vertical)
            painter.drawText(QRect(end.x() - w, end.y() - h / 2, w, h),
                             Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
        else
            painter.drawText(QRect(end.x() - w / 2, end.y(), w, h), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip,
                             text);
    }
    painter.drawPolyline(line);
}

void CGraph::DrawSeries(QPainter& painter)
{
    const int f = m_nLabelFontHeight;
    const int right = m_rcDraw.x() + m_rcDraw.width();
    const int bottom = m_rcDraw.y() + m_rcDraw.height();
    const int legendX = m_nPlotRight + f;
    int legendY = m_rcDraw.y() + f;
    for (const auto& series : m_Series) {
        QPen pen(FromColorRef(series->m_Colour), 2);
        painter.setPen(pen);
        QPolygon curve;
        // Each series gets a 2-pixel pen in its own colour, and an empty series still gets a
        // legend entry.
        curve.reserve(int(series->m_Points.size()));
        for (const CGraphPoint& point : series->m_Points)
            curve << MapPoint(point);
        if (!curve.isEmpty())
            painter.drawPolyline(curve);
        painter.drawLine(legendX, legendY, legendX + 2 * f, legendY);
        // The name wraps inside a box running from just right of the legend stroke to the
        // drawing's bottom-right corner.
        const QRect box(QPoint(legendX + 3 * f, legendY - f), QPoint(right - 1, bottom - 1));
        const QString name = QString::fromStdString(series->m_strName);
        const QRect measured = painter.boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, name);
        // The next entry starts 2f below the bottom of this name as it wrapped, so long names push
        // the following entries down.
        legendY = measured.y() + measured.height() + 2 * f;
    }
}

void CGraph::DrawTitles(QPainter& painter)
{
    const int f = m_nLabelFontHeight;
    const int g = m_nTitleFontHeight;
    const int bottom = m_rcDraw.y() + m_rcDraw.height();
    painter.setPen(Qt::black);
    painter.setFont(GraphFont(m_strFontFace, g, 700));
    // The x title sits in the band below the x labels, centred across the plot's width.
    painter.drawText(QRect(QPoint(m_nPlotLeft, m_nPlotBottom + 2 * f), QPoint(m_nPlotRight - 1, bottom - 1)),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, QString::fromStdString(m_strXTitle));
    painter.drawText(QRect(QPoint(m_nPlotLeft, m_rcDraw.y()), QPoint(m_nPlotRight - 1, m_rcDraw.y() + g - 1)),
                     Qt::AlignCenter | Qt::TextDontClip, QString::fromStdString(m_strTitle));
    const QString yTitle = QString::fromStdString(m_strYTitle);
    const QFontMetrics metrics(painter.font());
    const int textWidth = metrics.horizontalAdvance(yTitle);
    const int plotHeight = m_nPlotBottom - m_nPlotTop;
    painter.save();
    // Written upwards, its top to the left, from the point low on the axis.
    painter.translate(m_rcDraw.x() + f, m_nPlotBottom - (plotHeight - textWidth) / 2);
    painter.rotate(-90);
    painter.drawText(QRect(0, 0, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     yTitle);
    painter.restore();
}

// ---- Hit testing --------------------------------------------------------------

int64_t CGraph::SquaredDistanceToSeries(const CSeries& series, int x, int y, int* index) const
{
    // The distances are rounded to the nearest integer. The series must hold at least one point,
    // because front() is read.
    auto squared = [](double dx, double dy) { return static_cast<int64_t>(std::floor(dx * dx + dy * dy + 0.5)); };
    QPoint previous = MapPoint(series.m_Points.front());
    int64_t best = squared(previous.x() - x, previous.y() - y);
    *index = 0;
    for (size_t i = 1; i < series.m_Points.size(); ++i) {
        const QPoint current = MapPoint(series.m_Points[i]);
        const double dx = current.x() - previous.x();
        const double dy = current.y() - previous.y();
        const double length = dx * dx + dy * dy;
        // t is the projection of (x, y) onto the segment, clamped to its ends below. For the
        // segment (0,0)–(10,0) and the query (4,3), t = 0.4 and the distance is 9.
        const double t = length > 0 ? ((x - previous.x()) * dx + (y - previous.y()) * dy) / length : 0;
        int64_t distance;
        if (t <= 0)
            distance = squared(previous.x() - x, previous.y() - y);
        else if (t < 1)
            distance = squared(previous.x() + t * dx - x, previous.y() + t * dy - y);
        else
            distance = squared(current.x() - x, current.y() - y);
        // The index recorded is the segment's end point i, even when the nearest spot is the
        // segment's start. Only a strictly smaller distance replaces best, so earlier points win
        // ties.
        if (distance < best) {
            best = distance;
            *index = int(i);
        }
        previous = current;
    }
    return best;
}

bool CGraph::FindNearestPoint(int x, int y, CSeries** series, int* index) const
{
    // Starting from 225 with a strict comparison means that exactly 15 pixels does not count, and
    // earlier series win ties.
    int64_t best = kNearSquared;
    CSeries* found = nullptr;
    int foundIndex = -1;
    for (const auto& candidate : m_Series) {
        // Empty series are skipped, which keeps the precondition of SquaredDistanceToSeries.
        if (candidate->m_Points.empty())
            continue;
        int i = 0;
        const int64_t distance = SquaredDistanceToSeries(*candidate, x, y, &i);
        if (distance < best) {
            best = distance;
            found = candidate.get();
            foundIndex = i;
        }
    }
    if (!found)
        return false;
    if (series)
        *series = found;
    if (index)
        *index = foundIndex;
    return true;
}

bool CGraph::GetNearestPointInfo(int x, int y, CSeries** series, CGeoPoint* point) const
{
    CSeries* found = nullptr;
    int index = 0;
    if (!FindNearestPoint(x, y, &found, &index))
        return false;
    if (series)
        *series = found;
    if (point)
        *point = found->m_Points[size_t(index)].point;
    return true;
}
