// Batched drawing: which features of a code join a batch path in a variant
// (with the track, pole, contour and depth filters), and the fill and stroke
// of a finished batch by code and variant.
#include "geodata/vector/DigitalMapFeature.h"
#include "geodata/vector/ElementPath.h"

#include <QPainter>

#include <bitset>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// An inclusive pair of feature codes; first equals last for a single code.
struct CodeRange {
    int first;
    int last;
};

// A set of feature codes given as ranges, looked up in one step: the
// batches ask for every feature they draw.
class CodeSet {
public:
    // Sets one bit for each code of each range, both ends included. Ranges may overlap or come out
    // of order, as the lists below do, since setting a bit twice changes nothing.
    CodeSet(std::initializer_list<CodeRange> ranges)
    {
        for (const CodeRange& r : ranges)
            for (int code = r.first; code <= r.last; ++code)
                m_codes.set(static_cast<size_t>(code));
    }
    // Codes below 0, or at 65536 and above, are never members, so any int can be asked.
    bool Contains(int code) const { return code >= 0 && code < kCodes && m_codes.test(static_cast<size_t>(code)); }

private:
    // One bit for each possible code, so each set takes a fixed 8 KiB whatever its ranges hold.
    static constexpr int kCodes = 65536;
    std::bitset<kCodes> m_codes;
};

// Codes whose batches take the feature's lines in every variant, with no filter. The set is a
// function-local static, so it is built on the first call only and shared by all later calls.
bool IsLineCode(int code)
{
    static const CodeSet codes{{5, 7}, {15, 15}, {18, 19}, {23, 24}, {27, 29}, {35, 35}, {38, 39}, {43, 43}, {54, 54},
                               {107, 107}, {110, 110}, {122, 122}, {141, 141}, {152, 155}, {159, 159}, {169, 169},
                               {173, 173}, {178, 179}, {183, 185}, {187, 188}, {197, 197}, {301, 301}, {319, 320},
                               {327, 327}, {329, 331}, {334, 334}, {337, 337}, {343, 343}, {350, 350},
                               {2008, 2008}, {2011, 2013}, {2016, 2017}, {2019, 2019}, {2026, 2026}, {2030, 2031},
                               {2033, 2033}, {2043, 2043}, {2048, 2048}, {2052, 2052}, {2063, 2063}, {2067, 2067},
                               {2071, 2071}, {2083, 2083}, {2087, 2087}, {2091, 2091}, {2113, 2113}, {2117, 2117},
                               {2121, 2121}, {2133, 2133}, {2137, 2137}, {2141, 2141}, {2156, 2156}, {2158, 2160},
                               {2182, 2183}, {2203, 2210},
                               {3019, 3019}, {3024, 3024}, {3027, 3027}, {4017, 4017}, {4020, 4020}, {4033, 4035},
                               {4037, 4038}, {5004, 5004}, {5304, 5304},
                               {5007, 5008}, {5015, 5019}, {5021, 5023}, {5027, 5027}, {5029, 5029}, {5104, 5104},
                               {5107, 5107}, {5115, 5119}, {5121, 5123}, {5127, 5127}, {5129, 5129}, {5204, 5204},
                               {5207, 5207}, {5214, 5219}, {5221, 5223}, {5227, 5228}, {5307, 5308}, {5315, 5319},
                               {5321, 5323}, {5327, 5328}, {5407, 5407}};
    return codes.Contains(code);
}

// Codes whose batches take the feature's rings in every variant, with no filter.
bool IsRingCode(int code)
{
    static const CodeSet codes{{303, 303}, {309, 309}, {311, 311}, {314, 317}, {326, 326}, {332, 333}, {335, 335},
                               {344, 344}, {347, 347}, {349, 349}, {2004, 2004}, {2022, 2022}, {2046, 2046},
                               {2074, 2074}, {2086, 2086}, {2116, 2116}, {2136, 2136}, {5006, 5006}, {5106, 5106},
                               {5206, 5206}, {5306, 5306}};
    return codes.Contains(code);
}

// Areas batched only when they have no holes.
bool IsSimpleAreaCode(int code)
{
    // Only these codes get the one-part test in Add and JoinsBatches; every other code joins
    // whatever its part count.
    static const CodeSet codes{{3001, 3002}, {3004, 3007}, {3011, 3015}, {3018, 3018}, {4018, 4019}, {4021, 4024},
                               {4027, 4032}};
    return codes.Contains(code);
}

