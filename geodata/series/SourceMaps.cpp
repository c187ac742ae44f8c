/*
 * Walks the list in order and returns the first non-null available series whose name matches, or
 * any one when the name is empty.
 */
#include "geodata/series/SourceMaps.h"

CSourceMap* CSourceMaps::FindAvailable(const CStringX& name) const
{
    for (const std::unique_ptr<CSourceMap>& series : *this)
        if (series && series->IsAvailable() && (name.empty() || series->sSeriesName == name))
            return series.get();
    return nullptr;
}
