// The table searches of the Search menu.
#include "app/view/SearchCommands.h"

#include "foundation/Utilities.h"
#include "geodata/tables/MemoryTable.h"
#include "tools/search/AddressSearchDialog.h"
#include "tools/search/PlaceSearchDialog.h"
#include "tools/search/SearchMapView.h"
#include "tools/search/SearchTables.h"

#include <utility>

namespace tarnwick {

namespace {

constexpr SearchCommand kSearchCommands[] = {
    {ID_SEARCH_PLACE, CPlaceSearchDialog::kPlaceTemplate, "PlaceSearch", "Search for place", "Places"},
    {ID_SEARCH_ROAD, CPlaceSearchDialog::kPlaceTemplate, "RoadSearch", "Search for road", "Roads"},
    {ID_SEARCH_ADDRESS, CPlaceSearchDialog::kPlaceTemplate, CAddressSearchDialog::kSection,
     "Search for street address", "Addresses"},
    {ID_SEARCH_USER_FEATURE, CPlaceSearchDialog::kFeatureTemplate, "FeatureSearch", "Search for user feature",
     "User features"},
};

} // namespace

const SearchCommand* FindSearchCommand(int id)
{
    for (const SearchCommand& command : kSearchCommands) {
        if (command.id == id)
            return &command;
    }
    return nullptr;
}

bool IsSearchEnabled(const SearchCommand& command, bool viewFree, const CMemoryTable& table)
{
    if (!viewFree)
        return false;
    return command.id != ID_SEARCH_USER_FEATURE || table.GetRowCount() > 0;
}

bool RunTableSearch(const SearchCommand& command, CMemoryTable& table, ISearchMapView& map, QWidget* parent,
                    PlaceSearch::RowDistances distances)
{
    // A gazetteer file that cannot be read leaves its table empty: the search
    // runs on no rows, and the next search tries the file again.
    if (command.id != ID_SEARCH_USER_FEATURE)
        EnsureSearchTableLoaded(table, GetProgramFolder());
    // The street addresses have their own dialog on the same form.
    std::unique_ptr<CPlaceSearchDialog> dialog = command.id == ID_SEARCH_ADDRESS
                                                     ? std::make_unique<CAddressSearchDialog>(parent)
                                                     : std::make_unique<CPlaceSearchDialog>(command.templateId, parent);
    dialog->SetSection(command.settingsName);
    dialog->SetTitle(command.caption);
    dialog->SetTable(&table);
    dialog->SetView(&map);
    dialog->SetRowDistances(std::move(distances));
    if (dialog->exec() != QDialog::Accepted)
        return false;
    int north = 0;
    int east = 0;
    dialog->GetPosition(north, east);
    map.GoToPosition(north, east, true);
    return true;
}

} // namespace tarnwick
