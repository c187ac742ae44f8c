// CAddressSearchDialog: finds a street address as the user types, on the
// place search's form (its locator, settings and buttons), and goes there.
#pragma once

#include "tools/search/PlaceSearchDialog.h"

namespace tarnwick {
class AddressSearch;
}

class CAddressSearchDialog : public CPlaceSearchDialog {
    Q_OBJECT
public:
    static constexpr const char* kSection = "AddressSearch";

    explicit CAddressSearchDialog(QWidget* parent = nullptr);

    const tarnwick::AddressSearch& GetAddressSearch() const { return *m_addresses; }

    // Moves the map to the chosen address only when it is out of view, then
    // measures every listed address from the new centre.
    void OnPanMap() override;
    // A point named after the address, the locality in its description.
    void OnNewPointFeature() override;
    void RecalcDistances();

private:
    // Takes the search, which the form then owns.
    CAddressSearchDialog(QWidget* parent, tarnwick::AddressSearch* search);

    tarnwick::AddressSearch* m_addresses;
};
