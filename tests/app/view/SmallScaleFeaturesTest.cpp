// User features on the sample series zoomed out until the view reaches past
// the box the NZTM grid is defined in: the track is drawn where it lies, the
// mouse over it finds it, and a printed page shows it where it lies on paper.
#include "SampleFeatureWorld.h"

#include "app/view/QuillonView.h"
#include "app/view/ZoomSteps.h"
#include "support/FakePrinterSystem.h"
#include "support/MessageBoxRecorder.h"
#include "support/PdfPages.h"
#include "support/TempFolder.h"

#include "PrintFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>

#include <filesystem>

namespace small_scale_features_test {

using namespace sampletest;

namespace {

constexpr int kPrintMap = 31785;
// The box NZTM is defined in (LINZ's extent of the projection), which the
// issue names: east 883,000 to 2,524,000, north 4,510,000 to 6,280,000.
constexpr double kGridWest = 883000;
constexpr double kGridNorth = 6280000;
constexpr int kStep150 = 4;
constexpr double kDotsPerMetre = 600 / 0.0254;
// The printer's margins, 10 mm on every side, at 600 dpi.
constexpr double kMarginDots = 0.010 * kDotsPerMetre;

struct SmallScaleCase {
    const char* name;
    const char* series;
    double metresAt100; // metres a pixel at 100 %
    // The zoom step: the series' smallest, or else the first going out from
    // 150 % at which the view's top-left corner leaves the grid's box.
    bool smallest;
    // A sheet on which the page too reaches past the box.
    QPageSize::PageSizeId paper;
    bool landscape;
};

double ZoomFactor(int step)
{
    for (const tarnwick::ZoomStep& zoom : tarnwick::ZoomSteps())
        if (zoom.step == step)
            return zoom.percent == 33 ? 1.0 / 3 : zoom.percent / 100.0;
    return 1;
}

// The middles of the track's legs.
std::vector<CGroundPoint> LegMiddles()
{
    const std::vector<CGroundPoint> places = TrackPlaces();
    std::vector<CGroundPoint> middles;
    for (size_t i = 0; i + 1 < places.size(); ++i)
        middles.push_back({(places[i].north + places[i + 1].north) / 2, (places[i].east + places[i + 1].east) / 2});
    return middles;
}

// A number the page prints at its bottom-left corner: "0770636E" for the easting.
int CornerLabel(const QString& text, QChar axis)
{
    const QRegularExpressionMatch match = QRegularExpression(QString(R"((\d{7})%1)").arg(axis)).match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

class SmallScaleFeatures : public SampleFeatures {
protected:
    // The view's top-left corner at the step, worked out from its centre and size.
    bool CornerOutsideTheGrid(int step, double metresAt100)
    {
        const double metres = metresAt100 / ZoomFactor(step);
        return kChristchurch.east - View().width() / 2.0 * metres < kGridWest ||
               kChristchurch.north + View().height() / 2.0 * metres > kGridNorth;
    }

    int StepOf(const SmallScaleCase& c)
    {
        const CSourceMap& series = *View().GetCurrentSourceMap();
        if (c.smallest)
            return series.iMinZoomStep;
        for (int step = kStep150; step >= series.iMinZoomStep; --step)
            if (CornerOutsideTheGrid(step, c.metresAt100))
                return step;
        return series.iMinZoomStep;
    }

    // The middles of the legs in the view show the track's colour.
    void ExpectTrackDrawn(double metres)
    {
        const QImage shown = Grab(View());
        int checked = 0;
        for (CGroundPoint middle : LegMiddles()) {
            const QPointF at = ScreenOf(middle, kChristchurch, metres);
            if (!shown.rect().adjusted(2, 2, -2, -2).contains(at.toPoint()))
                continue;
            ++checked;
            EXPECT_TRUE(FeatureColourNear(shown, at, 2)) << "no track at " << at.x() << "," << at.y();
        }
        EXPECT_GT(checked, 0);
    }

    void ExpectTrackFoundUnderTheMouse(double metres)
    {
        // The middle of the longest leg, from Springfield to Arthur's Pass.
        const QPoint at = ScreenOf(LegMiddles().back(), kChristchurch, metres).toPoint();
        QMouseEvent move(QEvent::MouseMove, at, View().mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
        QCoreApplication::processEvents();
        EXPECT_TRUE(View().GetPopupWnd().isVisible()) << "nothing found at " << at.x() << "," << at.y();
        EXPECT_NE(View().GetPopupWnd().GetText().find(kTrackName), std::string::npos) << View().GetPopupWnd().GetText();
    }

    // File › Print map to a PDF file; the page's corner is read from the
    // labels printed there, and the track looked for where it lies from it.
    void ExpectTrackPrinted(const SmallScaleCase& c, int step)
    {
        TempFolder files;
        const std::string pdf = files.File("page.pdf");
        UsePdfPrinter(View().GetMapPrinter(), c.paper, c.landscape);
        PdfFileAnswer answer(pdf);
        MessageBoxRecorder boxes;
        TriggerMenuCommand(Frame(), kPrintMap);
        ASSERT_EQ(boxes.Count(), 0u) << boxes.Requests()[0].text;
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const QString text = PdfText(pdf);
        const int west = CornerLabel(text, 'E');
        const int south = CornerLabel(text, 'N');
        ASSERT_GT(west, 0) << text.toStdString();
        ASSERT_GT(south, 0) << text.toStdString();
        // The map fills the sheet within its margins; its bottom edge in dots.
        const QSizeF sheet = QPageSize(c.paper).size(QPageSize::Millimeter);
        const double height = (c.landscape ? sheet.width() : sheet.height()) / 1000;
        const double bottomEdge = kMarginDots + (height - 0.020) * kDotsPerMetre;
        // The scale shown on screen: 1 to 4,000 times a pixel's metres at 100 %, over the zoom.
        const double metresPerDot = 4000 * c.metresAt100 / ZoomFactor(step) / kDotsPerMetre;
        for (CGroundPoint middle : LegMiddles()) {
            const QPoint at(static_cast<int>(kMarginDots + (middle.east - west) / metresPerDot),
                            static_cast<int>(bottomEdge - (middle.north - south) / metresPerDot));
            // A line one dot wide on the vector series: within 10 dots of its place.
            const QImage region = RenderPageRegion(files, pdf, 600, QRect(at - QPoint(10, 10), QSize(21, 21)), true);
            EXPECT_TRUE(FeatureColourNear(region, QPointF(10, 10), 10))
                << "no track printed at " << at.x() << "," << at.y();
        }
        View().GetMapPrinter().Close();
    }
};

} // namespace

TEST_F(SmallScaleFeatures, TheTrackIsDrawnFoundAndPrintedWhereTheViewReachesPastTheGrid)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    const SmallScaleCase cases[] = {
        {"Christchurch on 1:4,000,000", kRaster4M, kRaster4MMetres, false, QPageSize::A3, true},
        {"Christchurch on the vector series at its smallest", kPacked, kPackedMetres, true, QPageSize::A4, false},
    };
    for (const SmallScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowSeries(c.series);
        ASSERT_FALSE(HasFatalFailure());
        CentreOn(kChristchurch);
        const int step = StepOf(c);
        ASSERT_TRUE(CornerOutsideTheGrid(step, c.metresAt100))
            << View().width() << " x " << View().height() << " is too small to reach past the grid; "
            << "CTest's view_sample_features runs it maximised on a screen of 1600 x 1000";
        ZoomTo(step);
        ASSERT_FALSE(HasFatalFailure());
        const double metres = c.metresAt100 / ZoomFactor(step);
        ExpectTrackDrawn(metres);
        ExpectTrackFoundUnderTheMouse(metres);
        ExpectTrackPrinted(c, step);
        // Nearer in, the view inside the box shows the same track.
        ZoomTo(kStep150);
        ExpectTrackDrawn(c.metresAt100 / 1.5);
    }
}

} // namespace small_scale_features_test
