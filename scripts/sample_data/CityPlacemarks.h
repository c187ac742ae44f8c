// Reads the towns of one country from a city placemark cache (a big-endian Qt
// data stream: a magic number and version, then one record per city with its
// name, position in radians, feature class, country code and population).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::sample {

struct Town {
    std::string name; // UTF-8
    double lon = 0;   // degrees
    double lat = 0;
    int64_t population = 0;
};

// The towns whose country code is the given one, in file order. False, with a
// reason, for a file that cannot be read, has another magic number or
// version, or ends inside a record.
bool ReadCityPlacemarks(const std::string& path, const std::string& countryCode, std::vector<Town>& towns,
                        std::string* reason);

} // namespace tarnwick::sample
