// The labels of vector map features: their style by feature code and detail
// level, and how one is added to a tile's list.
#pragma once

#include "foundation/StringX.h"

#include <cstdint>
#include <optional>

class CDigitalMapFeature;
class CMapLabelList;

namespace tarnwick {

// The look of one label code at one detail level.
struct VectorLabelStyle {
    int32_t colour = 0; // COLORREF, red in the low byte
    bool italic = false;
    int halo = 0;       // ground units, 0 for none
    bool fromData = false; // the alpha comes from the feature's attribute 4005
};

// None when the code has no label at that level.
std::optional<VectorLabelStyle> FindVectorLabelStyle(int code, int detailLevel);

} // namespace tarnwick

// Adds the label of a named vector feature to a tile's list: its box is the
// first four points of part 0, its look comes from the code at the detail
// level, its alignment from attribute 4007 and its transparency from 4005.
// The source key, when not empty, marks a label reaching in from the segment
// it names. A feature already labelled in the list, one whose part 0 holds
// fewer than four points and one whose code has no style get no label.
void CreateMapLabels(CMapLabelList& list, const CStringX& sourceKey, const CDigitalMapFeature& feature,
                     int detailLevel);
