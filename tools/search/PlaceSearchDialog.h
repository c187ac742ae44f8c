// CPlaceSearchDialog: finds a named place, road or user feature in one memory
// table as the user types, lists it with its grid position and distance from
// the map centre, marks it on a small map of New Zealand, and goes there.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/StringX.h"
#include "tools/search/PlaceSearch.h"

#include <memory>

class CMemoryTable;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace Ui {
class PlaceSearchDialog;
}

namespace tarnwick {
class ISearchList;
class ISearchMapView;
class PlaceSearchModel;
class SearchLocator;
} // namespace tarnwick

class CPlaceSearchDialog : public CDialogFX {
    Q_OBJECT
public:
    // Places and roads; user features (wider, without "New point feature").
    static constexpr uint32_t kPlaceTemplate = 131;
    static constexpr uint32_t kFeatureTemplate = 295;

    CPlaceSearchDialog(uint32_t templateId, QWidget* parent = nullptr);
    ~CPlaceSearchDialog() override;

    // Set by the caller before the dialog runs.
    void SetSection(const CStringX& section) { m_section = section; }
    void SetTitle(const CStringX& title) { m_title = title; }
    void SetTable(CMemoryTable* table);
    void SetView(tarnwick::ISearchMapView* view) { m_view = view; }
    // How far the rows lie from the map's centre, when not from the middle of
    // their extents (the user features); the address search measures its own.
    void SetRowDistances(tarnwick::PlaceSearch::RowDistances distances);

    // After the dialog ended with OK: the chosen place in the current map's grid.
    void GetPosition(int& north, int& east) const;
    const CStringX& GetSelectedName() const { return m_list->GetSelectedName(); }
    // The place search behind a place, road or user-feature dialog.
    const tarnwick::PlaceSearch& GetSearch() const { return *m_placeSearch; }
    const tarnwick::ISearchList& GetList() const { return *m_list; }

    // Runs the search for the texts in the search and proximity boxes.
    void OnSearchChanged();
    // Reads the selected list row as the chosen place, then marks it.
    void UpdateSelection();
    void UpdateLocator();
    // "New point feature" is offered while a point could be stored, as the
    // commands that store features are.
    void UpdateNewPointButton();
    void OnColumnClick(int column);
    virtual void OnPanMap();
    virtual void OnNewPointFeature();

    void OnOK() override;
    bool UpdateData(bool saveAndValidate) override;
    void SaveSettings() override;

    QComboBox* GetSearchCombo() const;
    QLineEdit* GetProximityEdit() const;
    QTreeView* GetResultList() const;
    QLabel* GetStatusText() const;
    QPushButton* GetButton(int id) const;
    tarnwick::SearchLocator* GetLocator() const { return m_locator; }

    // The settings record names made of the section.
    CStringX DataRecordName() const { return m_section + "Data"; }
    CStringX ListRecordName() const { return m_section + "LV"; }

protected:
    // The form of the place search over another search's list (owned).
    CPlaceSearchDialog(uint32_t templateId, QWidget* parent, std::unique_ptr<tarnwick::ISearchList> list);

    // False, after telling the user, while no place is chosen.
    bool NeedSelection();
    tarnwick::ISearchMapView* GetView() const { return m_view; }
    tarnwick::PlaceSearchModel* GetModel() const { return m_model; }

private:
    void FirstTimeSetUp();
    void CreateLocator();
    void SetUpList();
    void LoadSettings();
    void SelectItem(int item);
    int SelectedItem() const;

    std::unique_ptr<Ui::PlaceSearchDialog> m_ui;
    tarnwick::SearchLocator* m_locator = nullptr;
    tarnwick::PlaceSearchModel* m_model = nullptr;
    std::unique_ptr<tarnwick::ISearchList> m_list;
    tarnwick::PlaceSearch* m_placeSearch = nullptr;
    CMemoryTable* m_table = nullptr;
    tarnwick::ISearchMapView* m_view = nullptr;
    CStringX m_title;
    CStringX m_section;
    bool m_firstTime = true;
    // Set while the settings fill the boxes, whose change signals must not search.
    bool m_loading = false;
};
