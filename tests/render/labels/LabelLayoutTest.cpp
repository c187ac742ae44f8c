// The layout as a whole: random sets of features placed without overlaps,
// the same way every time, with and without the index; who wins a contested
// place; line labels drawn along their lines.
#include "render/labels/LabelTestSupport.h"

#include "render/DrawLabel.h"
#include "render/InkMeasures.h"

#include <QPainter>

#include <cmath>
#include <random>
#include <set>
#include <tuple>

namespace label_layout_test {

using namespace label_test;

namespace {

// Ground north and east used by the priority and line tests.
constexpr int kN = 5495000;
constexpr int kE = 1706000;

// Vector features are owned here; the user features live in the collection.
struct Scene {
    std::vector<std::unique_ptr<CDigitalMapFeature>> vectorFeatures;
    std::unique_ptr<CDatabaseObjectCollection> features;
};

// Vector labels, point features and tracks scattered over the view, all from the seed.
Scene RandomScene(unsigned seed, int vectorCount, int pointCount, int trackCount)
{
    // Everything is drawn from this one engine, so a seed gives the same scene each time it is
    // built.
    std::mt19937 random(seed);
    // Both ends are inclusive, and a new distribution is made for each draw.
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Scene scene;
    for (int i = 0; i < vectorCount; ++i) {
        // The start lies at least 600 m west of the view's right edge and 100 m above its bottom.
        const int x = uniform(kView.left, kView.right - 600);
        const int y = uniform(kView.bottom + 100, kView.top);
        const double angle = uniform(-60, 60) * M_PI / 180;
        // Each box is turned −60..60 degrees, is 200–700 m long and 60–140 m high; its four
        // corners become the feature's outline.
        const CRotatedRect box(x, y, std::sin(angle), std::cos(angle), uniform(200, 700), uniform(60, 140));
        std::vector<CDigitalMapPoint> corners;
        for (int c = 0; c < 4; ++c)
            corners.push_back({box.GetX(c), box.GetY(c)});
        scene.vectorFeatures.push_back(VectorLabelFeature(5001, 1000 + i, "V" + std::to_string(i), corners));
    }
    std::vector<std::unique_ptr<CUserFeature>> features;
    uint32_t id = 1;
    // Point types cycle through these five by index.
    const int types[] = {uftHut, uftPlace, uftCampSite, uftInformation, uftGeocache};
    for (int i = 0; i < pointCount; ++i) {
        features.push_back(PointFeature(id, "Point " + std::to_string(id), uniform(kView.bottom, kView.top),
                                        uniform(kView.left, kView.right), uniform(0, 7), types[i % 5]));
        ++id;
    }
    for (int i = 0; i < trackCount; ++i) {
        std::vector<CGroundPoint> points;
        int north = uniform(kView.bottom, kView.top);
        int east = uniform(kView.left, kView.right);
        // 2–6 legs give 3–7 points; each leg moves up to 900 m north or south and up to 1500 m
        // east or west.
        const int legs = uniform(2, 6);
        for (int leg = 0; leg <= legs; ++leg) {
            points.push_back({north, east});
            north += uniform(-900, 900);
            east += uniform(-1500, 1500);
        }
        // Every third track is made a route.
        features.push_back(Track(id, "Track " + std::to_string(id), points, i % 3 == 0 ? uftRoute : uftTrack));
        ++id;
    }
    // Tracks and points mixed in the collection's order.
    std::shuffle(features.begin(), features.end(), random);
    scene.features = Collection(std::move(features));
    return scene;
}

void AddVectorLabels(CProjectedPath& path, const Scene& scene)
{
    for (const auto& feature : scene.vectorFeatures) {
        // The label goes under the first tile key of the first part's bounds, then continuation
        // labels are added from that key.
        const CStringX key = path.TileKeys(feature->m_pParts[0].GetBounds()).front();
        path.AddLabel(key, CStringX(), *feature);
        path.AddContinuationLabels(key, *feature);
    }
}

// Every label of the layout as (key, text, corners, alpha, user id), in the map's order.
using LabelRecord = std::tuple<std::string, std::string, std::vector<int>, int, uint32_t>;
// Vector labels carry user id 0; the tests below use this to tell them apart.
std::vector<LabelRecord> Records(const CProjectedPath& path)
{
    std::vector<LabelRecord> records;
    for (const auto& entry : path.GetLabelMap())
        for (const auto& label : entry.second->GetLabels())
            records.emplace_back(entry.first, label->GetText(), Corners(label->GetRect()), label->GetAlpha(),
                                 label->GetUserFeatureId());
    return records;
}

} // namespace

TEST(LabelLayoutRandom, PlacedNamesNeverOverlapAndComeOutTheSameEveryTime)
{
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        const Scene scene = RandomScene(seed, 40, 90, 15);
        std::vector<std::vector<LabelRecord>> runs;
        uint64_t testsIndexed = 0;
        uint64_t testsWalked = 0;
        // Runs 0 and 2 use the label index and run 1 walks every label. Comparing run 0 with 1
        // checks that the index changes nothing, and run 0 with 2 checks repeatability.
        for (int run = 0; run < 3; ++run) {
            Layout layout;
            layout.path.SetUseLabelIndex(run != 1);
            AddVectorLabels(layout.path, scene);
            const std::vector<LabelRecord> vectorOnly = Records(layout.path);
            layout.path.AddUserFeatureLabels(*scene.features);
            runs.push_back(Records(layout.path));
            (run == 1 ? testsWalked : testsIndexed) = layout.path.GetRectangleTests();

            // Vector labels keep their places and their order.
            std::vector<LabelRecord> vectorAfter;
            for (const LabelRecord& record : runs.back())
                if (std::get<4>(record) == 0)
                    vectorAfter.push_back(record);
            EXPECT_EQ(vectorAfter, vectorOnly);
        }
        EXPECT_EQ(runs[0], runs[1]) << "index and walk";
        EXPECT_EQ(runs[0], runs[2]) << "the same input twice";
        // The index must need fewer than half the rectangle tests of the walk.
        EXPECT_LT(testsIndexed, testsWalked / 2);

        // The distinct boxes: opaque user labels, and every vector label.
        std::vector<std::pair<uint32_t, CRotatedRect>> opaque;
        std::vector<CRotatedRect> vectors;
        std::set<std::pair<uint32_t, std::vector<int>>> seen;
        int translucent = 0;
        for (const LabelRecord& record : runs[0]) {
            const std::vector<int>& corners = std::get<2>(record);
            // A label repeated under several keys is checked once, by its id and corners.
            if (!seen.insert({std::get<4>(record), corners}).second)
                continue;
            CRotatedRect rect;
            rect.SetFromCorners(corners.data());
            // Translucent user labels are only counted; they may overlap.
            if (std::get<4>(record) == 0)
                vectors.push_back(rect);
            else if (std::get<3>(record) == 255)
                opaque.push_back({std::get<4>(record), rect});
            else
                ++translucent;
        }
        EXPECT_GT(opaque.size(), 60u);
        // Each pair of opaque labels is tested once, and each opaque label against every vector
        // label.
        for (size_t i = 0; i < opaque.size(); ++i) {
            for (const CRotatedRect& vector : vectors)
                EXPECT_FALSE(opaque[i].second.Intersects(vector)) << "feature " << opaque[i].first;
            for (size_t j = i + 1; j < opaque.size(); ++j)
                EXPECT_FALSE(opaque[i].second.Intersects(opaque[j].second))
                    << "features " << opaque[i].first << " and " << opaque[j].first;
        }
        // Crowded enough that some points found no free place and were drawn translucent.
        EXPECT_GT(translucent, 0);
    }
}

