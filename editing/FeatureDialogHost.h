// What a user-feature dialog asks of the window that opened it (the map
// view): the program options, the "User features" table, the undo step of an
// edit, the map shown (its series, centre and sheets, for typed coordinates),
// going to a place, and the step of an edit of many features at once. The
// single-feature dialogs never store a feature: their caller does.
#pragma once

#include "editing/ImportStep.h"
#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <memory>

class CDatabaseObjectCollection;
class CMemoryTable;
class CQuillonOptions;
class CSourceMap;
class CUserFeature;

namespace tarnwick {

class IFeatureDialogHost {
public:
    virtual ~IFeatureDialogHost() = default;

    virtual const CQuillonOptions& GetFeatureOptions() = 0;
    // One row per stored feature.
    virtual const CMemoryTable& GetFeatureTable() = 0;
    // Records one undo step of the kind for the stored feature about to be
    // changed, holding the copy of it as it still is (its children unloaded).
    virtual void PushFeatureUndo(CUserFeature& feature, int kind, std::unique_ptr<CUserFeature> before) = 0;

    // The series shown, whose projections and datums typed coordinates may
    // use; null without a map.
    virtual const CSourceMap* GetCurrentSeries() = 0;
    // The centre of the map shown, in its grid: short grid references are
    // completed around it.
    virtual CGeoPoint GetViewportCentre() = 0;
    // The "Sheets" table, whose sheet names a typed reference may carry.
    virtual const CMemoryTable& GetSheetsTable() = 0;
    // Centres the map on a place of its grid and marks it; with force an
    // error is shown when the series has no map there.
    virtual void GoToPosition(int north, int east, bool force) = 0;

    // Opens one operation holding one new undo step of the kind; null when
    // nothing can be stored now.
    virtual std::unique_ptr<IImportStep> BeginFeatureStep(const CStringX& description, int kind) = 0;
    // Repaints where the features are drawn now.
    virtual void RedrawFeatures(CDatabaseObjectCollection& features) = 0;
};

} // namespace tarnwick
