// The street-address search dialog: the place search's form over the address
// search, with its own "Pan map" and "New point feature".
#include "tools/search/AddressSearchDialog.h"

#include "foundation/StringXVector.h"
#include "tools/search/AddressSearch.h"
#include "tools/search/PlaceSearchModel.h"
#include "tools/search/SearchMapView.h"

CAddressSearchDialog::CAddressSearchDialog(QWidget* parent)
    : CAddressSearchDialog(parent, new tarnwick::AddressSearch())
{
}

CAddressSearchDialog::CAddressSearchDialog(QWidget* parent, tarnwick::AddressSearch* search)
    : CPlaceSearchDialog(kPlaceTemplate, parent, std::unique_ptr<tarnwick::ISearchList>(search)), m_addresses(search)
{
    SetSection(kSection);
}

void CAddressSearchDialog::RecalcDistances()
{
    if (!GetView())
        return;
    m_addresses->RecalcDistances(GetView()->GetSearchCentre());
    // Same rows in the same order: only the Dist cells change, unsorted.
    GetModel()->CellsChanged();
}

void CAddressSearchDialog::OnPanMap()
{
    if (!NeedSelection() || !GetView())
        return;
    GetView()->GoToPosition(m_addresses->GetSelectedNorth(), m_addresses->GetSelectedEast(), false);
    RecalcDistances();
}

void CAddressSearchDialog::OnNewPointFeature()
{
    if (!NeedSelection() || !GetView())
        return;
    CStringXVector fields;
    fields.SplitCsv(m_addresses->GetSelectedName());
    CStringX name;
    CStringX description;
    for (int i = 0; i < fields.GetCount(); ++i) {
        CStringX field = fields.GetAt(i);
        field.Trim();
        if (i == 0)
            name = field;
        else
            description += "\r\n";
        description += field;
    }
    GetView()->CreateFeatureFromSearchResult(name, description, m_addresses->GetSelectedNorth(),
                                             m_addresses->GetSelectedEast());
    OnPanMap();
}
