// CSourceMaps: the owning list of every map series the view knows.
#pragma once

#include "foundation/StringX.h"
#include "geodata/series/SourceMap.h"

#include <memory>
#include <vector>

class CSourceMaps : public std::vector<std::unique_ptr<CSourceMap>> {
public:
    // The first available series, in list order, named exactly so; with an
    // empty name the first available series; null when none.
    CSourceMap* FindAvailable(const CStringX& name) const;
    // Deletes every series and empties the list.
    void DeleteAll() { clear(); }
};