// Filter for code 8 by its access text. Variants 0 and 6 take foot traffic only, 1 to 5 everything
// else, 7 vehicle only, and 8 every feature. Any other variant takes none.
bool AccessMatches(const CDigitalMapFeature& f, int variant)
{
    const char* access = f.GetText(1008, 10038);
    const bool foot = CDigitalMapFeature::TextIs(access, "foot traffic");
    const bool vehicle = CDigitalMapFeature::TextIs(access, "vehicle");
    switch (variant) {
    case 0:
    case 6: return foot;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return !foot;
    case 7: return vehicle;
    case 8: return true;
    default: return false;
    }
}

// Filter for code 96: odd variants take features whose text reads "pole", and even variants take
// the rest. For example, variant 3 takes poles and variant 4 takes every other feature.
bool PoleMatches(const CDigitalMapFeature& f, int variant)
{
    const bool pole = CDigitalMapFeature::TextIs(f.GetText(1067, 10019), "pole");
    return (variant % 2 != 0) == pole;
}

// Variants 3 to 10 of contours and depth contours alike: pairs of a finer
// and a coarser interval.
bool IntervalMatches(int h, int variant)
{
    // Variants 7 and 8 split all heights between them, and so do 9 and 10. Variants 3 and 5 also
    // ask for a multiple of 100 or 200, so h = 150 falls in neither 3 nor 4.
    switch (variant) {
    case 3: return h % 100 == 0 && h % 300 != 0;
    case 4: return h % 300 == 0;
    case 5: return h % 200 == 0 && h % 600 != 0;
    case 6: return h % 600 == 0;
    case 7: return h % 900 != 0;
    case 8: return h % 900 == 0;
    case 9: return h % 1000 != 0;
    case 10: return h % 1000 == 0;
    default: return false;
    }
}

// Filter for codes 26 and 5330 on m_nHeight and the supplementary text. Variants 0 and 11 take
// ordinary heights off the 100 grid, 1 and 12 ordinary heights on it, and 2 and 13 supplementary
// ones. Variants 14 and 15 split on the grid and ignore the text, as 3 to 10 do. For example,
// ordinary h = 250 joins variant 0 and h = 300 joins variant 1.
bool ContourMatches(const CDigitalMapFeature& f, int variant)
{
    const int h = f.m_nHeight;
    const bool supplementary = CDigitalMapFeature::TextIs(f.GetText(1023, 10009), "supplementary");
    switch (variant) {
    case 14: return h % 100 == 0;
    case 15: return h % 100 != 0;
    case 13:
    case 2: return supplementary;
    case 12:
    case 1: return !supplementary && h % 100 == 0;
    case 11:
    case 0: return !supplementary && h % 100 != 0;
    // Variants 3 to 10 go to the interval pairs; any variant outside 0 to 15 gets false there.
    default: return IntervalMatches(h, variant);
    }
}

// Filter for codes 2009 and 5331, on height only.
bool DepthContourMatches(const CDigitalMapFeature& f, int variant)
{
    const int h = f.m_nHeight;
    switch (variant) {
    case 0: return h % 100 != 0;
    case 1: return h % 100 == 0;
    // Variant 5 is decided here, not by IntervalMatches: it takes every height off the 600 grid,
    // so h = 100 joins here even though 100 is no multiple of 200.
    case 5: return h % 600 != 0;
    // Variant 2 takes no depth contour.
    case 2: return false;
    default: return IntervalMatches(h, variant);
    }
}

