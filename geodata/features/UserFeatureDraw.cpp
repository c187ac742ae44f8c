// Drawing a user feature with QPainter on any paint device: its symbol, its
// line, the marks of the path's ends while it is edited, and its name.
#include "geodata/features/UserFeature.h"

#include "foundation/QuillonOptions.h"
#include "geodata/features/FeatureGeometry.h"
#include "geodata/features/FeatureViewport.h"
#include "geodata/features/LabelFont.h"
#include "geodata/features/PolylineStroke.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace {

// Points per polyline drawn at once (its dashes start afresh, and no join ties
// it to the next); each chunk starts at the last point of the one before.
constexpr int kChunk = 60;
// The small icon whose size gives the end marks theirs.
constexpr int kSmallIconSize = 16;
// The radius of the marks of a path's ends.
constexpr int kEndMarkRadius = (2 * kSmallIconSize) / 5;
// What anti-aliasing puts beside a shape's edge.
constexpr int kAntialiasSpill = 1;

// A colour held as 0x00BBGGRR with the feature's transparency.
QColor ColourOf(int32_t colorref, int32_t alpha)
{
    const auto bits = static_cast<uint32_t>(colorref);
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF), 255 - std::clamp(alpha, 0, 255));
}

int Pixels(double value)
{
    return tarnwick::TruncateToInt(value + 0.5);
}

// The pen widths of the base styles Normal, Thin, Thick and Extra thick, in ground units.
double LineWeight(int style)
{
    static constexpr double kWeights[] = {14, 8, 21, 28};
    const int base = style >= 0 && style < 8 ? style % 4 : 0;
    return kWeights[base];
}

const CQuillonOptions& OptionsOf(const tarnwick::IFeatureViewport& viewport)
{
    static const CQuillonOptions defaults;
    return viewport.GetOptions() ? *viewport.GetOptions() : defaults;
}

// The series' scale relative to 1:50 000; 1 for a series packed into one file.
double SeriesFactor(const tarnwick::IFeatureViewport& viewport)
{
    return viewport.IsSeriesPacked() ? 1.0 : viewport.GetSeriesScale() / 50000.0;
}

// The width of a path's pen in pixels (a dubious gap is drawn twice as wide).
int PathPenWidth(int lineStyle, const tarnwick::IFeatureViewport& viewport)
{
    const double m = SeriesFactor(viewport);
    const double s = tarnwick::LineFactor(viewport.GetDetailLevel());
    return std::max(Pixels(LineWeight(lineStyle) * m * s * viewport.GetYScale()), 1);
}

// The unit of a point's symbol in pixels.
int SymbolUnit(const tarnwick::IFeatureViewport& viewport)
{
    return Pixels(SeriesFactor(viewport) * 20 * tarnwick::SymbolFactor(viewport.GetDetailLevel()) *
                  viewport.GetYScale());
}

// How far a symbol reaches from the root: no shape goes beyond twice its
// unit, and the widest pen of the stroked ones adds half its width.
int SymbolReach(const tarnwick::IFeatureViewport& viewport)
{
    return 2 * SymbolUnit(viewport) +
           Pixels(tarnwick::LineFactor(viewport.GetDetailLevel()) * 10 * viewport.GetYScale());
}

} // namespace

int CUserFeature::GetScreenReach(const tarnwick::IFeatureViewport& viewport) const
{
    if (GetKind() == 0)
        return SymbolReach(viewport) + kAntialiasSpill;
    // Half the wide pen of a dubious gap, and the marks of the ends whether
    // they show now or not: the area is also what is repainted as an edit or
    // a join ends and takes them away.
    return std::max(PathPenWidth(m_lineStyle, viewport), kEndMarkRadius) + kAntialiasSpill;
}

