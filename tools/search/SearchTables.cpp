// Loading the gazetteer tables on first use.
#include "tools/search/SearchTables.h"

#include "geodata/tables/MemoryTable.h"

namespace tarnwick {

namespace {

// The third field is passed to LoadFromFile as the display columns; Addresses lists only Name.
constexpr SearchTableFile kSearchTables[] = {
    {"Places", "Places.dat", "Category,Name,East,North"},
    {"Roads", "Roads.dat", "Name,Crossroad,East,North"},
    {"Addresses", "Addresses.dat", "Name"},
};

} // namespace

const SearchTableFile* FindSearchTableFile(const CStringX& tableName)
{
    for (const SearchTableFile& entry : kSearchTables) {
        // The name must match exactly, and the first match is returned.
        if (tableName == entry.table)
            return &entry;
    }
    return nullptr;
}

bool EnsureSearchTableLoaded(CMemoryTable& table, const CStringX& folder)
{
    // Any columns count as loaded, so a loaded table is never read again.
    if (table.GetColumnCount() > 0)
        return true;
    const SearchTableFile* entry = FindSearchTableFile(table.GetName());
    if (!entry)
        return false;
    table.Clear();
    if (!table.LoadFromFile(folder + "/" + entry->file, entry->displayColumns)) {
        // Clearing after a failed load leaves no columns, so the next call tries the file again.
        table.Clear();
        return false;
    }
    return table.GetColumnCount() > 0;
}

} // namespace tarnwick
