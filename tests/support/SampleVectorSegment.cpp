#include "support/SampleVectorSegment.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

constexpr double kPi = 3.141592653589793;

class Generator {
public:
    explicit Generator(const SampleSegmentShape& shape) : m_shape(shape), m_random(shape.seed) {}

    int Between(int low, int high) { return low + static_cast<int>(m_random() % static_cast<unsigned>(high - low + 1)); }
    int32_t X() { return m_shape.left + Between(0, m_shape.size - 1); }
    int32_t Y() { return m_shape.bottom + Between(0, m_shape.size - 1); }

    // A line wandering from a random place with steps of up to step metres.
    VectorPartSpec Wander(int count, int step)
    {
        VectorPartSpec part;
        int64_t x = X(), y = Y();
        double heading = Between(0, 359) * kPi / 180;
        for (int i = 0; i < count; ++i) {
            part.points.push_back({Clamp(x, m_shape.left), Clamp(y, m_shape.bottom)});
            heading += (Between(0, 60) - 30) * kPi / 180;
            const double length = Between(step / 3, step);
            x += static_cast<int64_t>(length * std::cos(heading));
            y += static_cast<int64_t>(length * std::sin(heading));
        }
        return part;
    }

    // A wobbly ring about a centre.
    static VectorPartSpec Ring(int32_t cx, int32_t cy, int radius, int count)
    {
        VectorPartSpec part;
        for (int i = 0; i < count; ++i) {
            const double a = 2 * kPi * i / count;
            const double r = radius * (0.8 + 0.2 * std::sin(5 * a));
            part.points.push_back({cx + static_cast<int32_t>(r * std::cos(a)), cy + static_cast<int32_t>(r * std::sin(a))});
        }
        return part;
    }

    // A text block: the start of the baseline, its end, and one block height down.
    VectorPartSpec TextBlock(int length, int height)
    {
        const int32_t x = X(), y = Y();
        const double a = (Between(0, 40) - 20) * kPi / 180;
        return {{{x, y},
                 {x + static_cast<int32_t>(length * std::cos(a)), y + static_cast<int32_t>(length * std::sin(a))},
                 {x + static_cast<int32_t>(height * std::sin(a)), y - static_cast<int32_t>(height * std::cos(a))}},
                2};
    }

private:
    int32_t Clamp(int64_t v, int32_t low) const
    {
        return static_cast<int32_t>(std::clamp<int64_t>(v, low - 200, int64_t(low) + m_shape.size + 200));
    }

    SampleSegmentShape m_shape;
    std::mt19937 m_random;
};

const char* const kPlaces[] = {"Mount Aspiring", "Lake Wānaka", "Haast Pass", "Makarora", "Cameron Flat",
                               "Blue Pools", "Fantail Falls", "Davis Flat", "Pleasant Flat", "Thunder Creek"};

} // namespace

SampleSegmentShape DenseSampleSegmentShape()
{
    SampleSegmentShape shape;
    shape.contours = 6000;
    shape.contourPoints = 60;
    shape.roads = 1500;
    shape.tracks = 1500;
    shape.rivers = 2500;
    shape.areas = 2500;
    shape.patterns = 1000;
    shape.names = 2500;
    shape.symbols = 2500;
    return shape;
}

std::vector<VectorFeatureSpec> SampleVectorFeatures(const SampleSegmentShape& shape)
{
    Generator g(shape);
    std::vector<VectorFeatureSpec> features;
    int32_t id = 1;
    auto add = [&](uint16_t code) -> VectorFeatureSpec& {
        VectorFeatureSpec& f = features.emplace_back();
        f.id = id++;
        f.code = code;
        return f;
    };
    for (int i = 0; i < shape.contours; ++i) {
        VectorFeatureSpec& f = add(i % 9 == 0 ? 2009 : 26);
        f.height = static_cast<int16_t>(20 * g.Between(1, 100));
        f.collectable = true;
        if (i % 5 == 0)
            f.attributes.push_back({1023, 0, "supplementary"});
        f.parts.push_back(g.Wander(g.Between(shape.contourPoints, 2 * shape.contourPoints), 60));
    }
    for (int i = 0; i < shape.roads; ++i) {
        VectorFeatureSpec& f = add(2014);
        f.collectable = true;
        f.attributes = {{4000, static_cast<float>(g.Between(20, 40)), std::nullopt},
                        {1080, 0, i % 3 ? "sealed" : "metalled"},
                        {1123, 0, std::string(kPlaces[i % 10]) + " Road"}};
        if (i % 7 == 0)
            f.attributes.push_back({1083, 0, "state highway"});
        f.parts.push_back(g.Wander(g.Between(10, 40), 300));
    }
    for (int i = 0; i < shape.tracks; ++i) {
        VectorFeatureSpec& f = add(i % 2 ? 171 : 8);
        f.attributes = {{1101, 0, i % 3 ? "foot" : "vehicle"}, {1008, 0, i % 3 ? "foot traffic" : "vehicle"}};
        f.parts.push_back(g.Wander(g.Between(10, 40), 150));
    }
    for (int i = 0; i < shape.rivers; ++i) {
        VectorFeatureSpec& f = add(i % 4 == 0 ? 122 : 2012);
        if (i % 8 == 0)
            f.attributes.push_back({1001, 0, "river"});
        f.parts.push_back(g.Wander(g.Between(10, 60), 100));
    }
    const uint16_t areaCodes[] = {3007, 3002, 332, 333, 349, 3005};
    for (int i = 0; i < shape.areas; ++i) {
        VectorFeatureSpec& f = add(areaCodes[i % 6]);
        f.hitTestable = f.collectable = true;
        const int32_t x = g.X(), y = g.Y();
        const int radius = g.Between(40, 400);
        f.parts.push_back(Generator::Ring(x, y, radius, g.Between(24, 80)));
        if (i % 3 == 0)
            f.parts.push_back(Generator::Ring(x, y, radius / 3, 12));
    }
    const uint16_t patternCodes[] = {308, 321, 338, 342, 348, 339};
    for (int i = 0; i < shape.patterns; ++i) {
        VectorFeatureSpec& f = add(patternCodes[i % 6]);
        f.hitTestable = true;
        f.parts.push_back(Generator::Ring(g.X(), g.Y(), g.Between(100, 500), g.Between(24, 60)));
    }
    const uint16_t nameCodes[] = {2003, 2006, 2010, 2044, 2027};
    for (int i = 0; i < shape.names; ++i) {
        VectorFeatureSpec& f = add(nameCodes[i % 5]);
        const std::string name = kPlaces[i % 10];
        f.attributes = {{1123, 0, i % 11 == 0 ? name + "\t" + kPlaces[(i + 3) % 10] : name}};
        f.label = name;
        f.parts.push_back(g.TextBlock(40 * static_cast<int>(name.size()), i % 11 == 0 ? 300 : 150));
    }
    const uint16_t symbolCodes[] = {106, 168, 12, 32, 160, 45};
    for (int i = 0; i < shape.symbols; ++i) {
        VectorFeatureSpec& f = add(symbolCodes[i % 6]);
        f.parts.push_back({{{g.X(), g.Y()}}, 2});
    }
    return features;
}
