// Drawing a vector feature by its code: the helpers, the zoom rules and the
// styles of symbols, lines, roads, tracks, areas, patterns, shading and names.
#include "geodata/vector/DigitalMapFeature.h"

#include "geodata/vector/BandedFill.h"
#include "geodata/vector/DeviceStroke.h"
#include "geodata/vector/ElementPath.h"
#include "geodata/vector/ImageRaster.h"
#include "geodata/vector/PatternTiles.h"
#include "geodata/vector/TextBlock.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace {

// Used only to turn the ellipse's turn from radians into degrees.
constexpr double kPi = 3.14159265358979;

// Every zoom-scaled integer, and the road width and ellipse sizes read from the feature, pass
// through tarnwick::TruncateToInt here.
int Saturated(double value)
{
    return tarnwick::TruncateToInt(value);
}

// half(x): x + 0.5 truncated.
int Half(double value)
{
    // Example: Half(7 / 2.0) truncates 4.0 to 4, and Half(5 / 4.0) truncates 1.75 to 1.
    return Saturated(value + 0.5);
}

// QColor(QRgb) takes only the red, green and blue bytes, so the hex values are 0xRRGGBB. The alpha
// is set separately and is opaque by default.
QColor Rgb(QRgb rgb, int alpha = 255)
{
    QColor colour(rgb);
    colour.setAlpha(alpha);
    return colour;
}

// GDI+ pens: flat caps and miter joins whose limit counts the whole miter
// (10 there is 5 from the join point in Qt).
QPen MakePen(QColor colour, double width)
{
    // DrawOutline and StrokePath switch these pens to round joins. The miter setting therefore
    // matters only for strokes sent straight to the device helpers.
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(5);
    return pen;
}

// Rejects NaN, infinities and negative widths. A width of exactly 0 passes, and Qt draws a 0-wide
// pen as a cosmetic one-pixel line.
bool Drawable(double width)
{
    return std::isfinite(width) && width >= 0;
}

// A dash pattern in pen widths. Qt caps every dash, so dashed pens are flat.
// False (draw nothing) for a pattern that cannot be drawn.
bool SetDashes(QPen& pen, std::initializer_list<double> lengths)
{
    QList<qreal> pattern;
    for (double length : lengths) {
        // Written as !(length > 0) so that NaN fails too. One zero or negative dash rejects the
        // whole pattern rather than being dropped.
        if (!(length > 0) || !std::isfinite(length))
            return false;
        pattern << length;
    }
    // Qt measures dash lengths in pen widths, which is why SetGroundDashes divides by the width
    // first.
    pen.setDashPattern(pattern);
    pen.setCapStyle(Qt::FlatCap);
    return true;
}

// A dash pattern given in ground units, for a pen of the given width.
bool SetGroundDashes(QPen& pen, double width, std::initializer_list<double> lengths)
{
    if (!(width > 0))
        return false; // never divided by a width of 0 or less
    // Example: a pen 10 wide with ground lengths 150 and 50 gets the pattern 15, 5 in widths.
    QList<double> inWidths;
    for (double length : lengths)
        inWidths << length / width;
    // Only lists of two or four lengths are handled. Every call in this file passes one of these
    // two sizes.
    if (inWidths.size() == 2)
        return SetDashes(pen, {inWidths[0], inWidths[1]});
    return SetDashes(pen, {inWidths[0], inWidths[1], inWidths[2], inWidths[3]});
}

QPolygonF PartPolygon(const CDigitalMapPart& part)
{
    // The points are copied in order as double coordinates. An empty part gives an empty polygon.
    QPolygonF polygon;
    polygon.reserve(part.GetCount());
    for (int32_t i = 0; i < part.GetCount(); ++i)
        polygon << QPointF(part[i].x, part[i].y);
    return polygon;
}

// The part as a new figure of the path.
void AddPartToPath(tarnwick::ElementPath& path, const CDigitalMapPart& part)
{
    // Reads part[0] unchecked. Both callers pass only parts with more than one point.
    const int32_t count = part.GetCount();
    path.MoveTo(QPointF(part[0].x, part[0].y));
    for (int32_t i = 1; i < count; ++i)
        path.LineTo(QPointF(part[i].x, part[i].y));
}

// Part 0 and its holes as one odd-even path: the holes stay open while they
// lie inside part 0.
QPainterPath AreaWithHoles(const std::vector<CDigitalMapPart>& parts)
{
    QPainterPath area;
    area.setFillRule(Qt::OddEvenFill);
    // Every non-empty part is added, not only part 0. Under odd-even filling, any spot covered by
    // an even number of parts stays unfilled.
    for (const CDigitalMapPart& part : parts)
        if (part.GetCount() > 0)
            area.addPolygon(PartPolygon(part));
    return area;
}

