// The groups and GPS symbol last chosen for a new feature, which the feature
// dialogs keep in the settings record "NewUserFeatureData" for the next one.
#pragma once

#include "foundation/StringX.h"

#include <optional>

namespace tarnwick {

struct NewFeatureData {
    static constexpr const char* kRecord = "NewUserFeatureData";

    CStringX group1;
    CStringX group2;
    // The symbol code as the point dialog takes it, in decimal digits; empty
    // for none.
    CStringX symbolText;

    // The record; none when it is not stored. A stored symbol that is no code
    // the point dialog takes (not digits, or past 32 bits) reads as none.
    static std::optional<NewFeatureData> Load();
    void Save() const;
    // The code of the symbol text; none when it is empty.
    std::optional<int32_t> SymbolCode() const;
};

} // namespace tarnwick
