// What the tests of which stored feature an imported one is share: the
// import answered Yes through the menu, the stored features of a name read by
// the test's own connection, and GPX points, routes and tracks with the
// values a planner gives them, placed about the fixture map.
#pragma once

#include "ImportStoreFixture.h"

#include "geodata/features/GarminSymbols.h"

namespace import_store_test {

inline constexpr double k2Metres = 0.000018;
inline constexpr double k45Metres = 0.000405;
// 0.6 m north: within the metre two places of one point may differ by.
inline constexpr double kUnderAMetre = 0.0000054;
// About 300 m and 200 m east at the fixture's 41° S (a degree of longitude is 84.0 km there).
inline constexpr double k300MetresEast = 0.00357;
inline constexpr double k200MetresEast = 0.00238;
// Half a metre north (0.555 m): two points this far apart are two places, each within a metre of the other.
inline constexpr double kHalfAMetre = 0.000005;

// A GPX point element (wpt or rtept) with its name and whatever else it holds.
inline std::string GpxPoint(const std::string& element, const std::string& name, double north, double east,
                     const std::string& inner = "")
{
    return "<" + element + " " + At(north, east) + ">" + inner + (name.empty() ? "" : "<name>" + name + "</name>") +
           "</" + element + ">";
}

inline std::string GpxRoute(const std::string& name, const std::string& points, const std::string& inner = "")
{
    return "<rte>" + (name.empty() ? "" : "<name>" + name + "</name>") + inner + points + "</rte>\n";
}

// A track of the name, or, where the element says so, of that description alone.
inline std::string GpxTrack(const std::string& name, const std::vector<std::pair<double, double>>& places,
                     const std::string& element = "name")
{
    std::string points;
    for (const auto& [north, east] : places)
        points += "<trkpt " + At(north, east) + "/>";
    return "<trk><" + element + ">" + name + "</" + element + "><trkseg>" + points + "</trkseg></trk>\n";
}

// Route points in a line north from the place, each a step apart; named by the prefix and their number.
inline std::string RoutePointLine(const std::string& prefix, int count, double north, double east, double step)
{
    std::string points;
    for (int i = 0; i < count; ++i)
        points += GpxPoint("rtept", prefix.empty() ? "" : prefix + std::to_string(i + 1), north + i * step, east);
    return points;
}

inline bool HasMark(const std::string& name)
{
    return name.rfind("**", 0) == 0;
}

class ImportIdentity : public ImportStore {
protected:
    // Every row of the file imported (Ctrl+A, Import), Yes to the question
    // whether to overwrite; the names the window listed.
    std::vector<std::string> ImportAnsweringYes(const std::string& file)
    {
        boxes.SetAnswer(MessageAnswer::Yes);
        std::vector<std::string> listed = ImportThroughMenu(kImportFromFileCommand, file);
        boxes.SetAnswer(MessageAnswer::Ok);
        return listed;
    }
    // The features, read by the test's own connection, whose short name (or name, without one) is the text.
    std::vector<CUserFeature*> Named(std::vector<std::unique_ptr<CUserFeature>>& keep, const std::string& text)
    {
        std::vector<CUserFeature*> named;
        for (const auto& [id, feature] : ById(keep))
            if ((feature->GetShortName().IsEmpty() ? feature->GetName() : feature->GetShortName()) == text)
                named.push_back(feature);
        return named;
    }
    // The texts the boxes said since the count.
    std::vector<std::string> SaidSince(size_t count)
    {
        std::vector<std::string> said;
        for (size_t box = count; box < boxes.Count(); ++box)
            said.push_back(boxes.Requests()[box].text.substr(0, 40));
        return said;
    }
};

inline constexpr const char* kQuestionStart = "You have selected import features that c";

// A route point's height, comment and symbol as a GPX file gives them, each
// left out when it gives none.
struct PointValues {
    int height = 0;
    std::string comment;
    std::string symbol;
};

inline std::string ValueElements(const PointValues& values)
{
    return (values.height != 0 ? "<ele>" + std::to_string(values.height) + "</ele>" : "") +
           (values.comment.empty() ? "" : "<cmt>" + values.comment + "</cmt>") +
           (values.symbol.empty() ? "" : "<sym>" + values.symbol + "</sym>");
}

struct ValuedPoint {
    std::string name;
    double north;
    double east;
    PointValues values;
};

struct ValuedRoute {
    std::string name;
    std::vector<ValuedPoint> points;
};

inline std::string GpxValuedRoute(const ValuedRoute& route)
{
    std::string points;
    for (const ValuedPoint& point : route.points)
        points += GpxPoint("rtept", point.name, point.north, point.east, ValueElements(point.values));
    return GpxRoute(route.name, points);
}

// Whether the stored point holds every value the file's point gives, at the file's place.
inline bool HoldsWhatTheFileGives(const CUserFeature& stored, const ValuedPoint& point)
{
    const PointValues& values = point.values;
    return stored.GetShortName() == point.name && IsAt(stored, {point.name, point.north, point.east}) &&
           (values.height == 0 || stored.RootRef().altitude == values.height) &&
           (values.comment.empty() || stored.GetDescription() == values.comment) &&
           (values.symbol.empty() || GarminSymbolName(stored.GetSymbol()) == values.symbol);
}

} // namespace import_store_test