// The hut's label starts 30 m east and 60 m north of its point; the track's leftmost label starts
// at the track's start, 170 m north of it.
TEST(LabelLayoutPriority, PointsArePlacedBeforeLines)
{
    Layout layout;
    auto collection = Collection([] {
        std::vector<std::unique_ptr<CUserFeature>> features;
        // The track comes first, but its best place, below its start, is the hut's own.
        features.push_back(Track(1, "Track", {{kN, 1703000}, {kN, 1709000}}));
        features.push_back(PointFeature(2, "Hut", kN - 100, 1703050, 0));
        return features;
    }());
    layout.path.AddUserFeatureLabels(*collection);
    const auto hut = UserLabels(layout.path, 2);
    ASSERT_EQ(hut.size(), 1u);
    EXPECT_EQ(hut[0]->GetRect().GetX(0), 1703080);
    EXPECT_EQ(hut[0]->GetRect().GetY(0), kN - 40);
    // The track may get several labels; the one furthest west is checked.
    const CMapLabel* first = nullptr;
    for (const CMapLabel* label : UserLabels(layout.path, 1))
        if (!first || label->GetRect().GetX(0) < first->GetRect().GetX(0))
            first = label;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetRect().GetX(0), 1703000);
    EXPECT_EQ(first->GetRect().GetY(0), kN + 50 + 120) << "above its line";
}