void CUserFeature::Draw(const tarnwick::IFeatureViewport& viewport, QPainter& painter)
{
    if (m_root.gridKind == 0)
        return;
    const double v = viewport.GetYScale();
    QRect clip = painter.hasClipping() ? painter.clipBoundingRect().toAlignedRect() : viewport.GetViewRect();
    const int widen = Pixels(v * 60);
    clip.adjust(-widen, -widen, widen, widen);
    const QPoint at = viewport.GroundToScreen(m_root.north, m_root.east);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    int symbolWidth = 0;
    if (GetKind() != 0) {
        DrawPath(viewport, painter, clip, symbolWidth);
    } else {
        // A symbol whose root lies just outside the area drawn still shows there in part.
        const int reach = SymbolReach(viewport);
        DrawSymbol(viewport, painter, at, clip.adjusted(-reach, -reach, reach, reach).contains(at), symbolWidth);
    }
    if (!m_dontShowName && !viewport.IsSeriesPacked())
        DrawLabel(viewport, painter, at, symbolWidth);
    painter.restore();
}

void CUserFeature::DrawSymbol(const tarnwick::IFeatureViewport& viewport, QPainter& painter, QPoint at, bool visible,
                              int& symbolWidth)
{
    const double m = SeriesFactor(viewport);
    const double r = tarnwick::SymbolFactor(viewport.GetDetailLevel());
    const double s = tarnwick::LineFactor(viewport.GetDetailLevel());
    const double v = viewport.GetYScale();
    const QColor colour = ColourOf(m_trackColor, m_alpha);
    const int f = SymbolUnit(viewport);
    const int x = at.x();
    const int y = at.y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    switch (m_type) {
    case uftHut:
        symbolWidth = 2 * f;
        if (visible)
            painter.drawPolygon(QPolygon({QPoint(x - f, y - f), QPoint(x - f, y + f), QPoint(x + f, y + f),
                                          QPoint(x + f, y - f), QPoint(x, y - 7 * f / 4)}));
        break;
    case uftCampSite:
        symbolWidth = 2 * f;
        if (visible) {
            painter.setPen(QPen(colour, std::max(f / 2, 1)));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(QPolygon({QPoint(x, y - f), QPoint(x - f, y + f), QPoint(x + f, y + f)}));
        }
        break;
    case uftBivvyRock:
        symbolWidth = 2 * f;
        if (visible)
            painter.drawPolygon(QPolygon({QPoint(x - f, y - f), QPoint(x + f, y - f), QPoint(x + f, y + f)}));
        break;
    case uftRiverCrossing:
        symbolWidth = 2 * f;
        if (visible) {
            painter.setPen(QPen(colour, std::max(Pixels(s * 20 * v), 1), Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(x - f, y, x + f, y);
        }
        break;
    case uftBridge: {
        symbolWidth = 2 * f;
        const int t = f / 2;
        if (visible) {
            painter.setPen(QPen(colour, std::max(Pixels(s * 15 * v), 1), Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(QPolygon({QPoint(x, y), QPoint(x - f, y), QPoint(x - f - t, y - t), QPoint(x - f, y),
                                           QPoint(x - f - t, y + t), QPoint(x - f, y), QPoint(x + f, y),
                                           QPoint(x + f + t, y + t), QPoint(x + f, y), QPoint(x + f + t, y - t)}));
        }
        break;
    }
    case uftGeocache: {
        const int diameter = Pixels(m * 50 * r * v);
        symbolWidth = diameter;
        if (visible)
            painter.drawEllipse(QRectF(x - diameter / 2.0, y - diameter / 2.0, diameter, diameter));
        break;
    }
    default: {
        const int side = Pixels(m * 30 * r * v);
        symbolWidth = side;
        if (visible)
            painter.drawRect(QRect(x - side / 2, y - side / 3, side, side));
        break;
    }
    }
}

void CUserFeature::DrawPath(const tarnwick::IFeatureViewport& viewport, QPainter& painter, const QRect& clip,
                            int& symbolWidth)
{
    // A route's line runs through its waypoints as they are now. It is drawn
    // from a copy: drawing only reads the feature, which other threads may be
    // draping onto their own segments at the same moment.
    const bool route = m_type == uftNavigationRoute;
    const CGeoPath routePath = route ? BuildNavRoutePath(m_gridKind) : CGeoPath();
    const CGeoPath& path = route ? routePath : m_path;
    const double m = SeriesFactor(viewport);
    const double v = viewport.GetYScale();
    const int w = PathPenWidth(m_lineStyle, viewport);
    symbolWidth = 2 * w;
    const QColor colour = ColourOf(m_trackColor, m_alpha);
    QPen line(colour, w, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    if (m_lineStyle > 3 && m_lineStyle < 8) {
        // Dash and gap in pixels (at least one each), given to Qt in pen widths.
        const double dash = std::max(m * 30 * v, 1.0);
        const double gap = std::max(m * 24 * v, 1.0);
        line.setDashPattern({dash / w, gap / w});
    }
    const QPen wide(colour, 2 * w, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);

    const int kind = path.GetGridKind();
    std::vector<QPoint> pixels;
    std::vector<const CGeoPoint*> sources;
    pixels.reserve(static_cast<size_t>(path.GetCount()));
    for (const CGeoPoint& point : path.GetPoints()) {
        if (point.gridKind == 0 || point.gridKind != kind)
            continue; // a point the grid could not hold
        pixels.push_back(viewport.GroundToScreen(point.north, point.east));
        sources.push_back(&point);
    }
    const CQuillonOptions& options = OptionsOf(viewport);
    const bool markDubious = options.ShowDubiousSpacing && !viewport.IsPrinting() && !route;
    const int64_t dubious = static_cast<int64_t>(options.DubiousSpacing) * options.DubiousSpacing;
    auto isDubious = [&](size_t segment) {
        return markDubious && sources[segment]->SquaredGridDistance(*sources[segment + 1]) > dubious;
    };
    // Runs of segments with one pen, in polylines of at most kChunk points,
    // each stroked only where it reaches into the area drawn: a route's legs
    // may run hundreds of kilometres beyond it.
    const QRectF reach(clip.adjusted(-2 * w, -2 * w, 2 * w, 2 * w));
    size_t start = 0;
    while (start + 1 < pixels.size()) {
        const bool wideRun = isDubious(start);
        size_t end = start + 1;
        while (end + 1 < pixels.size() && end - start + 1 < kChunk && isDubious(end) == wideRun)
            ++end;
        tarnwick::StrokePolylineWithin(painter, wideRun ? wide : line, pixels.data() + start,
                                       static_cast<int>(end - start + 1), reach);
        start = end;
    }

    if ((m_inEdit || m_joinEnd != 0) && !pixels.empty()) {
        const int u = kEndMarkRadius;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 0, 0));
        // A mark whose centre lies just outside the area drawn still shows
        // there in part: drawn only for its centre, it came out cut in half.
        auto mark = [&](QPoint end) {
            if (clip.intersects(QRect(end.x() - u, end.y() - u, 2 * u + 1, 2 * u + 1)))
                painter.drawEllipse(end, u, u);
        };
        if (m_inEdit || m_joinEnd == 1)
            mark(pixels.front());
        if (m_inEdit || m_joinEnd == 2)
            mark(pixels.back());
    }
}

void CUserFeature::DrawLabel(const tarnwick::IFeatureViewport& viewport, QPainter& painter, QPoint at, int symbolWidth)
{
    const int size = Pixels(m_fontSize * SeriesFactor(viewport) * viewport.GetYScale());
    const CStringX name = GetName();
    if (size <= 0 || name.IsEmpty())
        return; // a label of no size is not drawn
    // Measured for the device it is drawn on: a page's labels are not the screen's.
    tarnwick::LabelFont& font =
        tarnwick::LabelFontFor(viewport.GetOptions(), size, painter.device(), tarnwick::LabelUse::Drawn);
    const double o = font.Width(name);
    const double t = font.Height();
    const double x = at.x();
    const double y = at.y();
    QPointF topLeft;
    switch (m_layout) {
    case 1: topLeft = {x + symbolWidth, y - t}; break;
    case 2: topLeft = {x + symbolWidth, y}; break;
    case 3: topLeft = {x - o / 2, y - t / 2 - t / 1.5}; break;
    case 4: topLeft = {x - o / 2, y - t / 2 + t / 1.5}; break;
    case 5: topLeft = {x - o, y - t / 2}; break;
    case 6: topLeft = {x - o, y - t}; break;
    case 7: topLeft = {x - o, y}; break;
    default: topLeft = {x + symbolWidth, y - t / 2}; break;
    }
    painter.setFont(font.Font());
    painter.setPen(ColourOf(m_fontColor, m_alpha));
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + font.Ascent()),
                     QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}
