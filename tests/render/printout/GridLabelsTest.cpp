// The grid ticks and labels along a printed page's edges, and the caption
// block at its top, read back as drawn texts and lines.
#include "../RecordingDevice.h"
#include "foundation/Printer.h"
#include "foundation/QuillonOptions.h"
#include "geodata/series/SourceMap.h"
#include "render/BaseQuillonViewPort.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <map>
#include <set>

namespace grid_labels_test {

namespace {

constexpr int kViewLeft = 50;
constexpr int kViewTop = 40;
constexpr int kViewWidth = 1000;
constexpr int kViewHeight = 700;
constexpr int kViewBottom = kViewTop + kViewHeight;

class GridLabels : public ::testing::Test {
protected:
    GridLabels() : viewport(&series, nullptr)
    {
        series.sProjection = "NZTM";
        series.fScale = 50000;
        series.iSegmentPixelWidth = series.iSegmentPixelHeight = 400;
        series.iSegmentGroundWidth = series.iSegmentGroundHeight = 1000;
        series.iGridSpacingX = series.iGridSpacingY = 1000;
        printer.SetFaceName("DejaVu Sans");
        printer.m_bold = true;
        printer.m_colour = 0x0000C0; // red
        viewport.SetOptions(&options);
        viewport.SetPrinter(&printer);
        viewport.SetViewRect(QRect(kViewLeft, kViewTop, kViewWidth, kViewHeight));
        viewport.SetGridLabelHeight(0.02); // 14 pixels
        viewport.SetScales(0.4, 0.4);
        // The page's bottom-left corner on the grid: (5508000, 1700000).
        viewport.SetTopLeft(5509750.0, 1700000.0);
    }

    // Texts by content, with the top-left corner of their cells.
    std::multimap<QString, QPoint> Draw()
    {
        RecordingDevice device(1200, 800);
        {
            QPainter painter(&device);
            viewport.DrawGridLabels(&painter);
        }
        recorded = device.Engine().texts;
        lines = device.Engine().lines;
        cells.clear();
        std::multimap<QString, QPoint> corners;
        for (const RecordedText& text : recorded) {
            const QFontMetrics metrics(text.font, &device);
            const QPoint corner(qRound(text.baseline.x()), qRound(text.baseline.y()) - metrics.ascent());
            corners.emplace(text.text, corner);
            cells.emplace_back(corner, QSize(metrics.horizontalAdvance(text.text), metrics.height()));
            cWidth = metrics.horizontalAdvance(QLatin1Char('C'));
            cHeight = metrics.height();
        }
        return corners;
    }

    // The texts whose cells have their middle on the page.
    std::multiset<std::string> LabelsOnThePage() const
    {
        std::multiset<std::string> texts;
        for (size_t i = 0; i < cells.size(); ++i)
            if (viewport.GetViewRect().contains(cells[i].center()))
                texts.insert(recorded[i].text.toStdString());
        return texts;
    }

    // Each pair of texts whose cells overlap, as "a and b".
    std::vector<std::string> OverlappingTexts() const
    {
        std::vector<std::string> overlapping;
        for (size_t i = 0; i < cells.size(); ++i)
            for (size_t j = i + 1; j < cells.size(); ++j)
                if (cells[i].intersects(cells[j]))
                    overlapping.push_back((recorded[i].text + " and " + recorded[j].text).toStdString());
        return overlapping;
    }

