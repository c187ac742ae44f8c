// Gazetteer tables written for the search tests, and a map view that records
// what the searches ask of it.
#pragma once

#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPoint.h"
#include "support/TableFileWriter.h"
#include "tools/search/SearchMapView.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace searchtest {

// Degrees to the tables' angle units (180/2^31 degrees).
inline int32_t Units(double degrees)
{
    return static_cast<int32_t>(std::llround(degrees * 2147483648.0 / 180.0));
}

struct Place {
    std::string category;
    std::string name;
    double latitude;
    double longitude;
};

struct Road {
    std::string name;
    std::string crossroad;
    double latitude;
    double longitude;
};

inline TableFileWriter PlacesTable(const std::vector<Place>& places)
{
    TableFileWriter writer({{1, "Category"}, {1, "Name"}, {3, "East"}, {3, "North"}});
    for (const Place& place : places)
        writer.Text(place.category).Text(place.name).Int(Units(place.longitude)).Int(Units(place.latitude));
    return writer;
}

inline TableFileWriter RoadsTable(const std::vector<Road>& roads)
{
    TableFileWriter writer({{1, "Name"}, {1, "Crossroad"}, {3, "East"}, {3, "North"}});
    for (const Road& road : roads)
        writer.Text(road.name).Text(road.crossroad).Int(Units(road.longitude)).Int(Units(road.latitude));
    return writer;
}

struct Address {
    std::string text; // as printed: "12", "3/12", "10-20", "2/10-4/10"
    double latitude;
    double longitude;
};

// The bytes of one address in a street's blob: its text, a NUL, latitude
// and longitude as little-endian int32.
inline std::string AddressBytes(const Address& address)
{
    std::string bytes = address.text;
    bytes.push_back('\0');
    for (int32_t value : {Units(address.latitude), Units(address.longitude)}) {
        uint32_t bits = static_cast<uint32_t>(value);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
    }
    return bytes;
}

struct Street {
    Street(std::string name, std::vector<Address> addresses, std::string tail = {})
        : name(std::move(name)), addresses(std::move(addresses)), tail(std::move(tail))
    {
    }
    std::string name; // "Main Street, Townsville"
    std::vector<Address> addresses;
    // Bytes appended after the addresses (a damaged end).
    std::string tail;
};

inline TableFileWriter AddressesTable(const std::vector<Street>& streets)
{
    TableFileWriter writer({{1, "Name"}, {8, "Addresses"}});
    for (const Street& street : streets) {
        std::string blob;
        for (const Address& address : street.addresses)
            blob += AddressBytes(address);
        writer.Text(street.name).Blob(blob + street.tail);
    }
    return writer;
}

// A point with its grid coordinates in the grid kind, from degrees.
inline CGeoPoint GridPoint(double latitude, double longitude, int gridKind = csNZTM)
{
    CGeoPoint point(Units(latitude), Units(longitude), 0, 0.0);
    point.EnsureGrid(gridKind);
    return point;
}

// Wellington's centre.
constexpr double kWellingtonLatitude = -41.2865;
constexpr double kWellingtonLongitude = 174.7762;

class FakeSearchMap : public tarnwick::ISearchMapView {
public:
    struct GoTo {
        int north;
        int east;
        bool force;
    };
    struct NewPoint {
        CStringX name;
        CStringX description;
        int north;
        int east;
    };

    CGeoPoint centre = GridPoint(kWellingtonLatitude, kWellingtonLongitude);
    std::vector<GoTo> goTos;
    std::vector<NewPoint> newPoints;
    // Every call, in order: "go" or "new".
    std::vector<std::string> calls;

    CGeoPoint GetSearchCentre() override { return centre; }
    void GoToPosition(int north, int east, bool force) override
    {
        goTos.push_back({north, east, force});
        calls.push_back("go");
    }
    void CreateFeatureFromSearchResult(const CStringX& name, const CStringX& description, int north,
                                       int east) override
    {
        newPoints.push_back({name, description, north, east});
        calls.push_back("new");
    }
    bool CanStoreFeatures() override { return true; }
};

} // namespace searchtest
