/*
 * Reads an outline set of three files that share a base name: .L holds lines of float
 * longitude/latitude points in radians, .G holds polygons as lists of signed line numbers, and .N
 * holds tab-separated names keyed by polygon number. Read loads all three, decodes the lines, then
 * builds each polygon's ring by joining its lines end to end. Every count and offset is checked
 * with Fits before it is read. PolygonPlaceName reduces a polygon's colon-separated name to its
 * last meaningful part.
 */
#include "MapdataOutline.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace tarnwick::sample {

namespace {

// The first int32 of a .L file must equal this to mark coordinates in radians.
constexpr int32_t kRadians = 2;
// Only the first six bytes of each header are read: a uint32 offset and a uint16 point count.
constexpr size_t kLineHeaderSize = 28;
constexpr size_t kPolygonHeaderSize = 24;

bool LoadFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // Only a stream failure fails; an empty file loads as no bytes.
    return !in.bad();
}

// Little-endian values at an offset the caller has checked.
template <typename T>
T At(const std::string& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

bool Fits(const std::string& bytes, size_t offset, size_t size)
{
    // Written so that offset plus size cannot overflow: with 10 bytes, offset 8 and size 4 gives 4
    // > 2, so it does not fit.
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

struct Line {
    std::vector<LonLat> points;
};

bool ReadLines(const std::string& bytes, std::vector<Line>& lines, std::string* reason)
{
    if (!Fits(bytes, 0, 8) || At<int32_t>(bytes, 0) != kRadians) {
        *reason = "the .L file does not hold coordinates in radians";
        return false;
    }
    // The count is signed in the file, so a negative value is refused before it becomes a huge
    // size_t.
    const int32_t count = At<int32_t>(bytes, 4);
    if (count < 0 || !Fits(bytes, 8, static_cast<size_t>(count) * kLineHeaderSize)) {
        *reason = "the .L file's line count exceeds the file";
        return false;
    }
    lines.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t header = 8 + i * kLineHeaderSize;
        const uint32_t offset = At<uint32_t>(bytes, header);
        const uint16_t points = At<uint16_t>(bytes, header + 4);
        // Each point is 8 bytes: a float longitude, then a float latitude.
        if (!Fits(bytes, offset, size_t{points} * 8)) {
            *reason = "line " + std::to_string(i + 1) + " of the .L file runs past its end";
            return false;
        }
        lines[i].points.reserve(points);
        for (size_t k = 0; k < points; ++k) {
            const float lon = At<float>(bytes, offset + 8 * k);
            const float lat = At<float>(bytes, offset + 8 * k + 4);
            // Radians to degrees: 3.0 becomes about 171.89.
            lines[i].points.push_back({lon * 180.0 / M_PI, lat * 180.0 / M_PI});
        }
    }
    return true;
}

bool ReadNames(const std::string& path, std::map<int, std::string>& names)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string text;
    while (std::getline(in, text)) {
        // The number follows the last tab, so a name may itself hold tabs.
        const size_t tab = text.rfind('\t');
        if (tab == std::string::npos)
            continue;
        // A non-numeric tail reads as 0, and a repeated number keeps the last name.
        names[std::atoi(text.c_str() + tab + 1)] = text.substr(0, tab);
    }
    return true;
}

} // namespace

bool MapdataOutline::Read(const std::string& base, std::string* reason)
{
    std::string dummy;
    // A null reason is allowed; messages then go to a local string.
    if (!reason)
        reason = &dummy;
    // Cleared first, so a failure partway leaves only the polygons read before it.
    m_polygons.clear();
    std::string lineBytes;
    std::string polygonBytes;
    std::map<int, std::string> names;
    if (!LoadFile(base + ".L", lineBytes) || !LoadFile(base + ".G", polygonBytes) || !ReadNames(base + ".N", names)) {
        *reason = "cannot read " + base + ".L, .G or .N";
        return false;
    }
    std::vector<Line> lines;
    if (!ReadLines(lineBytes, lines, reason))
        return false;
    if (!Fits(polygonBytes, 0, 2)) {
        *reason = "the .G file is empty";
        return false;
    }
    // The polygon count is a uint16 here, unlike the .L file's int32 line count.
    const size_t count = At<uint16_t>(polygonBytes, 0);
    if (!Fits(polygonBytes, 2, count * kPolygonHeaderSize)) {
        *reason = "the .G file's polygon count exceeds the file";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const size_t header = 2 + i * kPolygonHeaderSize;
        const uint32_t offset = At<uint32_t>(polygonBytes, header);
        const uint16_t lineCount = At<uint16_t>(polygonBytes, header + 4);
        if (!Fits(polygonBytes, offset, size_t{lineCount} * 4)) {
            *reason = "polygon " + std::to_string(i + 1) + " of the .G file runs past its end";
            return false;
        }
        OutlinePolygon polygon;
        // Polygons are numbered from 1 in file order, the numbers the .N file uses.
        polygon.number = static_cast<int>(i + 1);
        // count() avoids adding an empty entry for a polygon without a name.
        polygon.name = names.count(polygon.number) ? names[polygon.number] : std::string();
        for (size_t k = 0; k < lineCount; ++k) {
            const int32_t number = At<int32_t>(polygonBytes, offset + 4 * k);
            // The sign gives the direction and the magnitude a 1-based line number: -3 means line
            // index 2, reversed. int64 keeps abs of the lowest int32 from overflowing.
            const int64_t index = std::abs(static_cast<int64_t>(number)) - 1;
            // Zero is not a line number; with it refused, the index is never negative.
            if (number == 0 || index >= static_cast<int64_t>(lines.size())) {
                *reason = "polygon " + std::to_string(i + 1) + " names line " + std::to_string(number) +
                          ", which does not exist";
                return false;
            }
            const std::vector<LonLat>& points = lines[static_cast<size_t>(index)].points;
            if (number > 0)
                polygon.ring.insert(polygon.ring.end(), points.begin(), points.end());
            else
                polygon.ring.insert(polygon.ring.end(), points.rbegin(), points.rend());
        }
        m_polygons.push_back(std::move(polygon));
    }
    return true;
}

// Takes the last non-empty colon-separated part: "Group:Island" gives "Island", "Group:" gives an
// empty name, and "Group:12" gives an empty name because the part is all digits.
std::string PolygonPlaceName(const std::string& fullName)
{
    std::string last;
    std::stringstream parts(fullName);
    for (std::string part; std::getline(parts, part, ':');)
        if (!part.empty())
            last = part;
    if (fullName.empty() || fullName.back() == ':')
        return {}; // an unnamed piece of a named group
    // An empty last part also matches here, so a name made only of colons gives an empty result.
    if (last.find_first_not_of("0123456789") == std::string::npos)
        return {};
    return last;
}

} // namespace tarnwick::sample
