// Helpers shared by the user-feature tests: positions in degrees, a feature
// with every stored field set to something unusual, and a manager that
// resolves ids from its cache.
#pragma once

#include "foundation/ObjectManager.h"
#include "geodata/coords/Projections.h"
#include "geodata/features/UserFeature.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::test {

// Resolves ids from its cache only, as the document does for cached
// features: one at a time and a collection's range at once.
class CacheOnlyManager : public CObjectManager {
public:
    CDatabaseObject* GetObject(const tarnwick::ObjectClass*, uint32_t id) override { return FindCached(id); }
    void LoadRange(CDatabaseObjectCollection* collection, int first, int last) override
    {
        ResolveFromCacheAndDatabase(nullptr, collection, first, last);
    }
};

inline CGeoPoint PointAt(double latitude, double longitude, int altitude = 0, double time = 0)
{
    int lat = 0;
    int lon = 0;
    EXPECT_TRUE(tarnwick::DegreesToSemicircles(latitude, longitude, &lat, &lon));
    return CGeoPoint(lat, lon, altitude, time);
}

// Ground positions of the geometry, text and drawing tests: NZTM metres near Wellington.
constexpr int kNorth = 5430000;
constexpr int kEast = 1750000;

// The point at NZTM ground metres, with its grid coordinates made valid.
inline CGeoPoint Ground(int north, int east, int altitude = 0, double time = 0)
{
    CGeoPoint point;
    EXPECT_TRUE(point.SetFromGrid(east, north, altitude, time, csNZTM));
    return point;
}

const std::string kOhau = "\xC5\x8Chau";      // Ōhau
const std::string kTawhiti = "T\xC4\x81whiti"; // Tāwhiti

// Every stored field set, with a macron group, negative colours and
// settings, and every flag; the root is the given point.
inline void FillEverything(CUserFeature& feature, const std::string& name, const CGeoPoint& root)
{
    feature.SetName(name);
    feature.SetDescription("Line 1\r\nLine 2 & <b>");
    feature.SetRoot(root);
    feature.SetGroup1("Canterbury");
    feature.SetGroup2(kTawhiti);
    feature.SetShortName("OHAU");
    feature.SetFontSize(100);
    feature.SetFontColor(-1);
    feature.SetTrackColor(255);
    feature.SetReportPrintOrder(2);
    feature.SetSymbol(8255);
    feature.SetPhotoPaths(CStringXVector{"a.jpg", "b c.jpg"});
    feature.SetGpsColor(12);
    feature.SetGpsProximity(100);
    feature.SetLayout(3);
    feature.SetLineStyle(5);
    feature.SetLink("https://example.org/?a=1&b=2");
    feature.SetPopupFile("/home/user/popup.html");
    feature.SetAlpha(64);
    feature.SetFlyPitchAngle(-20);
    feature.SetFlySpeed(30);
    feature.SetFlyClearance(500);
    feature.SetPresentPoint(true);
    feature.SetDontShowName(true);
    feature.SetHideOnScreen(true);
    feature.SetHideOnPrintout(true);
}

} // namespace tarnwick::test
