// A user feature as a row of the program's feature files (.xmlf).
#include "geodata/features/UserFeature.h"

#include "foundation/DatabaseObjectCollection.h"
#include "foundation/XmlObject.h"
#include "foundation/XmlObjectCollection.h"

namespace {

// Column order of the feature table: 30 names and a trailing nullptr that marks the end of the
// list handed out by XmlColumns and AddXmlColumns, as the static_assert holds.
constexpr const char* kColumns[] = {
    "Name",         "Description",      "Group1",        "Group2",   "Path",     "Root",
    "ShortName",    "DontShowNameOnMap", "HideOnPrintout", "HideOnScreen", "FontColor", "TrackColor",
    "FontSize",     "Type",             "Grid",          "GPSColor", "GPSProximity", "Symbol",
    "Layout",       "PhotoPaths",       "ReportPrintOrder", "NavigationPoints", "url", "PopupFile",
    "Alpha",        "FlyPitchAngle",    "FlySpeed",      "FlyClearance", "PresentPoint", "LineStyle",
    nullptr,
};
static_assert(std::size(kColumns) == 31);

constexpr const char* kWgs84 = "WGS84";

void SetFlag(CXmlObject& row, std::string_view column, bool set)
{
    // A false flag leaves its cell unwritten rather than writing a false value.
    if (set)
        row.SetString(column, "T");
}

int IntCell(const CXmlObject& row, std::string_view column)
{
    return row.GetString(column).ToInt();
}

} // namespace

const char* const* CUserFeature::XmlColumns()
{
    return kColumns;
}

void CUserFeature::AddXmlColumns(CXmlObjectCollection& collection)
{
    collection.AddColumns(kColumns);
}

// ---------------------------------------------------------------- writing

void CUserFeature::WriteXml(CXmlObject& row)
{
    row.SetString("Name", GetName());
    row.SetString("Description", m_description);
    row.SetString("Group1", m_group1);
    row.SetString("Group2", m_group2);
    // Only kind-1 features write a point path, and navigation routes write their child rows under
    // NavigationPoints further down; the root is written for every kind.
    if (GetKind() == 1)
        row.SetCollection("Path", m_path.WriteXml().release());
    row.SetCollection("Root", m_root.WriteXml().release());
    row.SetString("ShortName", m_shortName);
    SetFlag(row, "DontShowNameOnMap", m_dontShowName);
    SetFlag(row, "HideOnPrintout", m_hideOnPrintout);
    SetFlag(row, "HideOnScreen", m_hideOnScreen);
    row.SetInt("FontColor", m_fontColor);
    row.SetInt("TrackColor", m_trackColor);
    row.SetInt("FontSize", m_fontSize);
    // The type is stored as its name and read back through UserFeatureTypeFromName, so an
    // unrecognised name reads as Place.
    row.SetString("Type", UserFeatureTypeName(m_type));
    // Every written row declares WGS84, so ReadXmlRow reads its points with file grid kind 0.
    row.SetString("Grid", kWgs84);
    row.SetInt("GPSColor", m_gpsColor);
    row.SetInt("GPSProximity", m_gpsProximity);
    row.SetInt("Symbol", m_symbol);
    row.SetInt("Layout", m_layout);
    // The joined list is read back with SplitCsv in ReadXmlRow.
    row.SetString("PhotoPaths", m_photoPaths.Join());
    row.SetInt("ReportPrintOrder", m_reportPrintOrder);
    if (m_type == uftNavigationRoute)
        row.SetCollection("NavigationPoints", WriteNavigationPointsXml().release());
    row.SetString("url", m_link);
    row.SetString("PopupFile", m_popupFile);
    row.SetInt("Alpha", m_alpha);
    row.SetInt("FlyPitchAngle", m_flyPitchAngle);
    row.SetInt("FlySpeed", m_flySpeed);
    row.SetInt("FlyClearance", m_flyClearance);
    SetFlag(row, "PresentPoint", m_presentPoint);
    row.SetInt("LineStyle", m_lineStyle);
}

std::unique_ptr<CXmlObjectCollection> CUserFeature::WriteNavigationPointsXml()
{
    auto collection = std::make_unique<CXmlObjectCollection>();
    collection->SetTagName("NavigationPoints");
    collection->SetRowName("UserFeature");
    AddXmlColumns(*collection);
    // A feature without a children list writes an empty collection, and children that are not
    // CUserFeature are skipped; each child uses the same columns and WriteXml as a top-level
    // feature.
    const int count = m_children ? m_children->GetCount() : 0;
    for (int i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<CUserFeature*>(m_children->GetAt(i)))
            child->WriteXml(*collection->AddRow());
    return collection;
}

// ---------------------------------------------------------------- reading

void CUserFeature::ReadXml(const CXmlObject& row, BlankPointRow blank)
{
    // Earlier damage is cleared so that GetReadDamage reflects only this read; top-level rows
    // start at depth 0.
    m_readDamage = nullptr;
    ReadXmlRow(row, 0, blank);
}

void CUserFeature::ForgetUnplaced()
{
    // ReadXmlRow calls this before reading points: the path count is then set only for kind-1
    // features, and the root flag by ReadXmlRoot.
    m_rootUnplaced = false;
    m_unplacedPathPoints = 0;
}

