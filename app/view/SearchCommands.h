// The map view's Search menu: which dialog form, settings, caption and table
// each table search uses, when it is offered, and running it to the place chosen.
#pragma once

#include "foundation/StringX.h"
#include "tools/search/PlaceSearch.h"

#include <cstdint>

class CMemoryTable;
class QWidget;

namespace tarnwick {

class ISearchMapView;

struct SearchCommand {
    int id;
    uint32_t templateId;
    const char* settingsName;
    const char* caption;
    const char* tableName;
};

inline constexpr int ID_SEARCH_PLACE = 31778;
inline constexpr int ID_SEARCH_ROAD = 31779;
inline constexpr int ID_SEARCH_USER_FEATURE = 31812;
inline constexpr int ID_SEARCH_ADDRESS = 31981;
// Typed coordinates (the coordinate entry dialog).
inline constexpr int ID_SEARCH_COORDS = 31777;

// The place, road, street-address and user-feature searches; null for any other command.
const SearchCommand* FindSearchCommand(int id);

// Offered while the view is free (a map ready, no GPS transfer, no management
// window); the user-feature search also needs user features.
bool IsSearchEnabled(const SearchCommand& command, bool viewFree, const CMemoryTable& table);

// Loads a gazetteer table from the program folder on first use (the
// user-feature table is the view's own), runs the search dialog modally over
// it and, when it ends with OK, goes to the place chosen. True when it went
// there. The distances, when given, measure the rows (the user features').
bool RunTableSearch(const SearchCommand& command, CMemoryTable& table, ISearchMapView& map, QWidget* parent,
                    PlaceSearch::RowDistances distances = {});

} // namespace tarnwick
