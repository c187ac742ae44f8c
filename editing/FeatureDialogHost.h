// What a user-feature dialog asks of the window that opened it (the map
// view): the program options, the "User features" table and the undo step
// of an edit. The dialogs never store a feature: their caller does.
#pragma once

#include <memory>

class CMemoryTable;
class CQuillonOptions;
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
};

} // namespace tarnwick
