// The user-feature types, label layouts and line styles with their names,
// and the type lists the property dialogs offer.
#pragma once

#include "foundation/NameCodeVector.h"

#include <string_view>

enum UserFeatureType : int {
    uftUnassigned = 0,
    uftHut = 1,
    uftCampSite = 2,
    uftBivvyRock = 3,
    uftTrack = 4,
    uftRoute = 5,
    uftPlace = 6,
    uftRiverCrossing = 7,
    uftBridge = 8,
    uftInformation = 9,
    uftNavigationRoute = 10,
    uftGeocache = 11,
};
constexpr int kUserFeatureTypeCount = 12;
constexpr int kLabelLayoutCount = 8;
constexpr int kLineStyleCount = 8;

// 1 for tracks and routes (a point path), 2 for navigation routes (child points), 0 for points.
int UserFeatureKind(int type);
// 1 for "Track" or "Route", 2 for "Navigation route", else 0 (exact comparison).
int IsPathTypeName(std::string_view name);
// The type's name ("Camp site"); an empty text for a value outside 0..11.
const char* UserFeatureTypeName(int type);
// The first type whose name equals the text exactly; 6 (Place) when none does.
int UserFeatureTypeFromName(std::string_view name);

// "Right level" .. "Left down"; an empty text outside 0..7.
const char* LabelLayoutName(int layout);
// The layout of that name; 0 when none matches.
int LabelLayoutFromName(std::string_view name);
// "Normal" .. "Extra thick dashed" (style s > 3 is the dashed form of s - 4); empty outside 0..7.
const char* LineStyleName(int style);
// The style of that name; -1 when none matches.
int LineStyleFromName(std::string_view name);

// Each empties the list and adds the {name, type} pairs its dialog offers.
void FillTrackTypeList(CNameCodeVector& list);
void FillPointTypeList(CNameCodeVector& list);
void FillNavRouteTypeList(CNameCodeVector& list);
