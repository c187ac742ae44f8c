#include "editing/ImportStep.h"

#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"

namespace tarnwick {

bool IImportStep::SaveCreatedFeatures(CDatabaseObjectCollection& features)
{
    if (!SaveFeatures(features))
        return false;
    for (int i = 0; i < features.GetCount(); ++i)
        if (auto* feature = dynamic_cast<CUserFeature*>(features.GetAt(i)))
            AddCreatedCopy(*feature);
    return true;
}

} // namespace tarnwick
