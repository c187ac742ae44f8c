// What the user-feature management window asks of the map view that opened
// it: the "User features" table and the document, the map shown (grid,
// centre, projection, whether a 3D flight plays), the view's range selection,
// and the operations on features it runs for the window (go to, delete, join,
// save, properties).
#pragma once

#include "editing/ImportStep.h"
#include "editing/manage/FeatureSelection.h"
#include "foundation/StringX.h"
#include "geodata/geometry/GeoPoint.h"

#include <memory>

class CDatabaseObjectCollection;
class CMemoryTable;
class CObjectManager;
class CQuery;
class CQuillonOptions;
class CUserFeature;
class QWidget;

namespace tarnwick {

class IManageFeaturesHost {
public:
    virtual ~IManageFeaturesHost() = default;

    virtual CMemoryTable& GetFeatureTable() = 0;
    // Loads features by id.
    virtual CObjectManager* GetFeatureDocument() = 0;
    virtual const CQuillonOptions& GetFeatureOptions() = 0;
    // The grid kind of the series shown; 0 without a map.
    virtual int GetGridKind() = 0;
    // The centre of the map shown, in its grid.
    virtual CGeoPoint GetMapCentre() = 0;
    // Converts the features into the grid of the map shown.
    virtual void ProjectFeatures(CDatabaseObjectCollection& features) = 0;
    // Whether the feature has photo paths, answered without loading it.
    virtual bool HasPhotos(uint32_t id) = 0;
    // A 3D flight or its queued frames are under way: the loaders drape the
    // features on their threads meanwhile.
    virtual bool Is3DBusy() = 0;
    virtual void SelectInRange(CQuery& query, const CGeoPoint& centre, int rangeKm) = 0;
    virtual void GoToPosition(int north, int east) = 0;
    // Each reports its own failure.
    virtual bool DeleteFeatures(QWidget* parent, CDatabaseObjectCollection& features) = 0;
    virtual bool JoinFeatures(QWidget* parent, CUserFeature* first, CUserFeature* second) = 0;
    virtual bool SaveFeatures(CDatabaseObjectCollection& features) = 0;
    virtual bool ExportFeaturesToGps(QWidget* parent, CDatabaseObjectCollection& features) = 0;
    // Opens one operation holding one new undo step of the kind, so that a
    // refused write takes back the step with the writes; null when nothing
    // can be stored now.
    virtual std::unique_ptr<IImportStep> BeginFeatureStep(const CStringX& description, int kind) = 0;
    // One feature's property dialog, or the bulk dialog for several.
    virtual void ShowProperties(QWidget* parent, CDatabaseObjectCollection& features) = 0;

    // The selection context of the select-features dialog around the map centre.
    FeatureSelectionContext SelectionContext()
    {
        FeatureSelectionContext context;
        context.table = &GetFeatureTable();
        context.document = GetFeatureDocument();
        context.options = &GetFeatureOptions();
        context.selectInRange = [this](CQuery& query, const CGeoPoint& centre, int range) {
            SelectInRange(query, centre, range);
        };
        context.reference = GetMapCentre();
        return context;
    }
};

} // namespace tarnwick