// The part pushed sideways by distance (left of its direction for a positive
// distance), joints mitred up to four times the distance.
QPolygonF OffsetPolyline(const CDigitalMapPart& part, double distance)
{
    const int32_t n = part.GetCount();
    QPolygonF result;
    // Unit normal of the segment from→to, a quarter turn from its direction. A zero-length segment
    // gives a null point.
    auto normal = [&](int32_t from, int32_t to) {
        const double dx = static_cast<double>(part[to].x) - part[from].x;
        const double dy = static_cast<double>(part[to].y) - part[from].y;
        const double length = std::hypot(dx, dy);
        return length > 0 ? QPointF(-dy / length, dx / length) : QPointF();
    };
    for (int32_t i = 0; i < n; ++i) {
        QPointF in = i > 0 ? normal(i - 1, i) : QPointF();
        QPointF out = i + 1 < n ? normal(i, i + 1) : QPointF();
        // End points have only one segment, and a repeated point gives a null normal. In both
        // cases the missing side borrows the other side's normal.
        if (in.isNull())
            in = out;
        if (out.isNull())
            out = in;
        // The sum bisects the two normals. Dividing the distance by the cosine between the
        // bisector and a normal keeps both offset segments at the full distance.
        QPointF miter = in + out;
        const double length = std::hypot(miter.x(), miter.y());
        QPointF offset;
        // Opposite normals, from a full reversal, sum to almost nothing. Such a point is left
        // unmoved.
        if (length > 1e-9) {
            miter /= length;
            const double cosine = QPointF::dotProduct(miter, in);
            // Clamping the cosine at 0.25 caps the shift at four distances. Example: a right angle
            // gives a cosine of 0.707, so the point moves 1.41 distances.
            offset = miter * (distance / std::max(cosine, 0.25));
        }
        result << QPointF(part[i].x, part[i].y) + offset;
    }
    return result;
}

// Holds one feature, painter, variant and zoom for a single DrawByCode call. It picks a style from
// the feature code. It keeps only references, so both the feature and the painter must outlive it.
class FeaturePainter {
public:
    FeaturePainter(const CDigitalMapFeature& feature, QPainter& painter, int variant, int zoom)
        : f(feature), p(painter), variant(variant), zoom(zoom)
    {
    }

    void Draw();

private:
    int W(int a) const { return CDigitalMapFeature::ScaleWidth(zoom, a); }
    int L(int a) const { return CDigitalMapFeature::ScaleLength(zoom, a); }
    int R(int a) const { return CDigitalMapFeature::ScaleRadius(zoom, a); }
    // Variant 0 scales patterns with the zoom. Every other variant uses a fixed half scale.
    double PatternScale() const { return variant == 0 ? CDigitalMapFeature::ScalePattern(zoom, 1) : 0.5; }
    const CDigitalMapPoint* First() const
    {
        // Null when there are no parts or part 0 is empty. Every style that draws at the first
        // point checks this.
        return f.GetPartCount() > 0 && f.m_pParts[0].GetCount() > 0 ? &f.m_pParts[0][0] : nullptr;
    }

    void Outline(QColor colour, double width)
    {
        if (Drawable(width))
            f.DrawOutline(p, MakePen(colour, width));
    }
    void OutlineDashed(QColor colour, double width, std::initializer_list<double> inWidths)
    {
        // The pen is built first but used only when the width is drawable and every dash is
        // positive.
        QPen pen = MakePen(colour, width);
        if (Drawable(width) && SetDashes(pen, inWidths))
            f.DrawOutline(p, pen);
    }
    void OutlineGroundDashed(QColor colour, double width, std::initializer_list<double> lengths)
    {
        QPen pen = MakePen(colour, width);
        if (Drawable(width) && SetGroundDashes(pen, width, lengths))
            f.DrawOutline(p, pen);
    }
    // Fills all parts as one odd-even path, so holes stay open.
    void Area(QColor fill) { f.FillWithHoles(p, QBrush(fill)); }
    void AreaRing(QColor fill, QColor ring, double width)
    {
        Area(fill);
        Outline(ring, width);
    }
    void Disc(QColor fill, double radius, double ringWidth, QColor ring = Qt::black);
    void Pattern(int tile, double scale) { f.FillPattern(tile, p, scale); }
    void Text(QColor colour, bool italic, double halo, bool centred = false, bool darkHalo = false)
    {
        // The halo is white unless darkHalo asks for black.
        f.DrawBaselineText(p, f.GetName(), colour, italic, halo, centred, darkHalo);
    }

    bool PointSymbol();
    bool Line();
    void Pipeline();
    void Track();
    void Road();
    bool AreaFill();
    bool PatternArea();
    bool Shading();
    void SoftEdgedArea(double wide, double narrow, int penAlpha, int fillAlpha);
    void ShadowEllipse();
    bool Name();

    const CDigitalMapFeature& f;
    QPainter& p;
    const int variant;
    const int zoom;
};

void FeaturePainter::Draw()
{
    // The groups are tried in order, and || stops at the first that claims the code. A group still
    // claims its codes when a variant or missing data lets it draw nothing, so the search ends
    // there. A code no group knows draws nothing.
    PointSymbol() || Line() || AreaFill() || PatternArea() || Shading() || Name();
}

void FeaturePainter::Disc(QColor fill, double radius, double ringWidth, QColor ring)
{
    const CDigitalMapPoint* first = First();
    // A non-finite radius draws nothing.
    if (!first || !std::isfinite(radius))
        return;
    QPainterPath disc;
    disc.addEllipse(QPointF(first->x, first->y), radius, radius);
    tarnwick::FillSolid(p, disc, fill);
    // A negative ring width fails Drawable, so such discs are filled without a ring.
    if (Drawable(ringWidth))
        tarnwick::StrokeInDevice(p, disc, MakePen(ring, ringWidth));
}