    CSourceMap series;
    CQuillonOptions options;
    CPrinter printer;
    CBaseQuillonViewPort viewport;
    std::vector<RecordedText> recorded;
    std::vector<QLineF> lines;
    std::vector<QRect> cells;
    int cWidth = 0;
    int cHeight = 0;
};

} // namespace

TEST_F(GridLabels, LabelsSitAtTheComputedColumnsAndRows)
{
    const auto cells = Draw();
    ASSERT_FALSE(recorded.empty());
    const QFont& font = recorded.front().font;
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.family(), "DejaVu Sans");
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(recorded.front().colour, QColor(0xC0, 0, 0));
    // Columns every 400 pixels from the page's left edge; the first is not labelled.
    const std::multimap<QString, QPoint> expected = {
        {"010", {kViewLeft + 400 - cWidth, kViewBottom - cHeight}},
        {"020", {kViewLeft + 800 - cWidth, kViewBottom - cHeight}},
        {"030", {kViewLeft + 1200 - cWidth, kViewBottom - cHeight}},
        // Rows: 5509000 lies 300 pixels below the top, 5510000 100 above it.
        {"090", {kViewLeft, kViewTop + 300 - cHeight / 2}},
        {"100", {kViewLeft, kViewTop - 100 - cHeight / 2}},
        {"1700000E ", {kViewLeft, kViewBottom - cHeight}},
        {"5508000N ", {kViewLeft, kViewBottom - 2 * cHeight}},
    };
    EXPECT_EQ(cells, expected);
    EXPECT_TRUE(lines.empty()); // no ticks unless asked for
}

TEST_F(GridLabels, TicksCrossEveryGridLineWhenAskedFor)
{
    options.TicksOnPrintout = true;
    options.AddGrid = true;
    Draw();
    // Columns 0..3 × rows 0..2 and rows 0..2 × columns 0..3, nine ticks each.
    ASSERT_EQ(lines.size(), 2u * 4 * 3 * 9);
    // Column 1, row step 0: under (5509000, 1701000) at (450, 340), 40 pixels
    // apart; half-length int(20 x 0.4 + 0.5) = 8.
    const QLineF first(442, 380, 458, 380);
    EXPECT_NE(std::find(lines.begin(), lines.end(), first), lines.end());
    const QLineF vertical(kViewLeft + 40, 340 - 8, kViewLeft + 40, 340 + 8);
    EXPECT_NE(std::find(lines.begin(), lines.end(), vertical), lines.end());

    // Detail level 1: no ticks, five times the spacing from the line below the
    // corner; the corner labels still name the page's own corner.
    viewport.SetDetailLevel(1);
    const auto cells = Draw();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(cells.count("050"), 1u); // easting 1705000
    EXPECT_EQ(cells.count("100"), 1u); // northing 5510000
    EXPECT_EQ(cells.count("5508000N "), 1u);
    EXPECT_EQ(cells.count("1700000E "), 1u);
    EXPECT_EQ(cells.size(), 4u);
}

TEST_F(GridLabels, APageOffTheGridLabelsTheGridLinesAndItsOwnCorner)
{
    // A page left centred, its corner (5508333, 1700271) off the 1000 m grid:
    // 1750 m high at 0.4 pixels a metre.
    viewport.SetTopLeft(5510083.0, 1700271.0);
    const auto cells = Draw();
    // Worked by hand: the line 1701000 lies (1701000 - 1700271) x 0.4 = 291.6
    // pixels in, 1702000 691.6, 1703000 1091.6; the row 5509000 lies
    // (5510083 - 5509000) x 0.4 = 433.2 pixels down, 5510000 33.2.
    const std::multimap<QString, QPoint> expected = {
        {"010", {kViewLeft + 291 - cWidth, kViewBottom - cHeight}},
        {"020", {kViewLeft + 691 - cWidth, kViewBottom - cHeight}},
        {"030", {kViewLeft + 1091 - cWidth, kViewBottom - cHeight}},
        {"090", {kViewLeft, kViewTop + 433 - cHeight / 2}},
        {"100", {kViewLeft, kViewTop + 33 - cHeight / 2}},
        {"1700271E ", {kViewLeft, kViewBottom - cHeight}},
        {"5508333N ", {kViewLeft, kViewBottom - 2 * cHeight}},
    };
    EXPECT_EQ(cells, expected);
}

TEST_F(GridLabels, ASubPixelStepDrawsOnlyTheCornerLabels)
{
    options.TicksOnPrintout = true;
    options.AddGrid = true;
    viewport.SetScales(0.0004, 0.0004); // grid lines 0.4 pixels apart
    viewport.SetTopLeft(5509750.0, 1700000.0);
    const auto cells = Draw();
    EXPECT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells.count("1700000E "), 1u);
    EXPECT_TRUE(lines.empty());
}

