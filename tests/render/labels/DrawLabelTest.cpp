// Drawing one label: lines, alignment, halo, transparency, tiny text,
// rotation, bottom-up targets and the macrons of Māori place names.
#include "render/DrawLabel.h"

#include "foundation/DIBSection.h"
#include "geodata/vector/TextBlock.h"
#include "render/MapLabel.h"
#include "render/InkMeasures.h"
#include "render/TextMeasurer.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace draw_label_test {

using namespace render_test;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;
// Ground (east, north) of the image's top-left corner, and pixels per metre.
constexpr double kLeft = 900;
constexpr double kTop = 2100;
constexpr double kScale = 0.5;

QTransform GroundToImage()
{
    return QTransform::fromTranslate(-kLeft, -kTop) * QTransform::fromScale(kScale, -kScale);
}

// A label whose box starts at ground (1000, 2000), image pixel (50, 50), and
// runs length metres at the angle; turned ones start at pixel (450, 400).
CMapLabel Label(const char* text, int length, int height, double angle = 0, int align = 0, int alpha = 255,
                int32_t colour = 0)
{
    const int east = angle == 0 ? 1000 : 1800;
    const int north = angle == 0 ? 2000 : 1300;
    CRotatedRect rect(east, north, std::sin(angle), std::cos(angle), length, height);
    CMapLabel label(text, "DejaVu Sans", rect, colour, alpha, false, false, 0);
    label.SetAlign(align);
    return label;
}

QImage Draw(const CMapLabel& label, int halo = 0, bool tiny = false, QRgb background = kWhite)
{
    QImage image(900, 800, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setWorldTransform(GroundToImage());
    DrawLabel(painter, label, halo, false, tiny);
    return image;
}

// The label's box in image pixels, grown by the margin (ground metres) on every side.
QPolygonF DeviceBox(const CMapLabel& label, double margin)
{
    CRotatedRect grown = label.GetRect();
    grown.Inflate(margin);
    QPolygonF polygon;
    for (int i = 0; i < 4; ++i)
        polygon << GroundToImage().map(QPointF(grown.GetX(i), grown.GetY(i)));
    return polygon;
}

} // namespace