// Adds one feature's geometry to a batch path by its code, with the variant choosing the filters
// and the zoom the symbol sizes. It holds references to the feature and the path, so it must not
// outlive either; AddToPathIfMatches makes one for each call.
class BatchGeometry {
public:
    BatchGeometry(const CDigitalMapFeature& feature, tarnwick::ElementPath& path, int variant, int zoom)
        : f(feature), path(path), variant(variant), zoom(zoom)
    {
    }
    bool Add();

private:
    // Scales symbol radius a for the zoom through ScaleRadius; the plain numbers in Circles skip
    // this scaling.
    int R(int a) const { return CDigitalMapFeature::ScaleRadius(zoom, a); }
    // First point of the first part, the anchor of every point symbol; null when there are no
    // parts or the first part is empty.
    const CDigitalMapPoint* First() const
    {
        return f.GetPartCount() > 0 && f.m_pParts[0].GetCount() > 0 ? &f.m_pParts[0][0] : nullptr;
    }
    // Adds nothing when there is no anchor.
    void Circle(double r)
    {
        if (const CDigitalMapPoint* c = First())
            path.AddEllipse(QPointF(c->x, c->y), r, r);
    }
    // Each call starts a new subpath, so the arms of Plus and Cross are separate strokes that
    // never join.
    void Segment(double x1, double y1, double x2, double y2)
    {
        path.MoveTo(QPointF(x1, y1));
        path.LineTo(QPointF(x2, y2));
    }
    // Horizontal and vertical arms of half-length r through the anchor.
    void Plus(double r)
    {
        if (const CDigitalMapPoint* c = First()) {
            Segment(c->x - r, c->y, c->x + r, c->y);
            Segment(c->x, c->y - r, c->x, c->y + r);
        }
    }
    // The two diagonals of the square of half-side r about the anchor.
    void Cross(double r)
    {
        if (const CDigitalMapPoint* c = First()) {
            Segment(c->x - r, c->y + r, c->x + r, c->y - r);
            Segment(c->x + r, c->y + r, c->x - r, c->y - r);
        }
    }
    void Lines() { f.AddLinesToPath(path); }
    bool Circles();

    const CDigitalMapFeature& f;
    tarnwick::ElementPath& path;
    const int variant;
    const int zoom;
};

// Draws the point symbol of the code and returns true, or returns false for codes with no symbol
// so Add can try its filters. A listed code returns true even when the feature has no anchor and
// nothing is drawn.
bool BatchGeometry::Circles()
{
    switch (f.m_nCode) {
    case 12: case 32: case 62: case 198: Circle(R(15)); return true;
    case 40: case 105: case 199: Circle(R(20)); return true;
    case 46: Circle(R(18)); return true;
    case 63: case 140: Circle(R(10)); return true;
    case 186: case 2021: case 5025: case 5125: case 5225: Circle(R(16)); return true;
    case 2020: case 5026: case 5126: case 5226: Circle(R(14)); return true;
    // In variant 0 the radius scales with zoom; the other variants use a fixed 48.
    case 2007: case 5024: case 5124: case 5224: Circle(variant == 0 ? R(18) : 48); return true;
    // Radius by variant: 1 gives 7, 3 gives 12, 4 gives 3, and 2 or any other variant gives a zero
    // radius.
    case 55: Circle(variant == 0 ? R(15) : variant == 1 ? 7 : variant == 3 ? 12 : variant == 4 ? 3 : 0); return true;
    case 99: Circle(variant == 0 ? R(24) : variant == 1 ? 60 : variant == 2 ? 10 : 0); return true;
    case 172: Circle(variant == 0 ? R(13) : variant == 1 ? 5 : 0); return true;
    case 2073: Circle(6); return true;
    case 2047: case 4036: case 5329: Circle(40); return true;
    case 2092: case 4039: Circle(80); return true;
    case 2122: Circle(160); return true;
    case 2142: Circle(320); return true;
    case 22: case 53: Plus(variant == 0 ? R(20) : 10); return true;
    case 45: Cross(R(25)); return true;
    case 48: {
        const int r = R(25);
        Cross(r);
        // The circle runs through the tips of the cross, since a diagonal arm ends r times the
        // square root of 2 from the anchor; r = 10 gives 14.142 + 0.5, truncated to 14.
        Circle(tarnwick::TruncateToInt(r * 1.4142 + 0.5));
        return true;
    }
    default: return false;
    }
}

// Returns false only for a simple-area code whose feature does not have exactly one part, and then
// adds nothing. Every other case returns true, also when a filter rejects the feature or the code
// is unknown and nothing is added.
bool BatchGeometry::Add()
{
    const int code = f.m_nCode;
    // This test comes first, so these codes never fall through to the line or ring branches below.
    if (IsSimpleAreaCode(code)) {
        if (f.GetPartCount() != 1)
            return false;
        f.AddRingsToPath(path);
        return true;
    }
    // The branches are tried in this order and the first that claims the code decides. Codes 8,
    // 96, 26, 5330, 2009 and 5331 are reached only after the line, ring and symbol tests decline.
    if (IsLineCode(code))
        Lines();
    else if (IsRingCode(code))
        f.AddRingsToPath(path);
    else if (Circles())
        return true;
    else if (code == 8) {
        if (AccessMatches(f, variant))
            Lines();
    } else if (code == 96) {
        if (PoleMatches(f, variant))
            Lines();
    } else if (code == 26 || code == 5330) {
        if (ContourMatches(f, variant))
            Lines();
    } else if (code == 2009 || code == 5331) {
        if (DepthContourMatches(f, variant))
            Lines();
    }
    return true;
}

