// Clipping filled rings to segment rectangles: what is left fills exactly
// the part of the area inside, concave shapes included.
#include "GroundOutline.h"
#include "RingClip.h"

#include <gtest/gtest.h>

namespace ring_clip_test {

namespace {

using namespace tarnwick::sample;

std::vector<QPointF> Points(const Ring& ring)
{
    std::vector<QPointF> points;
    for (const CDigitalMapPoint& p : ring)
        points.emplace_back(p.x, p.y);
    return points;
}

double Area(const Ring& ring)
{
    return ring.size() < 3 ? 0.0 : RingArea(Points(ring));
}

// A U open to the north: arms 0..30 and 60..90 wide, up to y 90, joined below y 30.
const Ring kU = {{0, 0}, {90, 0}, {90, 90}, {60, 90}, {60, 30}, {30, 30}, {30, 90}, {0, 90}};

TEST(RingClip, KeepsTheAreaInsideTheRectangle)
{
    struct Case {
        const char* what;
        Ring ring;
        int left, bottom, right, top;
        double area;
    };
    const Case cases[] = {
        {"square across a corner", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 50, -10, 150, 60, 50.0 * 60},
        {"square inside", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 0, 0, 100, 100, 100},
        {"square outside", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 30, 0, 100, 100, 0},
        // Covers the rectangle but for its corner beyond x + y = 150.
        {"triangle over all but a corner", {{-50, -50}, {150, 0}, {0, 150}}, 0, 0, 100, 100, 10000 - 0.5 * 50 * 50},
        {"the U's two arms above its base", kU, -10, 50, 100, 100, 2 * 30.0 * 40},
        {"the U's base", kU, -10, -10, 100, 20, 90.0 * 20},
    };
    for (const Case& c : cases) {
        const Ring clipped = ClipRingToRect(c.ring, c.left, c.bottom, c.right, c.top);
        if (c.area == 0) {
            EXPECT_LT(clipped.size(), 3u) << c.what;
            continue;
        }
        EXPECT_NEAR(Area(clipped), c.area, 1e-9) << c.what;
        for (const CDigitalMapPoint& p : clipped) {
            EXPECT_GE(p.x, c.left) << c.what;
            EXPECT_LE(p.x, c.right) << c.what;
            EXPECT_GE(p.y, c.bottom) << c.what;
            EXPECT_LE(p.y, c.top) << c.what;
        }
    }
}

TEST(RingClip, ConcaveAreaStaysOneRingThatLeavesTheGapEmpty)
{
    const Ring arms = ClipRingAtY(kU, 50, true);
    const std::vector<QPointF> points = Points(arms);
    EXPECT_TRUE(RingContains(points, QPointF(15, 70)));
    EXPECT_TRUE(RingContains(points, QPointF(75, 70)));
    EXPECT_FALSE(RingContains(points, QPointF(45, 70))); // between the arms
    EXPECT_FALSE(RingContains(points, QPointF(45, 40)));
}

} // namespace

} // namespace ring_clip_test
