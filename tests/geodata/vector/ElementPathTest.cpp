// Element paths built by the same calls as a QPainterPath hold the same
// elements, so that our rasterisers and the painter draw the same figures.
#include "geodata/vector/ElementPath.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <random>
#include <string>

namespace element_path_test {

namespace {

using tarnwick::ElementPath;

std::string Describe(const QPainterPath::Element& e)
{
    return std::to_string(e.type) + "(" + std::to_string(e.x) + "," + std::to_string(e.y) + ")";
}

void ExpectSameElements(const ElementPath& ours, const QPainterPath& theirs, const std::string& context)
{
    const auto elements = ours.Elements();
    // A QPainterPath keeps an implicit first move to (0, 0) once it has held anything.
    const bool implicitStart = theirs.elementCount() == 1 && elements.empty();
    ASSERT_TRUE(implicitStart || static_cast<int>(elements.size()) == theirs.elementCount()) << context;
    for (size_t i = 0; i < elements.size(); ++i) {
        const QPainterPath::Element e = theirs.elementAt(static_cast<int>(i));
        ASSERT_TRUE(elements[i].type == e.type && elements[i].x == e.x && elements[i].y == e.y)
            << context << " element " << i << ": " << Describe(elements[i]) << " against " << Describe(e);
    }
    EXPECT_EQ(ours.IsEmpty(), theirs.isEmpty()) << context;
    if (!elements.empty())
        EXPECT_EQ(ours.ControlPointRect(), theirs.controlPointRect()) << context;
}

// Random figures as the batches make them: polylines whose points repeat or
// differ by less than QPointF tells apart, closed rings, ellipses (some of no
// size) and single points, built into both paths at once.
TEST(ElementPath, BuildsTheElementsQPainterPathBuilds)
{
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> coordinate(-50, 50);
    std::uniform_int_distribution<int> pick(0, 9);
    for (int round = 0; round < 2000; ++round) {
        ElementPath ours;
        QPainterPath theirs;
        std::string steps;
        const int figures = 1 + pick(random);
        for (int f = 0; f < figures; ++f) {
            const QPointF start(coordinate(random), coordinate(random));
            if (pick(random) == 0) {
                const double r = pick(random) < 2 ? 0 : 1 + pick(random);
                ours.AddEllipse(start, r, r);
                theirs.addEllipse(start, r, r);
                steps += "E";
                continue;
            }
            ours.MoveTo(start);
            theirs.moveTo(start);
            steps += "M";
            QPointF last = start;
            const int points = pick(random);
            for (int p = 0; p < points; ++p) {
                const int kind = pick(random);
                QPointF next(coordinate(random), coordinate(random));
                if (kind == 0)
                    next = last;
                else if (kind == 1)
                    next = last + QPointF(1e-14, 0);
                else if (kind == 2)
                    next = start;
                ours.LineTo(next);
                theirs.lineTo(next);
                last = next;
                steps += "L";
                // Bounds asked for part way must follow the points added after.
                if (kind == 3)
                    ASSERT_EQ(ours.ControlPointRect(), theirs.controlPointRect()) << "round " << round << " " << steps;
            }
            if (pick(random) < 4) {
                ours.CloseFigure();
                theirs.closeSubpath();
                steps += "C";
            }
            if (!ours.IsEmpty() && pick(random) < 3)
                ASSERT_EQ(ours.ControlPointRect(), theirs.controlPointRect()) << "round " << round << " " << steps;
        }
        ExpectSameElements(ours, theirs, "round " + std::to_string(round) + " " + steps);
        ExpectSameElements(ElementPath(ours.ToPath()), theirs, "copied, round " + std::to_string(round));
        if (HasFailure())
            return;
    }
}

TEST(ElementPath, ClearedStartsAfresh)
{
    ElementPath ours;
    ours.MoveTo({1, 2});
    ours.LineTo({3, 4});
    ours.CloseFigure();
    EXPECT_EQ(ours.ControlPointRect(), QRectF(1, 2, 2, 2));
    ours.Clear();
    EXPECT_TRUE(ours.IsEmpty());
    ours.MoveTo({5, 6});
    ours.LineTo({7, 8});
    QPainterPath theirs;
    theirs.moveTo(5, 6);
    theirs.lineTo(7, 8);
    ExpectSameElements(ours, theirs, "after clearing");
}

TEST(ElementPath, PointsQPainterPathRefusesAreLeftOut)
{
    ElementPath ours;
    ours.MoveTo({qQNaN(), 0});
    ours.MoveTo({1, 1});
    ours.LineTo({qInf(), 2});
    ours.LineTo({1e200, 2});
    ours.LineTo({2, 2});
    ASSERT_EQ(ours.Elements().size(), 2u);
    EXPECT_EQ(QPointF(ours.Elements()[1]), QPointF(2, 2));
}

} // namespace

} // namespace element_path_test