bool FeaturePainter::PointSymbol()
{
    const CDigitalMapPoint* first = First();
    switch (f.m_nCode) {
    case 106: {
        // Rows hold the radius and ring width for variants 1 to 5. Example: variant 2 uses row 1,
        // a radius of 250 and a ring of 90. Variant 0 scales with zoom instead, and any other
        // variant draws nothing.
        static constexpr int kSizes[][2] = {{160, 45}, {250, 90}, {400, 170}, {700, 300}, {20, 6}};
        if (variant == 0)
            Disc(Rgb(0xE6500A), R(40), W(15));
        else if (variant >= 1 && variant <= 5)
            Disc(Rgb(0xE6500A), kSizes[variant - 1][0], kSizes[variant - 1][1]);
        return true;
    }
    case 126:
        if (first) {
            // Four filled ellipses of fixed size around the first point, with no zoom scaling.
            // save/restore keeps the caller's pen and brush.
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            const double x = first->x, y = first->y;
            p.drawEllipse(QRectF(x - 15, y - 15, 30, 30));
            p.drawEllipse(QRectF(x, y, 18, 22));
            p.drawEllipse(QRectF(x, y - 15, 15, 15));
            p.drawEllipse(QRectF(x - 18, y - 7, 15, 15));
            p.restore();
        }
        return true;
    case 160:
        if (first) {
            const double r = R(40), x = first->x, y = first->y;
            // A "hot" text picks the first of the two cross colours.
            const bool hot = CDigitalMapFeature::TextIs(f.GetText(1094, 10046), "hot");
            const int width = W(12);
            if (Drawable(width)) {
                // The two diagonals are separate subpaths of one path, each spanning 2r across.
                QPainterPath cross;
                cross.moveTo(x - r, y + r);
                cross.lineTo(x + r, y - r);
                cross.moveTo(x + r, y + r);
                cross.lineTo(x - r, y - r);
                tarnwick::StrokeInDevice(p, cross, MakePen(hot ? Rgb(0xFF0000) : Rgb(0x0000FF), width));
            }
        }
        return true;
    case 168:
        // Variant 0 scales the radius and ring with zoom; other variants use a fixed 15 and 5.
        if (variant == 0)
            Disc(Qt::white, R(25), W(10), Rgb(0x606060));
        else
            Disc(Qt::white, 15, 5, Rgb(0x606060));
        return true;
    case 203: {
        static constexpr int kSizes[][2] = {{200, 55}, {400, 100}, {700, 150}, {1000, 400}};
        // Variants 0 to 3 index the rows directly. Any other variant draws nothing.
        if (variant >= 0 && variant <= 3)
            Disc(Rgb(0xDC280A), kSizes[variant][0], kSizes[variant][1]);
        return true;
    }
    case 3010:
        // A ring width of -1 fails Drawable, so these dots are filled only.
        Disc(Qt::black, 3, -1);
        return true;
    case 5329:
    case 5429:
        Disc(Qt::black, R(15), -1);
        return true;
    default:
        return false;
    }
}

bool FeaturePainter::Line()
{
    switch (f.m_nCode) {
    case 93: Pipeline(); return true;
    case 104: {
        const int w0 = W(18);
        // At zoom 0, w0 = W(18) = 108, and the dashes L(100) = 500 and L(40) = 200 become 4.63 and
        // 1.85 widths. Variant 1 draws a 324 pen with the same numbers, so its dashes also grow
        // three-fold.
        const double width = variant == 1 ? 3.0 * w0 : variant == 3 ? w0 / 2.0 : w0;
        if (w0 > 0) // the dashes are counted in the widths of w0
            OutlineDashed(Rgb(0x606060), width, {double(L(100)) / w0, double(L(40)) / w0});
        return true;
    }
    case 122:
    case 2182:
    case 2183: {
        const bool named = f.GetText(1001) != nullptr;
        // At zooms 0 and 1, only lines with a 1001 text are drawn.
        if ((zoom == 0 || zoom == 1) && !named)
            return true;
        // Named lines get the wider pen, except at zoom 0. Variants other than 0 use the fixed
        // widths 60 and 30 instead of scaling.
        if (named && zoom != 0)
            Outline(Rgb(0x4080FF), variant == 0 ? W(15) : 60);
        else
            Outline(Rgb(0x4080FF), variant == 0 ? W(10) : 30);
        return true;
    }
    case 171: Track(); return true;
    case 2014:
    case 2051:
    case 2070:
    case 2090:
    case 2120:
    case 2140: Road(); return true;
    case 2018:
    case 5019:
    case 5119:
    case 5219:
    case 5319: Outline(Qt::black, W(10)); return true;
    case 2203:
        if (variant == 0)
            Outline(Rgb(0x80C018), W(8));
        return true;
    case 2999: {
        Outline(Rgb(0x004000), W(4));
        // A translucent band of half the wide pen on the left of the line.
        const double band = W(80);
        if (Drawable(band)) {
            // The pen of width band/2 is centred on a line offset by band/4, so it covers from the
            // line out to band/2. Example: at zoom 2, band = 80, giving a pen 40 wide whose centre
            // lies 20 to the left.
            QPen pen = MakePen(Rgb(0x004000, 64), band / 2);
            pen.setJoinStyle(Qt::RoundJoin);
            for (const CDigitalMapPart& part : f.m_pParts)
                if (part.GetCount() > 1)
                    tarnwick::StrokePolylineInDevice(p, OffsetPolyline(part, band / 4), pen);
        }
        return true;
    }
    case 3000:
    // Fixed widths that do not scale with zoom.
    case 4017: OutlineDashed(Rgb(0xB80B00), 5, {10, 8}); return true;
    case 3003:
    case 4020: Outline(Rgb(0xBEADB4), 1); return true;
    case 3100:
    case 4200:
    case 4207: Outline(Qt::black, W(1)); return true;
    case 3102:
    case 4202: Outline(Rgb(0x4040FF), W(1)); return true;
    case 3103:
    case 4203:
    case 3105: // an inset pen drawn as an open polyline is centred
    case 4205: Outline(Rgb(0x80C018), W(1)); return true;
    case 3106:
    case 4206: Outline(Rgb(0x8080FF), W(1)); return true;
    case 4201: Outline(Rgb(0x008000), W(1)); return true;
    default: return false;
    }
}

