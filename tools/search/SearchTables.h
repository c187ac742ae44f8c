// The gazetteer tables the searches read, loaded from the program folder the
// first time a search needs them.
#pragma once

#include "foundation/StringX.h"

class CMemoryTable;

namespace tarnwick {

// The file and display columns of a gazetteer table, by the table's name.
struct SearchTableFile {
    const char* table;
    const char* file;
    const char* displayColumns;
};
// "Places", "Roads" and "Addresses"; null for any other table.
const SearchTableFile* FindSearchTableFile(const CStringX& tableName);

// Loads the table from its file in the folder unless it is loaded already (it
// has columns). A missing or malformed file leaves the table empty, to be
// tried again next time. True when the table is loaded afterwards.
bool EnsureSearchTableLoaded(CMemoryTable& table, const CStringX& folder);

} // namespace tarnwick
