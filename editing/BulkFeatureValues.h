// What the bulk properties dialog works on, without its widgets: the values
// that the features edited together share (each in a "differ" form where they
// do not), and the changes chosen, applied to one feature at a time.
#pragma once

#include "editing/DontChangeText.h"
#include "foundation/StringX.h"

#include <cstdint>

class CDatabaseObjectCollection;
class CQuillonOptions;
class CUserFeature;

namespace tarnwick {

// The three states of a flag: off, on, and differing (or left as it is).
enum BulkFlag : int { kFlagOff = 0, kFlagOn = 1, kFlagMixed = 2 };

struct BulkCommonValues {
    int32_t trackColour = kDontChangeValue;
    int32_t textColour = kDontChangeValue;
    CStringX group1 = kDontChangeText;
    CStringX group2 = kDontChangeText;
    int dontShowName = kFlagOff;
    int hideOnScreen = kFlagOff;
    int hideOnPrintout = kFlagOff;
    int presentPoint = kFlagOff;
    // kFlagMixed when some short name is not the automatic one of its name.
    int remakeShortName = kFlagOff;
    int32_t type = kDontChangeValue;
    int32_t fontSize = kDontChangeValue;
    int32_t symbol = kDontChangeValue;
    int32_t gpsColour = kDontChangeValue;
    int32_t gpsProximity = kDontChangeValue;
    int32_t alpha = kDontChangeValue;
    int32_t lineStyle = kDontChangeValue;
    // Decimal texts, empty for 0 and where the features differ.
    CStringX pitchText;
    CStringX clearanceText;
    CStringX speedText;
    // Every feature is a track or route; none is (a point list is offered).
    bool allTracks = true;
    bool allPoints = true;
};

// The values of the features of the collection that load, in order: the
// first sets each, a later one that differs turns it into its differ form
// (texts compared with regard to case).
BulkCommonValues CollectCommonValues(CDatabaseObjectCollection& features, const CQuillonOptions& options);

// What OK applies; every field starts as "leave it".
struct BulkChanges {
    CStringX group1 = kDontChangeText;
    CStringX group2 = kDontChangeText;
    int dontShowName = kFlagMixed;
    int hideOnScreen = kFlagMixed;
    int hideOnPrintout = kFlagMixed;
    int presentPoint = kFlagMixed;
    int32_t trackColour = kDontChangeValue;
    int32_t textColour = kDontChangeValue;
    int32_t fontSize = kDontChangeValue;
    int32_t gpsProximity = kDontChangeValue;
    int32_t alpha = kDontChangeValue;
    int32_t gpsColour = kDontChangeValue;
    int32_t symbol = kDontChangeValue;
    int32_t type = kDontChangeValue;
    int32_t lineStyle = kDontChangeValue;
    int32_t pitch = kDontChangeValue;
    int32_t clearance = kDontChangeValue;
    int32_t speed = kDontChangeValue;
    bool clearDescriptions = false;
    bool remakeShortNames = false;
};

// Sets the chosen fields of the feature; the fly parameters only on tracks,
// routes and navigation routes, the short name remade with the limit of the
// type the feature now has.
void ApplyBulkChanges(CUserFeature& feature, const BulkChanges& changes, const CQuillonOptions& options);

// The GPS name limit of a type: the track limit for tracks and routes, the
// route limit for navigation routes, the point limit for the rest.
int BulkGpsNameLimit(int type, const CQuillonOptions& options);

} // namespace tarnwick