void FeaturePainter::Pipeline()
{
    const char* content = f.GetText(1062, 10034);
    // A "gas" or "water" text sets the colour. Otherwise variant 3 uses the pale colour and the
    // rest use black.
    const QColor colour = CDigitalMapFeature::TextIs(content, "gas") ? Rgb(0xFF0000)
                          : CDigitalMapFeature::TextIs(content, "water") ? Rgb(0x0000FF)
                          : variant == 3 ? Rgb(0xC8FFC8)
                                         : QColor(Qt::black);
    // Variant 0 gives its dashes in ground units scaled by zoom. Variants 1, 2 and 3 use fixed
    // widths with dashes in pen widths: variant 2 yields 750 and 250 units. Any other variant
    // draws nothing.
    if (variant == 0)
        OutlineGroundDashed(colour, W(10), {double(L(150)), double(L(50))});
    else if (variant == 1 || variant == 3)
        OutlineDashed(colour, 5, {12, 4});
    else if (variant == 2)
        OutlineDashed(colour, 40, {18.75, 6.25});
}

void FeaturePainter::Track()
{
    const char* access = f.GetText(1101);
    const bool vehicle = CDigitalMapFeature::TextIs(access, "vehicle");
    const bool foot = CDigitalMapFeature::TextIs(access, "foot");
    const bool poled = CDigitalMapFeature::TextIs(f.GetText(1102), "poled route");
    bool unnamedRoad = false;
    // unnamedRoad is set only for a vehicle track whose name lacks "road" in any letter case. A
    // vehicle track without a name leaves it false.
    if (vehicle) {
        if (const char* name = f.GetText(1001)) {
            std::string lower(name);
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            unnamedRoad = lower.find("road") == std::string::npos;
        }
    }
    const QColor colour = unnamedRoad || foot || poled ? QColor(Qt::black) : Rgb(0x606060);
    // Example: a vehicle track at zoom 0 is W(18) = 108 wide; variant 1 triples this to 324.
    double width = unnamedRoad ? W(16) : vehicle ? W(18) : W(15);
    if (variant == 1)
        width *= 3;
    else if (variant == 3)
        width *= 0.5;
    // The first match sets the dash pattern, in this order: unnamedRoad, poled, foot, then the
    // plain pattern.
    if (unnamedRoad)
        OutlineGroundDashed(colour, width, {double(L(80)), double(L(20)), double(L(30)), double(L(20))});
    else if (poled)
        OutlineGroundDashed(colour, width, {double(L(30)), double(L(80))});
    else if (foot)
        OutlineGroundDashed(colour, width, {double(L(45)), double(L(35))});
    else
        OutlineGroundDashed(colour, width, {double(L(100)), double(L(40))});
}

