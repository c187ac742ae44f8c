#include "geodata/geometry/AltitudeSmoothing.h"

#include "geodata/geometry/Geometry.h"

#include <algorithm>

namespace tarnwick {
namespace {

// Squared metres: window ends exactly 80 m apart still count.
constexpr int64_t kSquaredReach = 6400;
// Points per leaf of the box tree; the partial blocks at a range's ends are
// read point by point, which keeps the tree a fraction of the path's size.
constexpr int kBlockPoints = 16;
constexpr int kRoundsOneByOne = 64;

} // namespace

AltitudeSmoothing::AltitudeSmoothing(const std::vector<CGeoPoint>& points) : m_points(points)
{
    const int count = static_cast<int>(points.size());
    m_altitudeSums.resize(points.size() + 1);
    for (size_t i = 0; i < points.size(); ++i)
        m_altitudeSums[i + 1] = m_altitudeSums[i] + points[i].altitude;
    m_blockCount = (count + kBlockPoints - 1) / kBlockPoints;
    m_blockTree.resize(2 * static_cast<size_t>(m_blockCount));
    for (int block = 0; block < m_blockCount; ++block) {
        const int first = block * kBlockPoints;
        const int last = std::min(first + kBlockPoints, count) - 1;
        Box box = PointBox(first);
        for (int i = first + 1; i <= last; ++i)
            box = Join(box, PointBox(i));
        m_blockTree[static_cast<size_t>(m_blockCount + block)] = box;
    }
    for (int node = m_blockCount - 1; node > 0; --node)
        m_blockTree[static_cast<size_t>(node)] =
            Join(m_blockTree[static_cast<size_t>(2 * node)], m_blockTree[static_cast<size_t>(2 * node + 1)]);
}

int AltitudeSmoothing::At(int index) const
{
    const int rounds = WindowRounds(index);
    const int first = std::max(index - rounds, 0);
    const int last = std::min(index + rounds, static_cast<int>(m_points.size()) - 1);
    const int64_t sum = m_altitudeSums[static_cast<size_t>(last) + 1] - m_altitudeSums[static_cast<size_t>(first)];
    return static_cast<int>(sum / (last - first + 1));
}

AltitudeSmoothing::Box AltitudeSmoothing::Join(const Box& a, const Box& b)
{
    return {std::min(a.minEast, b.minEast), std::max(a.maxEast, b.maxEast), std::min(a.minNorth, b.minNorth),
            std::max(a.maxNorth, b.maxNorth)};
}

AltitudeSmoothing::Box AltitudeSmoothing::PointBox(int index) const
{
    const CGeoPoint& point = m_points[static_cast<size_t>(index)];
    return {point.east, point.east, point.north, point.north};
}

AltitudeSmoothing::Box AltitudeSmoothing::RangeBox(int first, int last) const
{
    Box box = PointBox(first);
    int at = first + 1;
    for (; at <= last && at % kBlockPoints != 0; ++at)
        box = Join(box, PointBox(at));
    if (at > last)
        return box;
    // at starts a block; the blocks that lie wholly inside come from the tree.
    const int firstBlock = at / kBlockPoints;
    const int endBlock = (last + 1) / kBlockPoints;
    for (int l = firstBlock + m_blockCount, r = endBlock + m_blockCount; l < r; l /= 2, r /= 2) {
        if (l % 2 == 1)
            box = Join(box, m_blockTree[static_cast<size_t>(l++)]);
        if (r % 2 == 1)
            box = Join(box, m_blockTree[static_cast<size_t>(--r)]);
    }
    for (at = std::max(at, endBlock * kBlockPoints); at <= last; ++at)
        box = Join(box, PointBox(at));
    return box;
}

bool AltitudeSmoothing::RoundsStayClose(int index, int first, int last) const
{
    const int end = static_cast<int>(m_points.size()) - 1;
    const Box before = RangeBox(std::max(index - last, 0), std::max(index - first, 0));
    const Box after = RangeBox(std::min(index + first, end), std::min(index + last, end));
    // The farthest two points of the boxes can be apart.
    const int64_t east = std::max(static_cast<int64_t>(after.maxEast) - before.minEast,
                                  static_cast<int64_t>(before.maxEast) - after.minEast);
    const int64_t north = std::max(static_cast<int64_t>(after.maxNorth) - before.minNorth,
                                   static_cast<int64_t>(before.maxNorth) - after.minNorth);
    return static_cast<WideInt>(east) * east + static_cast<WideInt>(north) * north <= kSquaredReach;
}

int AltitudeSmoothing::WindowRounds(int index) const
{
    const int end = static_cast<int>(m_points.size()) - 1;
    // After this many rounds the window is the whole path.
    const int whole = std::max(index, end - index);
    // Points a metre or more apart end their windows within a few dozen
    // rounds: those are taken one by one, each a single distance.
    int rounds = 0;
    for (const int plain = std::min(whole, kRoundsOneByOne); rounds < plain; ++rounds)
        if (!RoundsStayClose(index, rounds + 1, rounds + 1))
            return rounds;
    int step = 1;
    while (rounds < whole) {
        const int last = std::min(rounds + step, whole);
        if (RoundsStayClose(index, rounds + 1, last)) {
            rounds = last;
            step = std::min(step, whole) * 2;
        } else if (last == rounds + 1) {
            break; // the next round's ends lie more than 80 m apart
        } else {
            step = (last - rounds) / 2;
        }
    }
    return rounds;
}

} // namespace tarnwick