void CUserFeature::ReadXmlRow(const CXmlObject& row, int depth, BlankPointRow blank)
{
    ForgetPathLength();
    SetName(row.GetString("Name"));
    m_description = row.GetString("Description");
    m_group1 = row.GetString("Group1");
    m_group2 = row.GetString("Group2");
    m_shortName = row.GetString("ShortName");
    m_dontShowName = row.GetBool("DontShowNameOnMap");
    m_hideOnPrintout = row.GetBool("HideOnPrintout");
    m_hideOnScreen = row.GetBool("HideOnScreen");
    m_fontColor = IntCell(row, "FontColor");
    m_trackColor = IntCell(row, "TrackColor");
    m_fontSize = IntCell(row, "FontSize");
    m_reportPrintOrder = IntCell(row, "ReportPrintOrder");
    // The type is read before the branches below, which use it to decide how the points are read.
    m_type = UserFeatureTypeFromName(row.GetString("Type"));
    m_symbol = IntCell(row, "Symbol");
    m_gpsColor = IntCell(row, "GPSColor");
    m_gpsProximity = IntCell(row, "GPSProximity");
    m_photoPaths.RemoveAll();
    if (CStringX photos = row.GetString("PhotoPaths"); !photos.IsEmpty())
        m_photoPaths.SplitCsv(photos);
    // Rows in WGS84 carry degrees; others carry grid values in the feature's grid kind.
    const int fileGridKind = row.GetString("Grid") == kWgs84 ? 0 : m_gridKind;
    ForgetUnplaced();
    if (GetKind() == 1) {
        const CXmlObjectCollection* path = row.FindCollection("Path");
        m_path.ReadXml(path, fileGridKind);
        // Counts the Path rows that m_path did not keep: 12 rows of which 10 were read gives 2,
        // and a missing Path collection gives 0.
        m_unplacedPathPoints = path ? path->GetCount() - m_path.GetCount() : 0;
    } else if (m_type == uftNavigationRoute && depth > 0) {
        // A navigation route inside another route is only marked damaged; its points are not read,
        // and ReadNavigationPointsRows drops it.
        MarkDamaged(CUserFeature::kNestedRouteDamage);
    } else if (m_type == uftNavigationRoute) {
        ReadNavigationPointsRows(row.FindCollection("NavigationPoints"), depth, blank);
    } else {
        // Point features get an empty path in their own grid kind.
        m_path = CGeoPath(m_gridKind);
    }
    // The root is read for every kind, after the path and with the same file grid kind.
    ReadXmlRoot(row.FindCollection("Root"), fileGridKind, blank);
    m_layout = IntCell(row, "Layout");
    m_lineStyle = IntCell(row, "LineStyle");
    m_link = row.GetString("url");
    m_popupFile = row.GetString("PopupFile");
    m_alpha = IntCell(row, "Alpha");
    m_flyPitchAngle = IntCell(row, "FlyPitchAngle");
    m_flySpeed = IntCell(row, "FlySpeed");
    m_flyClearance = IntCell(row, "FlyClearance");
    m_presentPoint = row.GetBool("PresentPoint");
    // Bounds are marked stale because both the path and the root were replaced.
    m_boundsValid = false;
    // Degrees read from the row hold no grid coordinates until a kind is set.
    ConvertToGrid(m_gridKind);
}

void CUserFeature::ReadXmlRoot(const CXmlObjectCollection* collection, int fileGridKind, BlankPointRow blank)
{
    m_root = CGeoPoint();
    // Only the first Root row is used. The root counts as placed when that row reads and either
    // blank rows count as 0,0 or the row has coordinate cells; otherwise m_rootUnplaced is set.
    const CXmlObject* point = collection && collection->GetCount() > 0 ? collection->GetAt(0) : nullptr;
    const bool placed = point && m_root.ReadXml(*point, fileGridKind) &&
                        (blank == BlankPointRow::ZeroZero || CGeoPoint::HasCoordinateCells(*point));
    m_rootUnplaced = !placed;
}

void CUserFeature::ReadNavigationPointsXml(const CXmlObjectCollection* collection)
{
    // Rows read this way are top level (depth 0), and a row without coordinate cells counts as
    // unplaced.
    ReadNavigationPointsRows(collection, 0, BlankPointRow::NoPosition);
}

void CUserFeature::ReadNavigationPointsRows(const CXmlObjectCollection* collection, int depth, BlankPointRow blank)
{
    // Existing children and path points are dropped first, so a null collection leaves an empty
    // route.
    GetChildren()->RemoveAll();
    m_path.Clear();
    m_boundsValid = false;
    if (!collection)
        return;
    for (int i = 0; i < collection->GetCount(); ++i) {
        auto* child = new CUserFeature();
        // Children are read one level deeper, so a navigation route among them marks itself with
        // kNestedRouteDamage and is caught below.
        child->ReadXmlRow(*collection->GetAt(i), depth + 1, blank);
        if (child->GetReadDamage() == CUserFeature::kNestedRouteDamage) {
            // A route within a route has no place here; the rows after it are sound.
            delete child;
            MarkDamaged(CUserFeature::kNestedRouteDamage);
            continue;
        }
        GetChildren()->Add(child);
        CGeoPoint root = child->m_root;
        // The route's path is its children's roots in row order; a dropped child adds no point, so
        // path points and children stay paired by index.
        m_path.AddPointInKind(root);
    }
}
