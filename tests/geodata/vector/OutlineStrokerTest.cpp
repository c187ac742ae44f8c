// Stroke outlines and arcs made by our own code against the painter's own:
// the same points to the last bit, so that filled they are the same picture.
#include "geodata/vector/ArcCurves.h"
#include "geodata/vector/OutlineStroker.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace outline_stroker_test {

namespace {

// The sink records each move, line and cubic from our stroker into a QPainterPath, so our outline
// can be compared element by element with QPainterPathStroker's.
class PathSink : public tarnwick::IOutlineSink {
public:
    void MoveTo(QPointF point) override { path.moveTo(point); }
    void LineTo(QPointF point) override { path.lineTo(point); }
    void CubicTo(QPointF c1, QPointF c2, QPointF end) override { path.cubicTo(c1, c2, end); }
    QPainterPath path;
};

// Where two paths first differ, or empty when they are the same to the bit.
std::string FirstDifference(const QPainterPath& ours, const QPainterPath& painters)
{
    // The element counts are compared first. Then each element's type and coordinates must be
    // exactly equal, with no tolerance.
    if (ours.elementCount() != painters.elementCount())
        return std::to_string(ours.elementCount()) + " elements against " + std::to_string(painters.elementCount());
    for (int i = 0; i < ours.elementCount(); ++i) {
        const QPainterPath::Element a = ours.elementAt(i);
        const QPainterPath::Element b = painters.elementAt(i);
        if (a.type != b.type || a.x != b.x || a.y != b.y)
            return "element " + std::to_string(i) + " differs";
    }
    return {};
}

// A random walk of whole and fractional steps, now and then standing still
// or turning right back, sometimes closed.
QPolygonF Walk(std::mt19937& random, int round)
{
    QPolygonF walk;
    // The start is at 50 to 149 plus a fraction, so no point falls on whole coordinates.
    QPointF at(50 + random() % 100 + 0.37, 50 + random() % 100 + 0.21);
    const int points = 2 + static_cast<int>(random() % 8);
    for (int i = 0; i < points; ++i) {
        walk << at;
        // One step in twenty stays put, giving a zero-length segment. The other steps are
        // multiples of 1.013 and 0.987, so they are never whole.
        if (random() % 20 != 0)
            at += QPointF((static_cast<int>(random() % 31) - 15) * 1.013, (static_cast<int>(random() % 31) - 15) * 0.987);
        // One point in 25 jumps back to the one before last, so the walk turns right back on
        // itself.
        if (random() % 25 == 0 && walk.size() > 1)
            at = walk[walk.size() - 2];
    }
    // Every seventh round repeats the first point at the end, closing the walk.
    if (round % 7 == 0)
        walk << walk.first();
    return walk;
}

} // namespace

TEST(OutlineStroker, OutlinesAreThePaintersForEveryCapJoinAndWidth)
{
    const Qt::PenCapStyle caps[] = {Qt::FlatCap, Qt::SquareCap, Qt::RoundCap};
    const Qt::PenJoinStyle joins[] = {Qt::RoundJoin, Qt::MiterJoin, Qt::BevelJoin};
    std::mt19937 random(1);
    for (int round = 0; round < 3000; ++round) {
        const QPolygonF walk = Walk(random, round);
        // Caps change every round and joins every third round, so each nine rounds cover all nine
        // pairs. Widths run from 1.2 to 7.1.
        QPen pen(Qt::black, 1.2 + (random() % 60) / 10.0, Qt::SolidLine, caps[round % 3], joins[(round / 3) % 3]);
        // The miter limit alternates between 5 and 2, so some sharp turns fall back from miters.
        pen.setMiterLimit(round % 2 ? 5 : 2);
        QPainterPath line;
        line.addPolygon(walk);
        const QPainterPath painters = QPainterPathStroker(pen).createStroke(line);
        PathSink ours;
        // StrokeOutline reads the points as a plain array and count and sends its outline to the
        // sink.
        tarnwick::StrokeOutline(walk.constData(), static_cast<int>(walk.size()), pen, ours);
        // A walk that never moves has no outline; the painter's is a lone start.
        if (painters.elementCount() <= 1) {
            EXPECT_EQ(ours.path.elementCount(), 0) << "round " << round;
            continue;
        }
        const std::string difference = FirstDifference(ours.path, painters);
        ASSERT_TRUE(difference.empty()) << "round " << round << ", cap " << pen.capStyle() << ", join "
                                        << pen.joinStyle() << ": " << difference;
    }
}

