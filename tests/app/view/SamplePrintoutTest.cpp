// Printouts over the sample data the build made (CTest's
// view_sample_printout names them): the caption shrinks until its widest
// line takes a quarter of the page's shorter side, so on A4 portrait the
// attribution line of every sample series must fit that quarter at 6
// points; the grid labels of a page far out at a small scale, read back
// from the PDF and from the preview, are coordinates and stand apart.
#include "PrintFixture.h"
#include "SampleFeatureWorld.h"

#include "app/commands/CommandTable.h"
#include "render/BaseQuillonViewPort.h"
#include "render/RecordingDevice.h"
#include "support/MessageBoxRecorder.h"
#include "support/PdfPages.h"
#include "tools/print/PrintPreviewDialog.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace sample_printout_test {

using tarnwick::kFirstMapCommand;

namespace {

constexpr int kDpi = 600;
constexpr int kSixPoints = 6 * kDpi / 72; // pixels
// The town's GeoNames position: cs2cs EPSG:4167 EPSG:2193 <<< "-41.28664 174.77557".
constexpr CGroundPoint kWellington{5427902, 1748682};

} // namespace

TEST(SampleDataPrintout, TheAttributionFitsTheCaptionAtSixPointsOnA4Portrait)
{
    const QByteArray folder = qgetenv("TARNWICK_SAMPLE_DATA_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs on the sample data (CTest's view_sample_printout)";
    MessageBoxRecorder boxes;
    ViewWorld world(ChangedTables([](auto& t) { t.writeSeries = t.writeSheets = false; }), folder.toStdString());
    world.Start();
    CQuillonView& view = world.View();
    ASSERT_TRUE(view.IsMapLoaded());
    UsePdfPrinter(view.GetMapPrinter(), QPageSize::A4, false);

    int printed = 0;
    for (size_t map = 0; map < view.GetSourceMaps().size(); ++map) {
        const std::string name = view.GetSourceMaps()[map]->sSeriesName;
        if (view.GetSourceMaps()[map]->GetSeriesID() == "Legend")
            continue;
        SCOPED_TRACE(name);
        world.Frame().GetRouter()->Execute(kFirstMapCommand + static_cast<int>(map));
        WaitUntil([&] { return view.GetCurrentSourceMap() && view.GetCurrentSourceMap()->sSeriesName == name; });
        const CSourceMap* series = view.GetCurrentSourceMap();
        ASSERT_TRUE(series && series->sSeriesName == name);
        ++printed;
        // The attribution line at 6 points in the printout's own font, on a page at Wellington.
        const auto page = view.CreatePrintViewport(kWellington);
        ASSERT_TRUE(page);
        const QRect paper = page->GetViewRect();
        RecordingDevice device(paper.right() + 1, paper.bottom() + 1, kDpi);
        {
            QPainter painter(&device);
            page->DrawPrintedBy(&painter, true);
        }
        const auto& texts = device.Engine().texts;
        ASSERT_EQ(texts.size(), 3u) << "the sheet and scale, the attribution, \"Printed by\"";
        ASSERT_EQ(texts[1].text.toStdString(), "[" + series->GetCopyright() + "]");
        QFont font = texts[1].font;
        font.setPixelSize(kSixPoints);
        const int width = QFontMetrics(font, &device).horizontalAdvance(texts[1].text);
        EXPECT_LE(4 * width, std::min(paper.width(), paper.height()))
            << texts[1].text.toStdString() << " in " << font.family().toStdString();
    }
    EXPECT_EQ(printed, 4);
    EXPECT_EQ(boxes.Count(), 0u);
}

namespace {

constexpr int kPrintMap = 31785;
constexpr int kPrintPreview = 31814;
constexpr int kStep10 = -3;
constexpr int kStep100 = 3;
// A4 portrait in points, and its 10 mm margins.
constexpr double kPaperWidth = 595.276;
constexpr double kPaperHeight = 841.89;
constexpr double kMargin = 28.346;
// The 1:1,000,000 sample series' grid spacing, as the data tool writes it.
constexpr int kGrid1M = 20000;

// A grid label where the page shows it, as a share of the page's width and
// height from its top-left corner.
struct PlacedLabel {
    QString text;
    QPointF at;
};

// Grid labels stand up the page's left edge (the rows' and the corner's)
// and along its bottom (the columns'): the texts there. The caption, in the
// middle of the top, is not among them.
struct EdgeLabels {
    std::vector<PlacedLabel> left;
    std::vector<PlacedLabel> bottom;
};

// Sorted from the bottom-left corner: up the left edge, right along the bottom.
EdgeLabels Sorted(EdgeLabels labels)
{
    std::sort(labels.left.begin(), labels.left.end(), [](auto& a, auto& b) { return a.at.y() > b.at.y(); });
    std::sort(labels.bottom.begin(), labels.bottom.end(), [](auto& a, auto& b) { return a.at.x() < b.at.x(); });
    return labels;
}

// A text with its cell's top-left corner at the point (page units from the
// page's top-left corner), on a page of that size whose labels are so high.
void AddEdgeLabel(EdgeLabels& labels, const QString& text, QPointF topLeft, QSizeF page, double labelHeight)
{
    // Labels of lines just past the page's top and right edges print in the
    // margins, where a preview has none.
    if (topLeft.y() < 0 || topLeft.x() > page.width())
        return;
    const PlacedLabel label{text.trimmed(), QPointF(topLeft.x() / page.width(), topLeft.y() / page.height())};
    if (std::abs(topLeft.x()) < 0.1 * labelHeight)
        labels.left.push_back(label);
    else if (topLeft.y() > page.height() - 2 * labelHeight)
        labels.bottom.push_back(label);
}

// The words pdftotext finds along the page's edges; a label of that height.
EdgeLabels PrintedEdgeLabels(const std::vector<PdfWord>& words, double labelHeight)
{
    const QSizeF page(kPaperWidth - 2 * kMargin, kPaperHeight - 2 * kMargin);
    EdgeLabels labels;
    for (const PdfWord& word : words)
        AddEdgeLabel(labels, word.text, word.box.topLeft() - QPointF(kMargin, kMargin), page, labelHeight);
    return Sorted(labels);
}

// The texts the preview paints along its page's edges.
EdgeLabels PreviewEdgeLabels(CPrintPreviewDialog& preview)
{
    RecordingDevice device(preview.width(), preview.height(), preview.logicalDpiY());
    preview.render(&device);
    const QRect page = preview.GetScreenViewPort()->GetViewRect();
    EdgeLabels labels;
    for (const RecordedText& text : device.Engine().texts) {
        const QFontMetricsF metrics(text.font, &device);
        const QPointF topLeft = text.baseline - QPointF(0, metrics.ascent()) - page.topLeft();
        AddEdgeLabel(labels, text.text, topLeft, page.size(), metrics.height());
    }
    return Sorted(labels);
}

std::string Describe(const QRectF& box)
{
    return QString::asprintf("(%.1f, %.1f) %.1f x %.1f", box.x(), box.y(), box.width(), box.height()).toStdString();
}

// Boxes that share more than the half point by which pdftotext's boxes of
// labels stacked edge to edge may meet.
bool Overlap(const QRectF& a, const QRectF& b)
{
    const QRectF shared = a.intersected(b);
    return shared.width() > 0.5 && shared.height() > 0.5;
}

// What is wrong with the page's labels: a number that is not a grid label
// (three digits) or a corner label (seven digits and E or N, a coordinate
// from 0 to 9,999,999), or two labels whose boxes overlap. (The label of the
// line just past the page's right edge prints in the margin, where the
// paper's edge may cut it.)
std::vector<std::string> FaultsOf(const std::vector<PdfWord>& words)
{
    static const QRegularExpression number(R"(^-?\d+[EN]?$)");
    static const QRegularExpression label(R"(^(\d{3}|\d{7}[EN])$)");
    const QRectF paper(0, 0, kPaperWidth, kPaperHeight);
    std::vector<const PdfWord*> labels;
    std::vector<std::string> faults;
    for (const PdfWord& word : words) {
        if (!number.match(word.text).hasMatch() || !paper.contains(word.box))
            continue;
        if (!label.match(word.text).hasMatch())
            faults.push_back("\"" + word.text.toStdString() + "\" is no grid label");
        labels.push_back(&word);
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            if (Overlap(labels[i]->box, labels[j]->box))
                faults.push_back(labels[i]->text.toStdString() + " and " + labels[j]->text.toStdString() +
                                 " overlap: " + Describe(labels[i]->box) + " and " + Describe(labels[j]->box));
    return faults;
}

std::string Describe(const std::vector<PlacedLabel>& labels)
{
    std::string text;
    for (const PlacedLabel& label : labels)
        text += label.text.toStdString() + " ";
    return text;
}

std::string DescribePlaces(const std::vector<PlacedLabel>& labels)
{
    std::string text;
    for (const PlacedLabel& label : labels)
        text += QString::asprintf("%s@%.3f,%.3f ", qPrintable(label.text), label.at.x(), label.at.y()).toStdString();
    return text;
}

// The texts of the labels, in order from the corner, and their places along
// the edge match, within a hundredth of the page.
void ExpectSameLabels(const std::vector<PlacedLabel>& shown, const std::vector<PlacedLabel>& printed)
{
    EXPECT_EQ(Describe(shown), Describe(printed)) << DescribePlaces(shown) << "\n" << DescribePlaces(printed);
    if (shown.size() != printed.size())
        return;
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_NEAR(shown[i].at.x(), printed[i].at.x(), 0.01) << printed[i].text.toStdString();
        EXPECT_NEAR(shown[i].at.y(), printed[i].at.y(), 0.01) << printed[i].text.toStdString();
    }
}

struct GridLabelCase {
    const char* name;
    const char* series;
    double metresAt100; // a pixel's ground at 100 %
    int step;
    // 0: a small scale; else the grid spacing of a scale at which every
    // grid line on the page is labelled, as it always was.
    int everyLine;
};

// At such a scale every line across the page has its label, after the
// corner's easting (read from the page's text) to the line's left.
void ExpectEveryColumnLabelled(const GridLabelCase& c, const std::string& pdf, std::vector<PlacedLabel> columns)
{
    const QString text = PdfText(pdf);
    const QRegularExpressionMatch east = QRegularExpression(R"((\d{7})E)").match(text);
    ASSERT_TRUE(east.hasMatch()) << text.toStdString();
    const int west = east.captured(1).toInt();
    const double pageWidth = kPaperWidth - 2 * kMargin;
    // The scale is 4,000 times a pixel's ground at 100 %: the lines' distance on paper in points.
    const double lineWidth = c.everyLine / (4000.0 * c.metresAt100) * 1000 / 25.4 * 72;
    std::vector<PlacedLabel> lines;
    for (int i = 1; i * lineWidth < pageWidth; ++i)
        lines.push_back({QString::asprintf("%03d", (west + i * c.everyLine) / 100 % 1000),
                         QPointF(i * lineWidth / pageWidth, 0)});
    columns.resize(std::min(columns.size(), lines.size()));
    ASSERT_EQ(Describe(columns), Describe(lines));
    for (size_t i = 0; i < lines.size(); ++i) // a letter to the line's left
        EXPECT_NEAR(columns[i].at.x(), lines[i].at.x() - 0.01, 0.01) << lines[i].text.toStdString();
}

class SampleGridLabels : public sampletest::SampleFeatures {};

} // namespace

// Each series chosen from the Map menu at the zoom step from the View menu,
// centred on Christchurch, printed by File › Print map on A4 portrait and
// shown by File › Print map preview. At 10 % the page reaches far past the
// grid (at 1:40,000,000 its corner lies some 2,100 km west of east 0 and
// 300 km south of north 0) and its lines stand closer than a label is wide.
TEST_F(SampleGridLabels, PrintedGridLabelsAreCoordinatesStandApartAndThePreviewShowsThem)
{
    world->Start();
    ASSERT_TRUE(WaitUntil([&] { return MapOpened(View()); }));
    UsePdfPrinter(View().GetMapPrinter(), QPageSize::A4, false);
    const GridLabelCase cases[] = {
        {"1:4,000,000 at 10 %", sampletest::kRaster4M, sampletest::kRaster4MMetres, kStep10, 0},
        {"1:1,000,000 at 10 %", sampletest::kRaster1M, sampletest::kRaster1MMetres, kStep10, 0},
        {"1:1,000,000 at 100 %", sampletest::kRaster1M, sampletest::kRaster1MMetres, kStep100, kGrid1M},
        // Packed, drawn through layers of its own: at 1:5,000,000 its least
        // detail, lines five times its grid apart.
        {"vector 1:500,000 at 10 %", sampletest::kPacked, sampletest::kPackedMetres, kStep10, 0},
    };
    for (const GridLabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowSeries(c.series);
        ASSERT_FALSE(HasFatalFailure());
        CentreOn(sampletest::kChristchurch);
        ZoomTo(c.step);
        ASSERT_FALSE(HasFatalFailure());
        TempFolder files;
        const std::string pdf = files.File("page.pdf");
        {
            PdfFileAnswer answer(pdf);
            MessageBoxRecorder boxes;
            TriggerMenuCommand(Frame(), kPrintMap);
            ASSERT_EQ(boxes.Count(), 0u);
        }
        View().GetMapPrinter().Close();
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::vector<PdfWord> words = PdfWords(pdf);
        EXPECT_EQ(FaultsOf(words), std::vector<std::string>());
        // The label height: a corner's or any label's box on the left edge.
        double labelHeight = 0;
        for (const PdfWord& word : words)
            if (std::abs(word.box.left() - kMargin) < 1)
                labelHeight = word.box.height();
        ASSERT_GT(labelHeight, 0);
        const EdgeLabels printed = PrintedEdgeLabels(words, labelHeight);
        EXPECT_GE(printed.left.size(), 3u) << Describe(printed.left);
        EXPECT_GE(printed.bottom.size(), 3u) << Describe(printed.bottom);
        if (c.everyLine)
            ExpectEveryColumnLabelled(c, pdf, printed.bottom);

        // The preview, made wider by the user, shows the same labels in the same places.
        {
            MessageBoxRecorder boxes;
            TriggerMenuCommand(Frame(), kPrintPreview);
            ASSERT_EQ(boxes.Count(), 0u);
        }
        auto* preview = Frame().findChild<CPrintPreviewDialog*>();
        ASSERT_NE(preview, nullptr);
        preview->resize(600, preview->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->GetScreenViewPort()->GetViewRect().width() >= 400; }));
        // While the user sizes it the preview waits to paint until the size settles.
        EdgeLabels shown;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            shown = PreviewEdgeLabels(*preview);
            return !shown.left.empty();
        }));
        ExpectSameLabels(shown.left, printed.left);
        ExpectSameLabels(shown.bottom, printed.bottom);
        preview->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace sample_printout_test