void FeaturePainter::Road()
{
    const int code = f.m_nCode;
    int roadWidth = Saturated(f.GetNumber(4000));
    int casing;
    double dashFactor = 1;
    // Only 2014 scales its width and casing with zoom. The other codes use fixed casings and
    // stretch their dashes by dashFactor.
    switch (code) {
    case 2014:
        roadWidth = W(roadWidth);
        casing = W(10);
        break;
    case 2051: casing = 30; dashFactor = 3; break;
    case 2070: casing = 6; dashFactor = 2.0 / 3.0; break;
    case 2090: casing = 50; dashFactor = 6; break;
    case 2120: casing = 80; dashFactor = 10; break;
    // Only 2140 reaches this case, since Line sends just these six codes here.
    default: casing = 150; dashFactor = 20; break;
    }
    const bool secondPass = f.GetText(1083) != nullptr;
    const char* surface = f.GetText(1080);
    const bool metalled = CDigitalMapFeature::TextIs(surface, "metalled");
    QColor body = Qt::white;
    // Code 2070 ignores the surface. For the others, "sealed" is checked before "metalled".
    if (code == 2070)
        body = secondPass ? Rgb(0xFF8080) : Rgb(0xFFFFAC);
    else if (CDigitalMapFeature::TextIs(surface, "sealed"))
        body = secondPass ? Rgb(0xFF0000) : Rgb(0xE6500A);
    else if (metalled)
        body = Rgb(0xE6500A);

    // Variant 3 draws a single dark pen, the road width plus the casing, with round caps, and
    // nothing else. Example: 2051 with width 100 gives a 130 pen.
    if (variant == 3) {
        const double width = double(roadWidth) + casing;
        if (Drawable(width)) {
            QPen pen = MakePen(Rgb(0x404040), width);
            pen.setCapStyle(Qt::RoundCap);
            f.DrawOutline(p, pen);
        }
        return;
    }
    // For 2014 and 2070, the body is drawn in variant 1 when a 1083 text exists and in variant 0
    // otherwise. Other codes draw it in every variant except 3.
    if ((code == 2014 || code == 2070) && variant != (secondPass ? 1 : 0))
        return;
    // The body is the width minus the casing, so the variant-3 pen shows one casing width on each
    // side. Example: 100 and 30 give a 70 body over a 130 pen, leaving 30 per side. A casing wider
    // than the road draws nothing.
    const double width = double(roadWidth) - casing;
    if (!Drawable(width))
        return;
    // A metalled road gets a white body with dashes in the body colour on top.
    QPen pen = MakePen(metalled ? QColor(Qt::white) : body, width);
    pen.setCapStyle(Qt::RoundCap);
    f.DrawOutline(p, pen);
    if (metalled) {
        if (code == 2014)
            OutlineGroundDashed(body, width, {double(L(150)), double(L(50))});
        else
            OutlineGroundDashed(body, width, {150 * dashFactor, 50 * dashFactor});
    }
}

bool FeaturePainter::AreaFill()
{
    switch (f.m_nCode) {
    case 302: Area(Rgb(0x606060)); return true;
    case 324:
    case 5332: Area(Rgb(0xC8FAA0)); return true;
    case 328: AreaRing(Rgb(0xBEADB4), Rgb(0xBEADB4), 6); return true;
    case 341:
    case 5334: Area(Rgb(0xE0E8C0)); return true;
    case 346: Area(Rgb(0xF1FAFA)); return true;
    // Each part is filled separately with the winding rule, so overlapping parts do not cut holes
    // as they do in Area.
    case 2015: f.FillParts(p, QBrush(Qt::white)); return true;
    case 3001:
    case 4018: Area(Rgb(0xFFFF00)); return true;
    case 3002: AreaRing(Rgb(0xC8E8AA), Rgb(0x80C018), W(1)); return true;
    case 3004:
    case 4021: AreaRing(Rgb(0xE6D2C8), Rgb(0xBEADB4), 1); return true;
    case 3005: AreaRing(Rgb(0xE6E6E6), Qt::black, W(1)); return true;
    case 3006:
        Area(Rgb(0xE6E6E6));
        // Only positive variants add the ring.
        if (variant > 0)
            Outline(Qt::black, W(1));
        return true;
    case 3007: AreaRing(Rgb(0x6464FF), Rgb(0x4040FF), W(1)); return true;
    case 3011: AreaRing(Rgb(0xC8E8AA), Rgb(0x80C018), W(1)); return true;
    case 3012: AreaRing(Rgb(0x00FF00), Rgb(0x008000), W(1)); return true;
    case 3013: AreaRing(Rgb(0xFF0000), Qt::black, W(1)); return true;
    case 3014: AreaRing(Rgb(0xC8C8FF), Rgb(0x8080FF), W(1)); return true;
    case 3015:
    case 4031: Area(Rgb(0xFFC8C8)); return true;
    case 3018:
    case 4032: Area(Rgb(0x404040)); return true;
    case 4019:
    case 4027: Area(Rgb(0xC8E8AA)); return true;
    case 4022:
    case 4023: Area(Rgb(0xE6E6E6)); return true;
    case 4024: Area(Rgb(0x6464FF)); return true;
    case 4028: Area(Rgb(0x00FF00)); return true;
    case 4029: Area(Rgb(0xFF0000)); return true;
    case 4030: Area(Rgb(0xC8C8FF)); return true;
    default: return false;
    }
}

bool FeaturePainter::PatternArea()
{
    switch (f.m_nCode) {
    case 304: Pattern(8, PatternScale()); return true;
    case 308:
    case 5333: Pattern(0, PatternScale()); return true;
    case 312:
        Pattern(12, PatternScale());
        Outline(Rgb(0xBEADB4), 6);
        return true;
    // Uses five times the usual scale: 25 instead of 5 at zoom 0, and 2.5 instead of 0.5 in other
    // variants.
    case 318: Pattern(10, variant == 0 ? CDigitalMapFeature::ScalePattern(zoom, 5) : 2.5); return true;
    case 321: Pattern(7, PatternScale()); return true;
    case 322: Pattern(13, PatternScale()); return true;
    case 323: Pattern(9, PatternScale()); return true;
    case 325:
    // Scales with zoom like the others, but other variants use 1.0 instead of 0.5.
    case 350: Pattern(1, variant == 0 ? CDigitalMapFeature::ScalePattern(zoom, 1) : 1.0); return true;
    case 336: Pattern(11, PatternScale()); return true;
    case 338: Pattern(5, PatternScale()); return true;
    case 339: Pattern(2, PatternScale()); return true;
    case 340: Pattern(6, PatternScale()); return true;
    case 342: Pattern(3, PatternScale()); return true;
    case 348: Pattern(4, PatternScale()); return true;
    default: return false;
    }
}