// A's label starts 30 m east of its point and B's 245 m west of its own. When the other holds that
// ground, each takes the mirror place: B at kE + 280, or A at kE − 245. Both stay opaque.
TEST(LabelLayoutPriority, TheEarlierFeatureWinsAContestedPlace)
{
    for (bool aFirst : {true, false}) {
        SCOPED_TRACE(aFirst ? "A first" : "B first");
        Layout layout;
        std::vector<std::unique_ptr<CUserFeature>> features;
        // A wants the right of its symbol, B (250 m east) its left: the same ground.
        features.push_back(PointFeature(1, "Hut", kN, kE, 0));
        features.push_back(PointFeature(2, "Hut", kN, kE + 250, 5));
        if (!aFirst)
            std::swap(features[0], features[1]);
        auto collection = Collection(std::move(features));
        layout.path.AddUserFeatureLabels(*collection);
        const auto a = UserLabels(layout.path, 1);
        const auto b = UserLabels(layout.path, 2);
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        if (aFirst) {
            EXPECT_EQ(a[0]->GetRect().GetX(0), kE + 30) << "A keeps its own layout";
            EXPECT_EQ(b[0]->GetRect().GetX(0), kE + 280) << "B moves to its right";
        } else {
            EXPECT_EQ(b[0]->GetRect().GetX(0), kE + 5) << "B keeps its own layout";
            EXPECT_EQ(a[0]->GetRect().GetX(0), kE - 245) << "A moves to its left";
        }
        EXPECT_EQ(a[0]->GetAlpha(), 255);
        EXPECT_EQ(b[0]->GetAlpha(), 255);
    }
}

TEST(LineLabelDrawing, TheInkFollowsTheLine)
{
    for (double degrees : {25.0, -35.0}) {
        SCOPED_TRACE(degrees);
        FakeLabelViewport viewport;
        CProjectedPath path(&viewport); // the font's own widths
        path.SetViewRect(&kView);
        const double a = degrees * M_PI / 180;
        // Rising lines start 2500 m south of kN and falling ones 2500 m north, so the 7000 m line
        // stays in the view.
        const int north = degrees > 0 ? kN - 2500 : kN + 2500;
        auto track = Track(1, "Tongariro Northern Circuit",
                           {{north, 1702500}, {north + static_cast<int>(7000 * std::sin(a)),
                                               1702500 + static_cast<int>(7000 * std::cos(a))}});
        ASSERT_TRUE(path.PlaceLineLabel(*track));
        const auto labels = UserLabels(path, 1);
        ASSERT_FALSE(labels.empty());
        const CRotatedRect& box = labels[0]->GetRect();
        const double baseline = std::atan2(box.GetY(1) - box.GetY(0), box.GetX(1) - box.GetX(0)) * 180 / M_PI;
        // The box's baseline must match the line's direction to half a degree.
        EXPECT_NEAR(baseline, degrees, 0.5);

        // 0.1 pixels a metre: the 8 × 6 km view in 800 × 600 pixels.
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // kView's top-left corner maps to pixel (0, 0), with north up.
            painter.setWorldTransform(QTransform::fromTranslate(-kView.left, -kView.top) *
                                      QTransform::fromScale(0.1, -0.1));
            // Every key of the map is drawn, so every label of the track is drawn.
            std::vector<CStringX> keys;
            for (const auto& entry : path.GetLabelMap())
                keys.push_back(entry.first);
            path.DrawSegments(painter, keys);
        }
        EXPECT_GT(render_test::InkCount(image, 0xFFFFFFFF), 200);
        // The drawn ink's direction must lie within 2 degrees of the box's baseline.
        EXPECT_NEAR(render_test::InkDirection(image, 0xFFFFFFFF), baseline, 2.0);
    }
}

} // namespace label_layout_test
