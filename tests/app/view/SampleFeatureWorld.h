// The program on the sample data the build made, with user features around
// Christchurch stored before it starts (CTest's view_sample_features: a
// screen of 1600 x 1000 pixels, on which the main window opens maximised).
// A series is chosen from the Map menu and a zoom step from the View menu;
// where a ground point lies in the view is worked out by hand from the
// view's centre and scale.
#pragma once

#include "FeatureEditFixture.h"

#include <QImage>
#include <QPoint>
#include <QPointF>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

namespace sampletest {

// Places of Canterbury on NZTM, from PROJ (northing first):
//   printf -- "-43.5310 172.6366\n-43.5960 172.3800\n-43.4890 172.1110\n-43.3380 171.9280\n-42.9420 171.5630\n"
//            "-43.6030 172.7190\n-43.8040 172.9680\n" | cs2cs -f "%.0f" EPSG:4167 EPSG:2193
inline constexpr CGroundPoint kChristchurch{5180152, 1570636};
inline constexpr CGroundPoint kRolleston{5172810, 1549956};
inline constexpr CGroundPoint kDarfield{5184496, 1528116};
inline constexpr CGroundPoint kSpringfield{5201092, 1513103};
inline constexpr CGroundPoint kArthursPass{5244624, 1482761};
inline constexpr CGroundPoint kLyttelton{5172181, 1577321};
inline constexpr CGroundPoint kAkaroa{5149896, 1597426};

inline constexpr const char* kRaster1M = "NZ sample 1:1,000,000";
inline constexpr const char* kRaster4M = "NZ sample 1:4,000,000";
inline constexpr const char* kPacked = "NZ sample vector 1:500,000";
// Ground metres a pixel of each series covers at 100 %, as the sample data
// was made (its "Series.dat": 4,000 times a pixel's metres is the scale).
inline constexpr double kRaster1MMetres = 250;
inline constexpr double kRaster4MMetres = 1000;
inline constexpr double kPackedMetres = 125;

// The track's line and the points' symbols: a magenta no sample map has.
inline constexpr int32_t kFeatureColorRef = 0x00FF00FF;
inline constexpr const char* kTrackName = "Arthur's Pass road";

// The track from Christchurch to Arthur's Pass, in the order it runs.
std::vector<CGroundPoint> TrackPlaces();
// Whether a pixel holds the features' magenta, also blended into the map by
// anti-aliasing (a line one printer dot wide keeps a third of it): no colour
// of the sample maps has its green 25 below both its red and its blue.
bool IsFeatureColour(QRgb pixel);
// Whether a pixel within reach of the point holds the features' magenta.
bool FeatureColourNear(const QImage& image, QPointF at, int reach);
QImage Grab(QWidget& widget);

class SampleFeatures : public ::testing::Test {
protected:
    // Skipped without the sample data.
    void SetUp() override;
    // The track and two named points around Christchurch stored, the program started.
    void Start();

    CQuillonView& View() { return world->View(); }
    CMainFrame& Frame() { return world->Frame(); }
    // The series from the Map menu, once its map is open.
    void ShowSeries(const std::string& name);
    // "Zoom n%" from the View menu.
    void ZoomTo(int step);
    // The map centred on the place, without the position circle a go-to puts there.
    void CentreOn(CGroundPoint place);
    // The screen point of a ground point in the view centred on the centre
    // at the scale (metres a pixel): the view's middle plus the distance in pixels.
    QPointF ScreenOf(CGroundPoint ground, CGroundPoint centre, double metresPerPixel);

    std::string folder;
    std::unique_ptr<ViewWorld> world;
    std::string path;
    std::list<featuretest::FeatureRef> features;
};

} // namespace sampletest