TEST(DrawLabel, InkStaysInsideTheBoxGrownByTheHaloAndTwoPixels)
{
    struct Case {
        const char* text;
        int length;
        double angle;
        int align;
        int halo;
    };
    // Names without descenders: those reach below the em box as in any font.
    const Case cases[] = {
        {"Whakatane", 800, 0, 0, 0},        {"TE AROHA", 800, 0, 1, 10},   {"Rimutaka Hill", 900, 0, 2, 10},
        {"Mt Taranaki", 800, 0.5236, 0, 10}, {"Ohau Lake", 700, -1.2, 1, 0}, {"Orewa", 700, 3.1, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CMapLabel label = Label(c.text, c.length, 100, c.angle, c.align);
        const QImage image = Draw(label, c.halo, false, 0xFF808080);
        EXPECT_GT(InkCount(image, 0xFF808080), 100);
        EXPECT_EQ(InkOutside(image, 0xFF808080, DeviceBox(label, c.halo + 2 / kScale)), 0);
    }
}

TEST(DrawLabel, AnEmptyTextOrInvisibleLabelDrawsNothing)
{
    EXPECT_EQ(InkCount(Draw(Label("", 400, 100)), kWhite), 0);
    EXPECT_EQ(InkCount(Draw(Label("Orewa", 400, 100, 0, 0, 0)), kWhite), 0);
    EXPECT_EQ(InkCount(Draw(Label("Orewa", 400, 0)), kWhite), 0);
}

TEST(DrawLabel, ASecondLineIsOneEmBelowTheFirst)
{
    // Em 100 m: 50 pixels.
    const QImage two = Draw(Label("HH\tHH", 400, 200, 0, 1));
    const QImage one = Draw(Label("HH", 400, 100, 0, 1));
    const QRect first = InkBounds(one, kWhite);
    const QRect both = InkBounds(two, kWhite);
    EXPECT_EQ(both.top(), first.top());
    EXPECT_EQ(both.left(), first.left());
    EXPECT_NEAR(both.bottom() - first.bottom(), 50, 1);
    // Between the lines the rows are clear.
    EXPECT_EQ(InkCount(two, kWhite, QRect(0, first.bottom() + 2, 500, 50 - first.height() - 4)), 0);
}

TEST(DrawLabel, LinesOfFivePixelsOrLessAreDrawnOnlyWhenPrinting)
{
    struct Case {
        int height; // metres; 0.5 pixels each
        bool tiny;
        bool drawn;
    };
    const Case cases[] = {{10, false, false}, {10, true, true}, {12, false, true}, {20, false, false},
                          {24, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // Two lines for the last two: the size counts per line.
        const char* text = c.height >= 20 ? "HHHH\tHHHH" : "HHHH";
        EXPECT_EQ(InkCount(Draw(Label(text, 400, c.height), 0, c.tiny), kWhite) > 0, c.drawn);
    }
}

TEST(DrawLabel, ABaselineTurnedByAHundredthOfARadianIsDrawnLevel)
{
    // Boxes of one height and line width whose second corner rises 0, 4 and 12 m over 400 m.
    auto labelRising = [](int rise) {
        const int corners[8] = {1000, 2000, 1400, 2000 + rise, 1400, 1900 + rise, 1000, 1900};
        CRotatedRect rect;
        rect.SetFromCorners(corners);
        CMapLabel label("Kaikoura", "DejaVu Sans", rect, 0, 255, false, false, 0);
        label.SetAlign(1);
        return label;
    };
    const QImage level = Draw(labelRising(0));
    EXPECT_EQ(Draw(labelRising(4)), level);  // 0.01 radians
    EXPECT_NE(Draw(labelRising(12)), level); // 0.03 radians
}

TEST(DrawLabel, AlignmentPlacesEachLineInTheBox)
{
    // The box is 800 m (400 pixels) long from x 50.
    const QRect centred = InkBounds(Draw(Label("Orewa", 800, 100, 0, 0)), kWhite);
    const QRect left = InkBounds(Draw(Label("Orewa", 800, 100, 0, 1)), kWhite);
    const QRect right = InkBounds(Draw(Label("Orewa", 800, 100, 0, 2)), kWhite);
    EXPECT_NEAR(left.left(), 50, 4);
    EXPECT_NEAR(right.right(), 449, 4);
    EXPECT_NEAR(centred.left() - 50, 449 - centred.right(), 3);
    EXPECT_EQ(left.width(), right.width());
}

TEST(DrawLabel, TheHaloIsWhiteAroundTheLettersAndTheTextTakesItsAlpha)
{
    constexpr QRgb kGrey = 0xFF808080;
    const QImage plain = Draw(Label("Orewa", 700, 100), 0, false, kGrey);
    const QImage haloed = Draw(Label("Orewa", 700, 100), 10, false, kGrey);
    int whiteInPlain = 0;
    int whiteInHaloed = 0;
    ForEachInk(plain, kGrey, [&](int x, int y) { whiteInPlain += plain.pixel(x, y) == kWhite ? 1 : 0; });
    ForEachInk(haloed, kGrey, [&](int x, int y) { whiteInHaloed += haloed.pixel(x, y) == kWhite ? 1 : 0; });
    EXPECT_EQ(whiteInPlain, 0);
    EXPECT_GT(whiteInHaloed, 300);
    // A pen 10 m (5 pixels) wide along the outlines: 2.5 pixels past the letters.
    const QRect letters = InkBounds(plain, kGrey);
    const QRect grown = InkBounds(haloed, kGrey);
    EXPECT_NEAR(letters.left() - grown.left(), 2.5, 1);
    EXPECT_NEAR(grown.bottom() - letters.bottom(), 2.5, 1);

    // Red at half alpha over white gives pink at the letters' cores.
    const QImage half = Draw(Label("HHHH", 400, 100, 0, 1, 128, 0x0000FF));
    int pink = 0;
    ForEachInk(half, kWhite, [&](int x, int y) {
        const QRgb p = half.pixel(x, y);
        pink += qRed(p) == 255 && std::abs(qGreen(p) - 127) <= 2 && std::abs(qBlue(p) - 127) <= 2 ? 1 : 0;
    });
    EXPECT_GT(pink, 200);
}

namespace {

// The label drawn into a 24-bit image whose first row in memory is the
// bottom line, as the image is then shown (upright). The ground's north grows
// with the memory rows, so the world transform does not flip.
QImage DrawBottomUp(const CMapLabel& label, bool flipped)
{
    DIBSection bitmap;
    bitmap.Create(900, 800, 24);
    QImage rows(bitmap.GetBits(), 900, 800, bitmap.GetRowBytes(), QImage::Format_BGR888);
    rows.fill(Qt::white);
    {
        QPainter painter(&rows);
        const double bottom = kTop - 800 / kScale;
        painter.setWorldTransform(QTransform::fromTranslate(-kLeft, -bottom) * QTransform::fromScale(kScale, kScale));
        DrawLabel(painter, label, 0, flipped, false);
    }
    return bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
}

int DifferingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += IsInk(a.pixel(x, y), b.pixel(x, y), 48) ? 1 : 0;
    return differing;
}

} // namespace

TEST(DrawLabel, FlippedTextReadsUprightInABottomUpImage)
{
    for (double angle : {0.0, 0.5236, -0.8}) {
        SCOPED_TRACE(angle);
        const CMapLabel label = Label("Te Anau", 700, 100, angle, 0);
        const QImage upright = Draw(label);
        const int ink = InkCount(upright, kWhite);
        EXPECT_GT(ink, 500);
        EXPECT_LE(DifferingPixels(DrawBottomUp(label, true), upright), ink / 50);
        // Unflipped, a turned label would turn the wrong way there.
        if (angle != 0) {
            EXPECT_GT(DifferingPixels(DrawBottomUp(label, false), upright), ink);
        }
    }
}

TEST(DrawLabel, TheInkRunsAlongTheBaseline)
{
    for (double degrees : {0.0, 20.0, 35.0, -40.0, 70.0}) {
        SCOPED_TRACE(degrees);
        const CMapLabel label = Label("Whakatane Station Road", 900, 60, degrees * M_PI / 180, 0);
        const QImage image = Draw(label);
        // The box's own direction, its corners being whole metres.
        const double expected = std::atan2(label.GetRect().GetY(1) - label.GetRect().GetY(0),
                                           label.GetRect().GetX(1) - label.GetRect().GetX(0)) *
                                180 / M_PI;
        EXPECT_NEAR(InkDirection(image, kWhite), expected, 2.0);
    }
}

TEST(DrawLabel, MacronsOfMaoriNamesAreInTheVectorLabelFace)
{
    tarnwick::MapVectorFontFamilies();
    const QFont font = tarnwick::ReferenceLabelFont(tarnwick::kVectorLabelFamily, false, false);
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans Condensed");
    const QFontMetricsF metrics(font);
    for (const char* name : {"Whakat\xC4\x81ne", "\xC5\x8Ctaki", "Taup\xC5\x8D"}) {
        const QString text = QString::fromUtf8(name);
        SCOPED_TRACE(text.toStdString());
        for (char32_t ch : text.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(ch)) << static_cast<uint32_t>(ch);
    }
    EXPECT_EQ(QString::fromUtf8("Taup\xC5\x8D").size(), 5);

    // The macron: ink above the last letter of "Taupō" that "Taupo" lacks.
    auto draw = [](const char* text) {
        CRotatedRect rect(1000, 2000, 0, 1, 600, 100);
        CMapLabel label(text, tarnwick::kVectorLabelFamily, rect, 0, false, false, 0);
        label.SetAlign(1);
        return Draw(label);
    };
    const QImage plain = draw("Taupo");
    const QImage macron = draw("Taup\xC5\x8D");
    const double em = 50; // pixels
    const double lastLetter = 50 + metrics.horizontalAdvance("Taup") * em / tarnwick::kReferenceEmPixels;
    const double width = metrics.horizontalAdvance("o") * em / tarnwick::kReferenceEmPixels;
    const double xHeightTop = 50 + (metrics.ascent() - metrics.xHeight()) * em / tarnwick::kReferenceEmPixels;
    const QRect aboveLastLetter(static_cast<int>(lastLetter), 50, static_cast<int>(width),
                                static_cast<int>(xHeightTop) - 52);
    EXPECT_EQ(InkCount(plain, kWhite, aboveLastLetter), 0);
    EXPECT_GT(InkCount(macron, kWhite, aboveLastLetter), 10);
}

} // namespace draw_label_test