TEST_F(GridLabels, WithoutGridSpacingTheOriginItselfLabelsTheCorner)
{
    series.iGridSpacingX = series.iGridSpacingY = 0;
    options.DontAlignPrintoutOnGrid = true;
    viewport.SetTopLeft(5509751.3, 1700123.0);
    const auto cells = Draw();
    // 5509751 - int(700 / 0.4): no rounding to a spacing of 0.
    EXPECT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells.count("1700123E "), 1u);
    EXPECT_EQ(cells.count("5508001N "), 1u);
}

// Lines 1,000 m apart at 0.01 pixels a metre stand 10 pixels apart, closer
// than a label's 14-pixel text is high or its three digits wide: labels go
// on every fifth column (50 pixels; a label and a letter's gap take about 40)
// and every second row (20 pixels), those whose value is a multiple of 5 or
// 2 km, so that none covers another.
QString Label(int value)
{
    return QString::asprintf("%03d", value / 100 % 1000);
}

TEST_F(GridLabels, WhereLinesStandCloserThanLabelsOnlyRoundValuesAreLabelledApart)
{
    viewport.SetScales(0.01, 0.01);
    // The page's corner (5431000, 1703000): 100 km by 70 km of ground.
    viewport.SetTopLeft(5501000.0, 1703000.0);
    const auto cells = Draw();
    std::multimap<QString, QPoint> expected = {
        {"1703000E ", {kViewLeft, kViewBottom - cHeight}},
        {"5431000N ", {kViewLeft, kViewBottom - 2 * cHeight}},
    };
    // The columns 1705000 and 1710000 would cover the corner's easting
    // (some 80 pixels wide), the rows 5432000 and 5434000 its northing.
    for (int east = 1715000; east <= 1803000; east += 5000)
        expected.emplace(Label(east), QPoint(kViewLeft + (east - 1703000) / 100 - cWidth, kViewBottom - cHeight));
    // The rows run one line past the page's top, as they always have.
    for (int north = 5436000; north <= 5502000; north += 2000)
        expected.emplace(Label(north), QPoint(kViewLeft, kViewTop + (5501000 - north) / 100 - cHeight / 2));
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(OverlappingTexts(), std::vector<std::string>());
}

// A page far out at a small scale reaches past the ground whose grid values
// are coordinates: its corner and the lines below zero are not labelled,
// rather than printed as their 32-bit complements ("4294667296N").
TEST_F(GridLabels, ValuesBelowZeroAreNotLabelled)
{
    viewport.SetScales(0.01, 0.01);
    // The corner (-40000, -42000).
    viewport.SetTopLeft(30000.0, -42000.0);
    const auto cells = Draw();
    std::multimap<QString, QPoint> expected;
    for (int east = 0; east <= 59000; east += 5000)
        expected.emplace(Label(east), QPoint(kViewLeft + (east + 42000) / 100 - cWidth, kViewBottom - cHeight));
    for (int north = 0; north <= 30000; north += 2000)
        expected.emplace(Label(north), QPoint(kViewLeft, kViewTop + (30000 - north) / 100 - cHeight / 2));
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(OverlappingTexts(), std::vector<std::string>());

    // Past the seven digits a corner label has room for, likewise.
    viewport.SetScales(0.4, 0.4);
    viewport.SetTopLeft(10001750.0, 1700000.0);
    Draw();
    for (const RecordedText& text : recorded)
        EXPECT_FALSE(text.text.endsWith("N ")) << text.text.toStdString();
}