// The style of a batch: an optional fill, then an optional stroke.
struct BatchStyle {
    std::optional<QColor> fill;
    std::optional<QColor> stroke;
    // Width, dash and gap are set only together with stroke and stay zero otherwise; a style with
    // neither fill nor stroke draws nothing.
    double width = 0;
    double dash = 0;
    double gap = 0;
};

// Values by variant; nullopt where neither the variant nor "others" has one.
using ByVariant = std::initializer_list<std::pair<int, double>>;
// Returns the value of the first pair whose variant matches, else others. Pick(2, {{0, W(18)}}, 9)
// gives 9, and Pick(7, {{0, 5}, {1, 30}}) gives nullopt. Every value in the list is computed
// before the search.
std::optional<double> Pick(int variant, ByVariant values, std::optional<double> others = std::nullopt)
{
    for (const auto& [v, value] : values)
        if (v == variant)
            return value;
    return others;
}

// Builds the style of a batch from its code for one variant and zoom; For is the entry point.
class BatchStyler {
public:
    BatchStyler(int variant, int zoom) : v(variant), zoom(zoom) {}
    BatchStyle For(int code) const;

private:
    // Scales a width (W) or a dash length (L) for the zoom; the fixed numbers used for most
    // variants other than 0 are taken as they stand.
    double W(int a) const { return CDigitalMapFeature::ScaleWidth(zoom, a); }
    double L(int a) const { return CDigitalMapFeature::ScaleLength(zoom, a); }
    static QColor C(QRgb rgb) { return QColor(rgb); }
    static BatchStyle Fill(QRgb fill)
    {
        BatchStyle s;
        s.fill = C(fill);
        return s;
    }
    // A missing width leaves the whole stroke unset, colour and dashes included, so a variant with
    // no width in its Pick list draws no stroke.
    static BatchStyle Stroke(QRgb colour, std::optional<double> width, double dash = 0, double gap = 0)
    {
        BatchStyle s;
        if (width) {
            s.stroke = C(colour);
            s.width = *width;
            s.dash = dash;
            s.gap = gap;
        }
        return s;
    }
    // The fill is set even when the stroke is dropped, so code 314 in variant 6 gets its fill and
    // no outline.
    static BatchStyle FillStroke(QRgb fill, QRgb colour, std::optional<double> width, double dash = 0, double gap = 0)
    {
        BatchStyle s = Stroke(colour, width, dash, gap);
        s.fill = C(fill);
        return s;
    }
    // Variants 0 to 6 get widths; any other variant gives an empty style.
    BatchStyle Blues10() const
    {
        return Stroke(0x4080FF, Pick(v, {{0, W(10)}, {1, 30}, {2, 80}, {3, 120}, {4, 200}, {5, 5}, {6, 2}}));
    }
    BatchStyle Contour() const;
    BatchStyle DashedBlack173() const;

    const int v;
    const int zoom;
};

// Variants 0 to 2 and 11 to 15 have their own colour, width and dashes, 3 to 10 take a width from
// the list below, and any other variant gets no stroke.
BatchStyle BatchStyler::Contour() const
{
    switch (v) {
    case 0: return Stroke(0xC8963C, W(8));
    case 1: return Stroke(0xBE8C32, W(14));
    case 2: return Stroke(0xC8963C, W(8), L(120), L(60));
    case 11: return Stroke(0xBE8C32, 5);
    case 12: return Stroke(0xBE8C32, 8);
    case 13: return Stroke(0xBE8C32, 5, 40, 20);
    case 14: return Stroke(0xC8FFC8, 8);
    case 15: return Stroke(0xC8FFC8, 8, 40, 20);
    default:
        return Stroke(0xBE8C32, Pick(v, {{3, 20}, {4, 30}, {5, 50}, {6, 80}, {7, 120}, {8, 200}, {9, 200}, {10, 300}}));
    }
}

