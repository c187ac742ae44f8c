// What the import selection dialog asks of the window that opened it (the map
// view): options, the map's grid and centre, the matchers that find stored
// features, and the store that keeps one press of Import as one step.
#pragma once

#include "editing/ImportStep.h"
#include "editing/ImportWait.h"
#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <cstdint>
#include <functional>
#include <memory>

class CDatabaseObjectCollection;
class CObjectManager;
class CQuillonOptions;
class CUserFeature;
class QWidget;

namespace tarnwick {

// Two places of one import are one place when they are at most a metre apart
// (the value is squared): a file's degrees or the map's grid may round them.
inline constexpr double kSamePlace = 1.0;
inline bool IsSamePlace(const CGeoPoint& a, const CGeoPoint& b) { return a.SquaredChordTo(b) <= kSamePlace; }

// A matcher's test of a stored feature it has found: one it refuses is passed over.
using StoredFeatureTest = std::function<bool(const CUserFeature&)>;

class IImportHost {
public:
    virtual ~IImportHost() = default;

    virtual const CQuillonOptions& GetImportOptions() = 0;
    // The centre of the map shown, in its grid; the distance column measures from here.
    virtual CGeoPoint GetMapCentrePosition() = 0;
    // The grid kind of the map shown (0 without a map).
    virtual int GetMapGridKind() = 0;
    // The matchers: the stored feature a candidate stands for, with one
    // reference added, or null; a feature the test refuses is passed over.
    // A point is the nearest that bears its name (of two with short names,
    // the same short name); a candidate point without a name is a stored
    // point of its type without one at the same place. Of several at its
    // place, it is one holding every height, symbol and comment it brings,
    // and none where none does.
    virtual CUserFeature* FindExistingPoint(CUserFeature& candidate, const StoredFeatureTest& accept) = 0;
    // The stored point that a navigation route's waypoint names: one at its
    // place (within a metre) whose short name is the waypoint's, whatever
    // its name, else one whose name is; none for a waypoint without a name,
    // and none that lacks or holds otherwise a height, a symbol or a comment
    // the waypoint brings.
    virtual CUserFeature* FindExistingRoutePoint(CUserFeature& waypoint, const StoredFeatureTest& accept) = 0;
    // A route or a track of the candidate's name (both without one) that runs
    // through the candidate's places, point for point; of several, one that
    // holds everything the candidate brings, and none where none does.
    virtual CUserFeature* FindExistingNavRoute(CUserFeature& candidate, const StoredFeatureTest& accept) = 0;
    virtual CUserFeature* FindExistingTrack(CUserFeature& candidate, const StoredFeatureTest& accept) = 0;
    // The stored feature with the id, with one reference added, or null.
    virtual CUserFeature* GetStoredFeature(uint32_t id) = 0;
    virtual void GoToPosition(int north, int east) = 0;
    // The manager of the stored features (the document): a feature the
    // import creates belongs to it, so that its stored children can be had.
    virtual CObjectManager* GetFeatureManager() = 0;
    // Opens one press's step; null when nothing can be stored now.
    virtual std::unique_ptr<IImportStep> BeginImportStep() = 0;
    // Shows that a press is working, over the import window, until the
    // wait goes; nothing but the wait's own window takes input meanwhile.
    virtual std::unique_ptr<IImportWait> BeginImportWait(QWidget* window) = 0;
    // The stored feature in the property dialog of its type, with the parent
    // window; the window stores it after Save. True when it was stored.
    virtual bool ShowFeatureProperties(CUserFeature& stored, QWidget* parent) = 0;
};

} // namespace tarnwick