bool FeaturePainter::Shading()
{
    // Pen and fill alphas by variant 0 (also 3), 1 and 2.
    static constexpr int kFirst[3][2] = {{9, 28}, {11, 34}, {13, 40}};
    static constexpr int kSecond[3][2] = {{8, 26}, {11, 34}, {15, 45}};
    // Variant 3 shares row 0. Negative variants and variants above 3 fall outside rows 0 to 2 and
    // draw nothing.
    const int row = variant == 3 ? 0 : variant;
    switch (f.m_nCode) {
    case 2023: ShadowEllipse(); return true;
    case 2024:
    case 2028:
    case 5335:
    case 5337:
        if (row >= 0 && row <= 2)
            SoftEdgedArea(80, 40, kFirst[row][0], kFirst[row][1]);
        return true;
    case 2025:
    case 2029:
    case 5336:
    case 5338:
        if (row >= 0 && row <= 2)
            SoftEdgedArea(60, 30, kSecond[row][0], kSecond[row][1]);
        return true;
    default: return false;
    }
}

void FeaturePainter::SoftEdgedArea(double wide, double narrow, int penAlpha, int fillAlpha)
{
    // Each pen shades a band of half its width inside the rings: the lines
    // are stroked at full width with the area as the clip.
    tarnwick::ElementPath area;
    f.AddRingsToPath(area);
    p.save();
    p.setClipPath(area.ToPath(), Qt::IntersectClip); // odd-even
    // The narrow stroke lies inside the wide one, so the inner strip is darkened twice. With 80
    // and 40, the clip keeps bands of 40 and 20, and the inner 20 gets both alphas.
    for (double width : {wide, narrow})
        for (const CDigitalMapPart& part : f.m_pParts)
            if (part.GetCount() > 1)
                tarnwick::StrokePolylineInDevice(p, PartPolygon(part), MakePen(Rgb(0x000000, penAlpha), width));
    p.restore();
    // The fill comes after restore, so the clip no longer applies. Its alpha stacks over the whole
    // area, bands included.
    f.FillWithHoles(p, QBrush(Rgb(0x000000, fillAlpha)));
}

void FeaturePainter::ShadowEllipse()
{
    const CDigitalMapPoint* first = First();
    if (!first)
        return;
    // Width and height come from numbers 4003 and 4004 through Saturated.
    const double width = Saturated(f.GetNumber(4003));
    const double height = Saturated(f.GetNumber(4004));
    // The turn, read from number 2004, is in radians. A non-finite value means no turn.
    double turn = f.GetNumber(2004);
    if (!std::isfinite(turn))
        turn = 0;
    const QPointF centre(first->x, first->y);
    // A unit gradient at the origin. The brush transform scales it to the half-axes and then moves
    // it to the centre, so alpha falls from 54 at the centre to 5 at the rim along the ellipse.
    QRadialGradient gradient(QPointF(0, 0), 1);
    gradient.setColorAt(0, Rgb(0x000000, 54));
    gradient.setColorAt(1, Rgb(0x000000, 5));
    QBrush brush(gradient);
    brush.setTransform(QTransform::fromScale(width / 2, height / 2) * QTransform::fromTranslate(centre.x(), centre.y()));
    p.save();
    const QTransform world = p.transform();
    const QPointF device = world.map(centre);
    // Applied after the world transform: the mapped centre is moved to the origin, rotated and
    // moved back. The ellipse therefore turns about its own centre on the device. Example: a turn
    // of π/2 rotates it by -90 degrees.
    p.setTransform(world * QTransform::fromTranslate(-device.x(), -device.y()) *
                   QTransform().rotate(std::fmod(-turn, 2 * kPi) * 180.0 / kPi) *
                   QTransform::fromTranslate(device.x(), device.y()));
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(centre, width / 2, height / 2);
    p.restore();
}

