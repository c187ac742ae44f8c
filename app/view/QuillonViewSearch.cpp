// The Search menu's table searches on the map view: the place, road and
// user-feature searches with their update handlers, and the view answering
// the search dialog (its centre, going to a place, a point made there).
#include "app/view/QuillonView.h"

#include "app/view/NearbyFeatures.h"
#include "app/view/SearchCommands.h"
#include "app/shell/QuillonDoc.h"
#include "editing/manage/FeatureDistances.h"
#include "foundation/DatabaseObjectCollection.h"
#include "foundation/ByteStream.h"
#include "foundation/CommandUpdate.h"
#include "foundation/ParameterStreamer.h"
#include "foundation/WinAppX.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "render/BaseQuillonViewPort.h"
#include "tools/search/MapObjectInfoDialog.h"
#include "tools/search/SearchMapView.h"

#include <cstdlib>
#include <utility>

using namespace tarnwick;

namespace {

// Command id of the map-object information window, registered with the other search commands and
// enabled only when the map is ready.
constexpr int ID_MAP_OBJECT_INFO = 31983;

// Lets the shared search code move, query and add to this view; it holds only a reference, so it
// lives on the stack of OnTableSearch.
class ViewSearchMap : public ISearchMapView {
public:
    explicit ViewSearchMap(CQuillonView& view) : m_view(view) {}

    CGeoPoint GetSearchCentre() override { return m_view.GetMapCentrePosition(); }
    void GoToPosition(int north, int east, bool force) override { m_view.GoToPosition(north, east, force); }
    void CreateFeatureFromSearchResult(const CStringX& name, const CStringX& description, int north,
                                       int east) override
    {
        m_view.CreateFeatureFromSearchResult(name, description, north, east);
        // The new feature is drawn only once the widget repaints.
        m_view.update();
    }
    // Search results can become features only when the view has a user-feature database to store
    // them in.
    bool CanStoreFeatures() override { return m_view.HasUserFeatureDatabase(); }

private:
    CQuillonView& m_view;
};

} // namespace

void CQuillonView::RegisterSearchCommands()
{
    // Each command's description is looked up once, here, and the pointer is kept by both
    // handlers.
    for (int id : {ID_SEARCH_PLACE, ID_SEARCH_ROAD, ID_SEARCH_ADDRESS, ID_SEARCH_USER_FEATURE}) {
        const SearchCommand* command = FindSearchCommand(id);
        OnCommand(id, [this, command] { OnTableSearch(*command); });
        OnUpdateCommand(id, [this, command](CommandUpdate& update) {
            // Enabled state depends on the view being free and on the table this command searches.
            update.Enable(IsSearchEnabled(*command, IsFree(), GetSearchTable(*command)));
        });
    }
    OnCommand(ID_SEARCH_COORDS, [this] { OnCoordSearch(); });
    OnUpdateCommand(ID_SEARCH_COORDS, [this](CommandUpdate& update) { update.Enable(IsFree()); });
    OnCommand(ID_MAP_OBJECT_INFO, [this] { OnMapObjectInfo(); });
    OnUpdateCommand(ID_MAP_OBJECT_INFO, [this](CommandUpdate& update) { update.Enable(IsMapReady()); });
}

void CQuillonView::OnMapObjectInfo()
{
    if (!m_pViewPort)
        return;
    const CGroundPoint at = GetContextPoint();
    CSegmentFile segment = m_pViewPort->GetSegmentFile(at.north, at.east);
    // An empty path means no sheet covers the context point, so nothing is shown.
    if (segment.GetPath().IsEmpty())
        return;
    // The window is made once and reused, so each use adds a line to what is already there.
    if (!m_hMapObjectInfo)
        m_hMapObjectInfo = CMapObjectInfoDialog::CreateModeless();
    // The key and the file, one line each; a window put away with Escape comes back.
    m_hMapObjectInfo->AppendText(segment.GetName() + "\t" + segment.GetPath());
    m_hMapObjectInfo->show();
}

CMapObjectInfoDialog* CQuillonView::GetMapObjectInfoWindow() const
{
    // Null until the window has been made.
    return m_hMapObjectInfo.data();
}

CMemoryTable& CQuillonView::GetSearchTable(const SearchCommand& command)
{
    switch (command.id) {
    case ID_SEARCH_PLACE:
        return m_PlacesTable;
    case ID_SEARCH_ROAD:
        return m_RoadsTable;
    case ID_SEARCH_ADDRESS:
        return m_AddressesTable;
    // Every other id, including ID_SEARCH_USER_FEATURE, searches the user-feature table.
    default:
        return m_UserFeaturesTable;
    }
}

bool CQuillonView::OnTableSearch(const SearchCommand& command)
{
    ViewSearchMap map(*this);
    // Left empty for place, road and address searches.
    PlaceSearch::RowDistances distances;
    // A feature's extent holds its name label: measured as the management
    // list measures, from the point or from the nearest point of the path.
    if (command.id == ID_SEARCH_USER_FEATURE)
        distances = [this](const std::vector<int32_t>& rows, const CGeoPoint& centre) {
            const ListGeometry geometry{m_pDocument, centre.gridKind, centre};
            return MeasureFeatureDistances(m_UserFeaturesTable, rows, geometry);
        };
    // The adapter is handed over by reference and must not outlive this call.
    return RunTableSearch(command, GetSearchTable(command), map, this, std::move(distances));
}

std::unique_ptr<CDatabaseObjectCollection> CQuillonView::GetNearbyFeatures(int north, int east, int range)
{
    CGeoPoint centre;
    const CSourceMap* series = GetCurrentSourceMap();
    // SetFromGrid takes east before north, the reverse of this method's parameters; a missing
    // series or a failed conversion gives an empty collection bound to the document, not null.
    if (!series || !centre.SetFromGrid(east, north, 0, 0, series->GetCoordinateSystem()))
        return std::make_unique<CDatabaseObjectCollection>(&CUserFeature::ClassInfo, m_pDocument);
    // Selection of rows within range is left to SelectFeaturesInRange, which receives range as km.
    return CollectNearbyFeatures(m_UserFeaturesTable, m_pDocument, centre, range,
                                 [this](CQuery& query, const CGeoPoint& at, int km) {
                                     SelectFeaturesInRange(query, at, km);
                                 });
}