// A preview draws the page smaller: its labels stand on the same lines as the
// page's, whatever its fonts round to.
TEST_F(GridLabels, ThePageDrawnSmallerLabelsTheSameLines)
{
    viewport.SetScales(0.01, 0.01);
    viewport.SetTopLeft(5501000.0, 1703000.0);
    Draw();
    const std::multiset<std::string> page = LabelsOnThePage();
    EXPECT_EQ(page.size(), 2u + 18 + 33);
    for (int divisor : {2, 3, 5}) {
        SCOPED_TRACE(divisor);
        viewport.SetViewRect(QRect(0, 0, kViewWidth / divisor, kViewHeight / divisor));
        const double scale = 0.01 * (kViewHeight / divisor) / kViewHeight;
        viewport.SetScales(scale, scale);
        viewport.SetTopLeft(5501000.0, 1703000.0);
        Draw();
        EXPECT_EQ(LabelsOnThePage(), page);
    }
}

TEST_F(GridLabels, AnEmptyPageDrawsNothing)
{
    viewport.SetViewRect(QRect());
    Draw();
    EXPECT_TRUE(recorded.empty());
}

namespace {

struct CaptionCase {
    const char* name;
    QSize view;
    bool onPrinter;
    int dpi;
    const char* caption;
};

class Caption : public ::testing::TestWithParam<CaptionCase> {};

} // namespace

TEST_P(Caption, ShrinksUntilAQuarterOfTheShorterSideAndStandsCentredAtTheTop)
{
    const CaptionCase& c = GetParam();
    CSourceMap series;
    CQuillonOptions options;
    options.FeatureFontName = "DejaVu Sans";
    CBaseQuillonViewPort viewport(&series, nullptr);
    viewport.SetOptions(&options);
    viewport.SetViewRect(QRect(QPoint(30, 20), c.view));
    viewport.SetCaption(c.caption);
    RecordingDevice device(c.view.width() + 60, c.view.height() + 40, c.dpi);
    {
        QPainter painter(&device);
        viewport.DrawPrintedBy(&painter, c.onPrinter);
    }
    const auto& texts = device.Engine().texts;
    const int start = c.onPrinter ? (10 * c.dpi + 36) / 72 : c.view.height() / 50;
    if (start < 1) {
        EXPECT_TRUE(texts.empty());
        return;
    }
    QStringList expected = QString::fromUtf8(c.caption).split('\n', Qt::SkipEmptyParts);
    expected << QString::fromUtf8("Printed by Tarnwick\xE2\x84\xA2");
    ASSERT_EQ(static_cast<int>(texts.size()), expected.size());
    const int size = texts.front().font.pixelSize();
    const int limit = std::min(c.view.width(), c.view.height());
    auto widest = [&](int pixels) {
        QFont font = texts.front().font;
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font, &device);
        int width = 0;
        for (const QString& line : expected)
            width = std::max(width, metrics.horizontalAdvance(line));
        return width;
    };
    EXPECT_LE(size, start);
    if (size > 1) {
        EXPECT_LE(4 * widest(size), limit);
    }
    if (size < start) {
        EXPECT_GT(4 * widest(size + 1), limit);
    }
    const QFontMetrics metrics(texts.front().font, &device);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text, expected[static_cast<int>(i)]);
        EXPECT_EQ(texts[i].font.pixelSize(), size);
        EXPECT_EQ(texts[i].font.family(), "DejaVu Sans");
        // Lines stacked from the view's top edge, each centred on the view.
        EXPECT_EQ(qRound(texts[i].baseline.y()), 20 + static_cast<int>(i) * metrics.height() + metrics.ascent());
        const double middle = texts[i].baseline.x() + metrics.horizontalAdvance(texts[i].text) / 2.0;
        EXPECT_NEAR(middle, 30 + c.view.width() / 2.0, 1.5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Caption,
    ::testing::Values(CaptionCase{"Screen", {900, 600}, false, 96, "Sheet BQ31 Scale 1:50000\n[Crown copyright]"},
                      CaptionCase{"Printer", {4000, 5600}, true, 600, "BQ31 Wellington\n[Land Information]"},
                      CaptionCase{"NoCaption", {900, 600}, false, 96, ""},
                      CaptionCase{"NothingFits", {20, 400}, false, 96, "A caption"},
                      CaptionCase{"NoHeight", {900, 40}, false, 96, "A caption"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace grid_labels_test