bool FeaturePainter::Name()
{
    struct Style {
        QRgb colour;
        bool italic;
        bool centred;
    };
    // Six styles, each with its codes for the halos 8, 50, 3, 100, 200 and 400.
    static constexpr Style kStyles[] = {{0x000000, false, false}, {0x000000, true, false}, {0x145082, true, false},
                                        {0x642808, false, false}, {0x145082, false, false}, {0xFF0000, false, true}};
    static constexpr int kHalos[] = {8, 50, 3, 100, 200, 400};
    // Row s picks style s, and column h picks halo kHalos[h]. Example: 2081 is row 1, column 3, so
    // it is black italic with halo 100.
    static constexpr int kCodes[6][6] = {{2003, 2040, 2060, 2080, 2110, 2130}, {2005, 2041, 2061, 2081, 2111, 2131},
                                         {2006, 2042, 2062, 2082, 2112, 2132}, {2002, 2044, 2064, 2093, 2114, 2134},
                                         {2010, 2045, 2065, 2085, 2115, 2135}, {2027, 2049, 2068, 2088, 2118, 2138}};
    const int code = f.m_nCode;
    // A linear search of the 36 codes; the first match wins.
    for (int s = 0; s < 6; ++s)
        for (int h = 0; h < 6; ++h)
            if (kCodes[s][h] == code) {
                Text(Rgb(kStyles[s].colour), kStyles[s].italic, kHalos[h], kStyles[s].centred);
                return true;
            }
    switch (code) {
    case 2032: Text(Rgb(0x004000), false, 8); return true;
    case 2066: Text(Qt::black, false, 0); return true;
    case 2150:
    // White text on a black halo.
    case 2152: Text(Qt::white, false, 7, false, true); return true;
    case 2154: Text(Qt::white, true, 7, false, true); return true;
    case 2155: Text(Rgb(0xC8C8FF), true, 7, false, true); return true;
    case 2157: Text(Rgb(0xFF0000), false, 7, true); return true;
    case 3009:
    case 3025:
    case 3026: Text(Rgb(0x402020), false, 0, true); return true;
    case 3016:
    case 3017: Text(Rgb(0x606060), false, 0, true); return true;
    case 3020:
    case 3021: {
        const char* name = f.GetName();
        // Variant 99 draws only names containing "Gully", case-sensitive. Every other variant
        // draws all names of these codes.
        if (variant != 99 || (name && std::strstr(name, "Gully")))
            Text(Rgb(0x606060), true, 0, true);
        return true;
    }
    case 3022:
    case 3023: Text(Rgb(0x145082), true, 0, true); return true;
    default: return false;
    }
}

} // namespace

int CDigitalMapFeature::ScaleWidth(int zoom, int a)
{
    // Zooms 0 and 1 enlarge, zooms 3 and 4 shrink with rounding, and any other zoom, 2 included,
    // keeps the value. Example: a width of 18 is 108 at zoom 0 and Half(4.5) = 5 at zoom 4.
    switch (zoom) {
    case 0: return Saturated(6.0 * a);
    case 1: return Saturated(3.0 * a);
    case 3: return Half(a / 2.0);
    case 4: return Half(a / 4.0);
    default: return a;
    }
}

int CDigitalMapFeature::ScaleLength(int zoom, int a)
{
    // Same as widths, except that zoom 0 multiplies by 5 instead of 6.
    switch (zoom) {
    case 0: return Saturated(5.0 * a);
    case 1: return Saturated(3.0 * a);
    case 3: return Half(a / 2.0);
    case 4: return Half(a / 4.0);
    default: return a;
    }
}

int CDigitalMapFeature::ScaleRadius(int zoom, int a)
{
    // Zoom 4 divides by 5. Example: a radius of 40 is 200 at zoom 0 and 8 at zoom 4.
    switch (zoom) {
    case 0: return Saturated(5.0 * a);
    case 1: return Saturated(3.0 * a);
    case 3: return Half(a / 2.0);
    case 4: return Half(a / 5.0);
    default: return a;
    }
}

double CDigitalMapFeature::ScalePattern(int zoom, double a)
{
    // Kept as a double without rounding: ScalePattern(3, 1) is 0.5.
    switch (zoom) {
    case 0: return 5 * a;
    case 1: return 3 * a;
    case 3: return a / 2;
    case 4: return a / 4;
    default: return a;
    }
}

void CDigitalMapFeature::FillParts(QPainter& painter, const QBrush& brush) const
{
    // A solid brush goes through FillSolid part by part. Any other brush is drawn by the painter.
    // Each part uses the winding rule, so overlaps stay filled.
    if (brush.style() == Qt::SolidPattern) {
        for (const CDigitalMapPart& part : m_pParts)
            if (part.GetCount() > 0) {
                QPainterPath figure;
                figure.addPolygon(PartPolygon(part));
                figure.setFillRule(Qt::WindingFill);
                tarnwick::FillSolid(painter, figure, brush.color());
            }
        return;
    }
    // save/restore keeps the caller's pen and brush, which are changed here.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    for (const CDigitalMapPart& part : m_pParts)
        if (part.GetCount() > 0)
            painter.drawPolygon(PartPolygon(part), Qt::WindingFill);
    painter.restore();
}

void CDigitalMapFeature::FillWithHoles(QPainter& painter, const QBrush& brush) const
{
    // No parts means nothing is drawn.
    if (m_pParts.empty())
        return;
    if (brush.style() == Qt::SolidPattern)
        tarnwick::FillSolid(painter, AreaWithHoles(m_pParts), brush.color());
    else
        painter.fillPath(AreaWithHoles(m_pParts), brush);
}

void CDigitalMapFeature::DrawOutline(QPainter& painter, QPen pen) const
{
    // The pen is taken by value, so forcing round joins leaves the caller's pen untouched.
    pen.setJoinStyle(Qt::RoundJoin);
    tarnwick::DevicePolylines lines(painter, pen);
    for (const CDigitalMapPart& part : m_pParts) {
        const int32_t count = part.GetCount();
        // Parts with fewer than two points cannot form a line and are skipped.
        if (count < 2)
            continue;
        // Per part: Begin with the count, Set every index, then Stroke. Parts are stroked as
        // separate polylines and never joined.
        lines.Begin(count);
        for (int32_t i = 0; i < count; ++i)
            lines.Set(i, part[i].x, part[i].y);
        lines.Stroke();
    }
}