TEST(OutlineStroker, OnlySolidPensWithTheThreeJoinsAreTaken)
{
    EXPECT_TRUE(tarnwick::OutlineStrokable(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin)));
    EXPECT_TRUE(tarnwick::OutlineStrokable(QPen(Qt::black, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin)));
    // A dashed pen is refused, as is the SVG miter join.
    EXPECT_FALSE(tarnwick::OutlineStrokable(QPen(Qt::black, 3, Qt::DashLine)));
    EXPECT_FALSE(tarnwick::OutlineStrokable(QPen(Qt::black, 3, Qt::SolidLine, Qt::FlatCap, Qt::SvgMiterJoin)));
}

TEST(ArcCurves, ArcsAreThePaintersOwn)
{
    std::mt19937 random(5);
    // Sweeps of up to 400 degrees either way go past a full turn, and radii of 0.5 to 5 keep the
    // arcs small.
    std::uniform_real_distribution<double> angle(-360, 360), sweep(-400, 400), place(0, 500), radius(0.5, 5);
    for (int round = 0; round < 20000; ++round) {
        const double r = radius(random);
        // One round in five makes the rect 1.7 times wider than tall, so the arc is elliptical.
        const QRectF rect(place(random) - r, place(random) - r, 2 * r * (round % 5 ? 1 : 1.7), 2 * r);
        double start = angle(random);
        double length = sweep(random);
        // Every tenth start and every fifteenth sweep is snapped to a multiple of 90, so arcs
        // begin or end exactly on a quarter.
        if (round % 10 == 0)
            start = std::round(start / 90) * 90; // quarters begin and end exactly
        if (round % 15 == 0)
            length = std::round(length / 90) * 90;
        QPainterPath painters;
        // On an empty path arcTo adds a move to the arc's start and its curves. Move and line
        // elements are skipped, keeping only the curves' control points and ends.
        painters.arcTo(rect, start, length);
        std::vector<QPointF> paintersCurves; // the control points and ends the path holds
        for (int i = 0; i < painters.elementCount(); ++i)
            if (painters.elementAt(i).type != QPainterPath::MoveToElement &&
                painters.elementAt(i).type != QPainterPath::LineToElement)
                paintersCurves.push_back(painters.elementAt(i));
        // ArcCurves returns how many points it wrote, three to a curve: two control points and an
        // end. There is room for five curves.
        QPointF curves[15];
        const int count = tarnwick::ArcCurves(rect, start, length, curves);
        // The path leaves out curves that do not move at all.
        std::vector<QPointF> ours;
        // A curve is dropped when its three points coincide and equal the previous kept end (or
        // nothing has been kept yet), matching the path's leaving out curves that do not move.
        for (int i = 0; i + 2 < count; i += 3)
            if (!(curves[i] == curves[i + 1] && curves[i + 1] == curves[i + 2] &&
                  (ours.empty() ? true : ours.back() == curves[i])))
                ours.insert(ours.end(), {curves[i], curves[i + 1], curves[i + 2]});
        std::string difference;
        // Point counts are compared first, then every coordinate must match exactly.
        if (ours.size() != paintersCurves.size())
            difference = std::to_string(ours.size()) + " points against " + std::to_string(paintersCurves.size());
        for (size_t i = 0; difference.empty() && i < ours.size(); ++i)
            if (ours[i].x() != paintersCurves[i].x() || ours[i].y() != paintersCurves[i].y())
                difference = "point " + std::to_string(i) + " differs";
        ASSERT_TRUE(difference.empty()) << "round " << round << ", from " << start << " over " << length << ": "
                                        << difference;
    }
}

} // namespace outline_stroker_test
