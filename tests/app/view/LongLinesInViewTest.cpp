// The map view over tracks and routes whose legs run tens of kilometres
// beyond it, as a user who keeps years of trips holds them: after a zoom
// step (its key, its menu item, a "Zoom n%" item) or a move, the map's paint
// strokes nothing beyond the view's reach, and each line shows where it
// crosses the view.
#include "FeatureEditFixture.h"

#include "app/commands/CommandTable.h"
#include "render/BaseQuillonViewPort.h"
#include "render/RecordingDevice.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace long_lines_in_view_test {

using namespace featuretest;

namespace {

// Red: no segment of the fixture series has a red above 105 (SegmentColour),
// and a line of it drawn see-through at 100 of 255 keeps a red above 150.
constexpr int32_t kRed = 0x0000FF; // COLORREF 0x00BBGGRR
constexpr int kZoom100 = 3;
constexpr int kZoom150 = 4;
constexpr int kZoom400 = 7;
constexpr int kZoom400Command = 31947;

bool IsLineRed(QRgb pixel)
{
    return qRed(pixel) >= 150 && qGreen(pixel) <= 100;
}

// Metres a pixel of the 1 km series (100 pixels a segment) at the step.
double MetresAPixel(int step)
{
    const double percent[] = {33.0 + 1.0 / 3, 50, 75, 100, 150, 200, 300, 400};
    return 10.0 / (percent[step] / 100);
}

struct Line {
    const char* name;
    int type;
    int style;
    int alpha;
};

// Each line crosses the view's middle from west to east, 150 m north of
// the one before, between legs that run 30 to 50 km away in every direction.
const Line kLines[] = {
    {"track", uftTrack, 0, 0},
    {"dashed route", uftRoute, 4, 0},
    {"navigation route", uftNavigationRoute, 0, 0},
    {"see-through track", uftTrack, 0, 100},
    {"extra thick dashed track", uftTrack, 7, 0},
};

int NorthOffset(size_t line)
{
    return (static_cast<int>(line) - 2) * 150;
}

std::vector<CGroundPoint> LegsThrough(CGroundPoint middle, int north)
{
    return {{middle.north + 40000, middle.east - 50000}, {middle.north + north, middle.east - 45000},
            {middle.north + north, middle.east + 45000}, {middle.north - 40000, middle.east + 30000},
            {middle.north + 35000, middle.east - 10000}, {middle.north - 30000, middle.east - 50000}};
}

class LongLinesInView : public FeatureEditTest {
protected:
    void SetUp() override
    {
        StoreRecords({{"MapCenterTopo", CentreBlock(kSavedLatitude, kSavedLongitude)}});
        std::vector<CUserFeature*> stored;
        for (size_t i = 0; i < std::size(kLines); ++i) {
            const Line& line = kLines[i];
            const std::vector<CGroundPoint> places = LegsThrough(kSavedPlace, NorthOffset(i));
            CUserFeature* feature = nullptr;
            if (line.type == uftNavigationRoute) {
                std::vector<CUserFeature*> points;
                for (size_t p = 0; p < places.size(); ++p) {
                    points.push_back(Keep(MakePoint("W" + std::to_string(p), places[p])));
                    stored.push_back(points.back());
                }
                feature = Keep(MakeNavRoute(line.name, points));
            } else {
                feature = Keep(MakeTrack(line.name, places, line.type));
            }
            feature->SetTrackColor(kRed);
            feature->SetLineStyle(line.style);
            feature->SetAlpha(line.alpha);
            stored.push_back(feature);
        }
        Start(stored);
        ASSERT_TRUE(View().IsMapLoaded());
        ASSERT_TRUE(NearGround(View().GetCentre(), kSavedPlace, 2)) << DescribeGround(View().GetCentre());
        world.Frame().show();
        QApplication::setActiveWindow(&world.Frame());
        View().setFocus();
    }

    CUserFeature* Keep(CUserFeature* feature)
    {
        kept.emplace_back(feature);
        return feature;
    }

    // What the map's paint of the whole view strokes.
    std::vector<QPointF> Stroked()
    {
        RecordingDevice device(View().width(), View().height());
        {
            QPainter painter(&device);
            View().GetViewPort()->Draw(&painter, 0, 0, 0, View().width(), View().height());
        }
        return device.Engine().StrokedPoints();
    }

    std::list<FeatureRef> kept;
};

TEST_F(LongLinesInView, AZoomStepOrAMoveStrokesOnlyWhatTheViewShows)
{
    const struct {
        const char* name;
        int from; // the zoom step it is taken at
        std::function<void()> act;
        int step; // the zoom step it leaves
    } ways[] = {
        {"the + key", kZoom100,
         [this] {
             world.Frame().GetRouter()->UpdateTimedActions();
             QTest::keyClick(&world.Frame(), Qt::Key_Plus);
         },
         kZoom150},
        {"View, Zoom in", kZoom100, [this] { world.Choose(tarnwick::ID_ZOOM_IN); }, kZoom150},
        {"View, Zoom 400%", kZoom100, [this] { world.Choose(kZoom400Command); }, kZoom400},
        {"the right arrow key", kZoom150, [this] { QTest::keyClick(&View(), Qt::Key_Right); }, kZoom150},
    };
    // Each from the start's view, the middle of the 1 km series (a zoom step
    // keeps the view's middle), where the lines are two pixels wide or more.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        View().SetZoom(way.from);
        QCoreApplication::processEvents();
        way.act();
        QCoreApplication::processEvents();
        ASSERT_EQ(View().GetZoomIndex(), way.step);

        // Nothing stroked beyond 50 pixels of the view, where the legs' far
        // ends lie thousands of pixels away.
        const std::vector<QPointF> stroked = Stroked();
        ASSERT_FALSE(stroked.empty());
        const QRectF reach = QRectF(View().rect()).adjusted(-50, -50, 50, 50);
        for (const QPointF& point : stroked)
            ASSERT_TRUE(reach.contains(point)) << "stroked at " << point.x() << ", " << point.y();

        // Each line where it crosses the middle column of the view (a move
        // to the right leaves them level): the view's middle row less the
        // line's northing over the metres a pixel, give or take two rows.
        const QImage shown = View().grab().toImage();
        const int middleX = shown.width() / 2;
        for (size_t i = 0; i < std::size(kLines); ++i) {
            SCOPED_TRACE(kLines[i].name);
            const int y = shown.height() / 2 - static_cast<int>(std::lround(NorthOffset(i) / MetresAPixel(way.step)));
            bool red = false;
            // Ten pixels either side: a dash and a gap at the least.
            for (int dy = -2; dy <= 2 && !red; ++dy)
                for (int x = middleX - 10; x <= middleX + 10 && !red; ++x)
                    red = IsLineRed(shown.pixel(x, y + dy));
            EXPECT_TRUE(red) << "no line at row " << y;
        }
    }
}

} // namespace

} // namespace long_lines_in_view_test
