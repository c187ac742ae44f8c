// One user action that stores features as the store sees it: one operation
// and one undo step, of the kind the action records (an import press, a bulk
// edit).
#pragma once

class CDatabaseObjectCollection;
class CUserFeature;

namespace tarnwick {

// The step is opened with the operation; ending it without Commit takes
// back everything done through it.
class IImportStep {
public:
    virtual ~IImportStep() = default;
    // A copy of the stored feature as it is before the action changes it.
    virtual void AddChangedCopy(CUserFeature& stored) = 0;
    // A copy of a feature the action has just created.
    virtual void AddCreatedCopy(CUserFeature& created) = 0;
    // False when the store refused a write; the step must then be dropped.
    virtual bool SaveFeatures(CDatabaseObjectCollection& features) = 0;
    // Stores features the action creates and records a copy of each as it
    // was stored; false as SaveFeatures.
    virtual bool SaveCreatedFeatures(CDatabaseObjectCollection& features);
    virtual bool SaveFeature(CUserFeature& feature) = 0;
    virtual bool Commit() = 0;
};

} // namespace tarnwick
