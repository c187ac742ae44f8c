// Gazetteer tables written for the search tests, and a map view that records
// what the searches ask of it.
#pragma once

#include "geodata/coords/Projections.h"
#include "geodata/geometry/GeoPoint.h"
#include "support/TableFileWriter.h"
#include "tools/search/SearchMapView.h"

#include <cmath>
#include <string>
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
};

} // namespace searchtest