// Variants 0 to 6 give dashed strokes whose dash equals their gap; any other variant draws
// nothing.
BatchStyle BatchStyler::DashedBlack173() const
{
    switch (v) {
    case 0: return Stroke(0x000000, W(8), L(40), L(40));
    case 1: return Stroke(0x000000, 32, 120, 120);
    case 2: return Stroke(0x000000, 64, 240, 240);
    case 3: return Stroke(0x000000, 130, 480, 480);
    case 4: return Stroke(0x000000, 250, 900, 900);
    case 5: return Stroke(0x000000, 3, 10, 10);
    case 6: return Stroke(0xC8FFC8, 5, 16, 16);
    default: return {};
    }
}

// Codes not listed give an empty style, so their batches draw nothing.
BatchStyle BatchStyler::For(int code) const
{
    switch (code) {
    // Variant 0 scales with zoom; every other variant gets the fixed width 9.
    case 5: case 155: case 185: return Stroke(0x606060, Pick(v, {{0, W(18)}}, 9));
    case 6: return Stroke(0x000000, W(12), L(100), L(30));
    case 7: return Stroke(0x606060, Pick(v, {{0, W(16)}}, 8));
    case 8:
        return Stroke(0x404040, Pick(v, {{0, W(20)}, {1, W(40)}, {2, 120}, {3, 250}, {4, 500}, {5, 1000}, {6, 4},
                                         {7, 65}, {8, 20}}));
    case 12: return Stroke(0x000000, W(8));
    case 15: case 122: case 2038: case 2182: case 2183: case 5022: case 5122: case 5222: case 5322: return Blues10();
    case 18: case 19: return Stroke(0x000000, W(15));
    case 22: case 53: return Stroke(0x000000, Pick(v, {{0, W(10)}}, 5));
    // The three codes share widths and differ only in the colour of variants 0 and 1; variant 2
    // and above use the third colour with width 6 for all three.
    case 23: case 27: case 154: {
        const QRgb dark = code == 154 ? 0x000000 : 0x606060;
        if (v == 0)
            return Stroke(dark, W(8));
        if (v == 1)
            return Stroke(dark, 4);
        return Stroke(0xC8FFC8, 6);
    }
    case 24: case 2206: case 2207: case 2208: case 2209: case 2210:
        return Stroke(0x4080FF, Pick(v, {{0, W(8)}, {1, 30}, {2, 60}, {3, 80}, {4, 120}, {5, 5}, {6, 2}}));
    case 26: case 5330: return Contour();
    case 28: return Stroke(0x606060, W(30));
    case 29: case 179: return Blues10();
    case 32: case 46: case 62: case 63: case 105: case 140: case 186: case 198: case 199: case 2020: case 2021:
    case 5025: case 5026: case 5125: case 5126: case 5225: case 5226: case 5325:
        return Fill(0x000000);
    case 35: return v == 0 ? Stroke(0x606060, W(50), L(10), L(20)) : Stroke(0x606060, 20, 5, 10);
    case 38: return Stroke(0x404040, Pick(v, {{0, W(8)}, {1, 4}}));
    case 39: return Stroke(0x000000, W(8), L(40), L(60));
    case 40: case 2022: case 5018: case 5118: case 5218: case 5318: return Fill(0xFF0000);
    case 43: return Stroke(0x404040, W(20));
    case 45: case 48: return Stroke(0xFF0000, W(12));
    case 54: return Stroke(0x000000, W(10));
    case 55: case 2047: case 2092: case 2122: case 2142: case 4036: case 4039: case 5329:
        // Only variant 3 takes the other fill colour; for code 55 that is the variant whose circle
        // has radius 12.
        return Fill(v == 3 ? 0xFFFFFF : 0x000000);
    case 64: return Stroke(0x000000, W(15));
    case 96:
        return Stroke(0x606060, Pick(v, {{0, W(15)}, {1, W(12)}, {2, 50}, {3, 40}, {4, 100}, {5, 80}, {6, 8}, {7, 6}}));
    case 99: return FillStroke(0xFFFFFF, 0x000000, Pick(v, {{0, W(6)}, {1, 18}, {2, 4}}));
    case 110: return Stroke(0x206090, W(25));
    case 141: return Stroke(0x80C018, Pick(v, {{0, W(25)}, {1, 12}}));
    case 152: case 153: return Stroke(0x000000, W(10));
    case 159: return Stroke(0x000000, W(16));
    case 169: return Stroke(0x505050, Pick(v, {{0, W(8)}, {1, 24}, {2, 2}}));
    case 172: return Fill(0x80C018);
    case 173: return DashedBlack173();
    case 178: return Stroke(0x000000, W(20));
    case 183: return Stroke(0x206090, W(30));
    case 184: return Stroke(0x206090, W(20));
    case 187: return Stroke(0x606060, Pick(v, {{0, W(20)}}, 10));
    case 188: return Stroke(0x606060, Pick(v, {{0, W(8)}}, 4));
    case 197: return Stroke(0x606060, W(8), L(30), L(20));
    case 301: return Stroke(0xFF0080, W(10));
    case 303: case 305: case 315: case 316: case 326: case 335: return Fill(0xE0F0FF);
    case 309: return FillStroke(0xDCF0FA, 0x1E6496, W(8), L(30), L(20));
    case 311: return Fill(0xF0F8E0);
    // Variant 5 ends the list, so variant 6 and above fill without an outline.
    case 314: return FillStroke(0xFFFFFF, 0x4080FF, Pick(v, {{0, W(8)}, {1, 30}, {2, 30}, {3, 60}, {4, 120}, {5, 4}}));
    case 317:
        switch (v) {
        case 0: return FillStroke(0xC8B7BE, 0x000000, W(8), L(40), L(25));
        case 1: return FillStroke(0xC8B7BE, 0x000000, 40, 200, 125);
        case 2: return FillStroke(0xC8B7BE, 0x000000, 4, 20, 13);
        // Variants from 3 on fill without an outline.
        default: return Fill(0xC8B7BE);
        }
    case 319: return Stroke(0x606060, W(8), L(30), L(20));
    case 320: return Stroke(0x000000, W(8), L(40), L(40));
    case 327: return Stroke(0xBEADB4, W(6));
    case 329: return Stroke(0x505050, Pick(v, {{0, W(8)}}, 4));
    case 330: return FillStroke(0xE0F0F8, 0x206090, W(10));
    case 331: case 343: return Stroke(0x0000FF, W(10), L(50), L(25));
    case 332: return Fill(0xAAAA9B);
    case 333: return FillStroke(0xE0F0F8, 0x404040, Pick(v, {{0, W(10)}, {1, 5}, {2, 50}, {3, 100}}));
    case 334: return Stroke(0xFF0000, W(10), L(50), L(25));
    case 337: return Stroke(0x000000, W(10), L(40), L(30));
    case 344: return FillStroke(0xF0F0E0, 0x404040, W(6), L(50), L(40));
    case 347:
        return v == 0 ? FillStroke(0xF0F8E0, 0x404040, W(6), L(50), L(40)) : FillStroke(0xF0F8E0, 0x404040, 4, 20, 16);
    case 349: case 2004: case 2007: case 2046: case 2073: case 2074: case 2086: case 2116: case 2136: case 5006:
    case 5024: case 5106: case 5124: case 5206: case 5224: case 5306: case 5324:
        return Fill(0x606060);
    case 2008: case 5023: case 5123: case 5223: return Stroke(0x606060, W(8));
    case 2009: case 5331:
        // The list is searched by variant, so listing 2 before 1 changes nothing.
        return Stroke(0x32B4F0, Pick(v, {{0, W(8)}, {2, W(8)}, {1, W(14)}, {3, 20}, {4, 30}, {5, 50}, {6, 80},
                                         {7, 120}, {8, 200}, {9, 200}, {10, 300}}));
    case 2011: case 4033: case 4034: case 4037: case 4038: case 5004: case 5104: case 5204: case 5304:
        return Stroke(0x000000, W(8));
    case 2012: case 5017: case 5117: case 5217: case 5317: return Stroke(0x206090, W(10));
    case 2013: return Stroke(0x404040, W(20));
    case 2016: case 5021: case 5121: case 5221: return Stroke(0x6EB4C8, W(5));
    case 2017: return Stroke(0x404040, W(5));
    case 2019: case 5015: case 5115: case 5215: case 5315: return Stroke(0x000000, W(14));
    case 2026: case 5007: case 5107: case 5207: case 5307: case 5407: return FillStroke(0xFFFFFF, 0xFF0000, W(14));
    case 2030: case 5029: case 5129: case 5228: case 5328: return Stroke(0xC8963C, Pick(v, {{0, W(8)}, {1, 5}}));
    case 2031: case 5027: case 5127: case 5227: case 5327: return Stroke(0x32B4F0, W(8));
    case 2033: case 5016: case 5116: case 5216: case 5316: return Stroke(0xC80000, W(14));
    case 2043: return Stroke(0x000000, 32);
    case 2048: return FillStroke(0xFFFFFF, 0xFF0000, 40);
    case 2052: return Stroke(0x404040, 70);
    case 2063: return Stroke(0x000000, 5);
    case 2067: return FillStroke(0xFFFFFF, 0xFF0000, 7);
    case 2071: return Stroke(0x404040, 10);
    case 2079: return Stroke(0x606060, 4);
    case 2083: return Stroke(0x000000, 64);
    case 2087: return FillStroke(0xFFFFFF, 0xFF0000, 60);
    case 2091: case 2121: case 2141: return Stroke(0x404040, 140);
    case 2113: return Stroke(0x000000, 128);
    case 2117: return FillStroke(0xFFFFFF, 0xFF0000, 100);
    case 2133: return Stroke(0x000000, 256);
    case 2137: return FillStroke(0xFFFFFF, 0xFF0000, 200);
    case 2156: return FillStroke(0xFFFFFF, 0xFF0000, 5);
    case 2158: return Stroke(0x80FF80, 8);
    case 2159: return Stroke(0xC8C8FF, 5);
    case 2160: return Stroke(0xC8FFC8, 5);
    case 2204:
        switch (v) {
        case 0: return Stroke(0x80C018, W(10), L(50), L(50));
        case 1: return Stroke(0x80C018, 50, 250, 250);
        case 2: return Stroke(0x80C018, 100, 500, 500);
        case 5: return Stroke(0x80C018, 5, 25, 25);
        // Variants 3 and 4, like any beyond 5, draw nothing for code 2204.
        default: return {};
        }
    case 2205:
        switch (v) {
        case 0: return Stroke(0x4080FF, W(8), L(50), L(50));
        case 1: return Stroke(0x4080FF, 30, 100, 100);
        case 5: return Stroke(0x4080FF, 5, 25, 25);
        default: return {};
        }
    case 3001: case 4018: return Fill(0xFFFF00);
    case 3002: case 3011: case 4019: case 4027: return FillStroke(0xC8E8AA, 0x80C018, 1);
    case 3004: return FillStroke(0xE6D2C8, 0xBEADB4, 1);
    case 3005: case 3006: return FillStroke(0xE6E6E6, 0x000000, 1);
    case 3007: case 4024: return Fill(0x6464FF);
    case 3012: case 4028: return FillStroke(0x00FF00, 0x008000, 1);
    case 3013: case 4029: return FillStroke(0xFF0000, 0x000000, 1);
    case 3014: case 4030: return Fill(0xC8C8FF);
    case 3015: case 4031: return FillStroke(0xFFC8C8, 0x000000, 1);
    case 3018: case 4032: return Fill(0x404040);
    case 3019: return Stroke(0x000000, 6);
    case 3024: return Stroke(0x000000, 1);
    case 3027: case 4035: return Stroke(0x3080C4, Pick(v, {{0, 5}}, 2));
    case 4022: case 4023: return FillStroke(0xE6E6E6, 0x000000, W(5));
    default: return {};
    }
}

} // namespace

// Mirrors the false case of BatchGeometry::Add: codes outside the simple-area set always join, and
// simple areas join only with exactly one part.
bool CDigitalMapFeature::JoinsBatches() const
{
    return !IsSimpleAreaCode(m_nCode) || GetPartCount() == 1;
}

// True does not mean anything was added, since a filter may have rejected the feature.
bool CDigitalMapFeature::AddToPathIfMatches(tarnwick::ElementPath& path, int variant, int zoom) const
{
    return BatchGeometry(*this, path, variant, zoom).Add();
}

// Paints a finished batch path with the style of its code, variant and zoom; an empty style paints
// nothing.
void CDigitalMapFeature::StylePathByCode(QPainter& painter, const tarnwick::ElementPath& path, int code, int variant,
                                         int zoom)
{
    const BatchStyle style = BatchStyler(variant, zoom).For(code);
    // The fill is painted before the stroke, so the outline lies on top of it.
    if (style.fill)
        FillPath(painter, path, *style.fill);
    if (style.stroke)
        StrokePath(painter, path, *style.stroke, style.width, style.gap, style.dash);
}
