// Reads a polygon outline in the binary form of R's map databases (the
// ".L", ".G" and ".N" files of a database such as nzHires): lines of
// longitude/latitude points, polygons made of line numbers, polygon names.
#pragma once

#include <string>
#include <vector>

namespace tarnwick::sample {

struct LonLat {
    double lon = 0; // degrees, as stored: west of 180 negative
    double lat = 0;
};

struct OutlinePolygon {
    int number = 0;   // 1-based, as in the ".N" file
    std::string name; // the full ".N" name, parts joined by ":"
    // The polygon's lines joined in order, reversed where the line number is
    // negative; not closed (the last point does not repeat the first).
    std::vector<LonLat> ring;
};

class MapdataOutline {
public:
    // Reads base + ".L", ".G" and ".N". False, with a reason, for a file that
    // is missing, cut short or inconsistent (a count or offset beyond the data,
    // a line number out of range, coordinates not in radians).
    bool Read(const std::string& base, std::string* reason);

    const std::vector<OutlinePolygon>& Polygons() const { return m_polygons; }

private:
    std::vector<OutlinePolygon> m_polygons;
};

// The last non-empty part of a polygon name when it is a name (not just a
// number): "North Island:Kapiti Island" gives "Kapiti Island"; "" when none.
std::string PolygonPlaceName(const std::string& fullName);

} // namespace tarnwick::sample
