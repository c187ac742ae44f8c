// CMemoryTableColumn: the type, display flag and name of one memory-table column.
#pragma once

#include "foundation/StringX.h"

// Column types; the same codes stand in table files.
enum MemoryColumnType : int {
    MemoryColumnText = 1,
    MemoryColumnInt32 = 3,
    MemoryColumnBool = 5,
    MemoryColumnDouble = 6,
    MemoryColumnBlob = 8,
};

struct CMemoryTableColumn {
    int type = 0;
    // Named in the display list given at loading: list windows show it.
    bool display = false;
    CStringX name;
};