void CDigitalMapFeature::AddLinesToPath(tarnwick::ElementPath& path) const
{
    // Open figures only; AddRingsToPath closes each one.
    for (const CDigitalMapPart& part : m_pParts)
        if (part.GetCount() > 1)
            AddPartToPath(path, part);
}

void CDigitalMapFeature::AddRingsToPath(tarnwick::ElementPath& path) const
{
    for (const CDigitalMapPart& part : m_pParts)
        if (part.GetCount() > 1) {
            AddPartToPath(path, part);
            path.CloseFigure();
        }
}

void CDigitalMapFeature::StrokePath(QPainter& painter, const tarnwick::ElementPath& path, QColor colour,
                                    double width, double gap, double dash)
{
    if (!Drawable(width))
        return;
    QPen pen = MakePen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    // A positive gap turns on dashes in ground units, while a gap of 0 or less draws a solid line.
    // An impossible pattern, such as a dash of 0, draws nothing. Example: width 10, dash 150 and
    // gap 50 give the pattern 15, 5.
    if (gap > 0 && !SetGroundDashes(pen, width, {dash, gap}))
        return;
    tarnwick::StrokeSubpathsInDevice(painter, path, pen);
}

void CDigitalMapFeature::FillPath(QPainter& painter, const tarnwick::ElementPath& path, QColor colour)
{
    tarnwick::FillSolid(painter, path, colour);
}

void CDigitalMapFeature::FillPattern(int index, QPainter& painter, double scale) const
{
    // Needs a first point in part 0 as the anchor. A non-finite scale draws nothing.
    if (GetPartCount() == 0 || m_pParts[0].GetCount() == 0 || !std::isfinite(scale))
        return;
    const QImage tile = tarnwick::PatternTile(index);
    // An index without a tile draws nothing.
    if (tile.isNull())
        return;
    // Anchored at the feature's first point, flipped to stand upright in the north-up world.
    QBrush brush(tile);
    const CDigitalMapPoint& anchor = m_pParts[0][0];
    brush.setTransform(QTransform(scale, 0, 0, -scale, anchor.x, anchor.y));
    const QPainterPath area = AreaWithHoles(m_pParts);
    // When the texture cannot be filled on the image, the area is filled in row bands instead.
    if (!tarnwick::FillTextureOnImage(painter, area, brush))
        tarnwick::FillInRowBands(painter, area, brush);
}

void CDigitalMapFeature::DrawBaselineText(QPainter& painter, const char* text, QColor colour, bool italic,
                                          double haloWidth, bool centred, bool darkHalo) const
{
    // Needs a text and exactly one part with at least two points.
    if (!text || GetPartCount() != 1 || m_pParts[0].GetCount() < 2)
        return;
    const std::vector<std::string> lines = tarnwick::SplitTextLines(text);
    const double n = static_cast<double>(lines.size());
    const CDigitalMapPart& part = m_pParts[0];
    const CDigitalMapPoint& p0 = part[0];
    const CDigitalMapPoint& p1 = part[1];
    const CDigitalMapPoint& last = part[part.GetCount() - 1];
    // One line height per text line along the first-to-last span. Example: 3 lines over 300 units
    // give an em of 100.
    const double em = std::hypot(double(last.x) - p0.x, double(last.y) - p0.y) / n;
    // The length of the first segment, plus 0.5.
    const double baseline = std::hypot(double(p1.x) - p0.x, double(p1.y) - p0.y) + 0.5;
    // Lines of 5 pixels or less are not drawn.
    const QPointF d0 = painter.transform().map(QPointF(p0.x, p0.y));
    const QPointF dl = painter.transform().map(QPointF(last.x, last.y));
    const double squared = (d0.x() - dl.x()) * (d0.x() - dl.x()) + (d0.y() - dl.y()) * (d0.y() - dl.y());
    // Squared device length over n² compared with 25 means each line must be more than 5 pixels.
    // Example: 2 lines spanning 8 pixels give 64 / 4 = 16, which is skipped. The negated test also
    // rejects NaN.
    if (!(squared / (n * n) > 25))
        return;
    tarnwick::TextBlockStyle style;
    style.family = QString::fromLatin1(tarnwick::kVectorLabelFamily);
    style.bold = true;
    style.italic = italic;
    style.colour = colour;
    // Alpha is 255 minus number 4005, clamped to 0..255, with int64 keeping the subtraction from
    // overflowing. Example: 100 gives 155, and a negative number clamps to 255.
    style.colour.setAlpha(static_cast<int>(std::clamp<int64_t>(255 - int64_t(tarnwick::TruncateToInt(GetNumber(4005))), 0, 255)));
    style.haloWidth = haloWidth;
    style.haloColour = darkHalo ? Qt::black : Qt::white;
    style.align = centred ? tarnwick::TextAlign::Centre : tarnwick::TextAlign::Left;
    // The text is turned to the direction of the first segment.
    tarnwick::DrawTextBlock(painter, lines, QPointF(p0.x, p0.y), p0.AngleTo(p1), em, baseline, style);
}

void CDigitalMapFeature::DrawByCode(QPainter& painter, int variant, int zoom) const
{
    // Nothing is kept between calls: a fresh painter object is made each time.
    FeaturePainter(*this, painter, variant, zoom).Draw();
}

void CDigitalMapFeature::ReleasePatternCache()
{
    tarnwick::ReleasePatternTiles();
}
