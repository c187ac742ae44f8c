// The view's "User features" table: one row per user feature, built when a
// map opens and kept row by row on every save and delete, with the numbers
// of the automatic names "Z"N beside it.
#include "app/undo/FeatureOperationScope.h"
#include "app/view/QuillonView.h"

#include "app/shell/QuillonDoc.h"
#include "foundation/ByteStream.h"
#include "foundation/DatabaseObjectCollection.h"
#include "geodata/features/UserFeature.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/Query.h"
#include "render/BaseQuillonViewPort.h"

#include <algorithm>
#include <cctype>

namespace {

enum ColumnType : uint16_t { kText = 1, kInt32 = 3, kBool = 5 };

struct FeatureColumn {
    ColumnType type;
    const char* name;
};

constexpr FeatureColumn kFeatureColumns[] = {
    {kInt32, "Id"},           {kText, "Type"},         {kText, "Name"},         {kText, "Short name"},
    {kText, "Group 1"},       {kText, "Group 2"},      {kInt32, "East"},        {kInt32, "North"},
    {kInt32, "Print order"},  {kInt32, "Left"},        {kInt32, "Top"},         {kInt32, "Right"},
    {kInt32, "Bottom"},       {kBool, "HideOnScreen"}, {kInt32, "GPSProximity"}, {kInt32, "GPSSymbol"},
    {kInt32, "GPSColor"},     {kBool, "PresentPoint"},
};
constexpr int kFeatureColumnCount = static_cast<int>(std::size(kFeatureColumns));
constexpr const char* kDisplayColumns[] = {"Type", "Name", "Short name", "Group 1", "Group 2", "East", "North"};
// What the index keeps beside the feature's row.
tarnwick::FeatureRowIndex::Facts RowFacts(const CUserFeature& feature, uint32_t number)
{
    return {feature.GetType() == uftNavigationRoute, number, !feature.GetPhotoPaths().empty()};
}

void WriteText(CByteStream& image, const CStringX& text)
{
    // A cell ends at its first NUL.
    image.WriteCString(std::string_view(text.c_str()));
}

} // namespace

void CQuillonView::BuildUserFeatureTable()
{
    m_UserFeaturesTable.Clear();
    m_RowIndex.Clear();
    CByteStream image(8192);
    image.WriteInt32(kFeatureColumnCount);
    for (const FeatureColumn& column : kFeatureColumns) {
        image.WriteInt16(column.type);
        image.WriteCString(column.name);
    }
    struct Written {
        uint32_t id;
        tarnwick::FeatureRowIndex::Facts facts;
    };
    std::vector<Written> written;
    if (m_pDocument) {
        CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
        m_pDocument->AttachCollection(&features);
        const int count = features.GetCount();
        // Every feature is read in one go (the store chooses the size of its
        // queries); each is let go once its row is written.
        features.LoadRange(0, count - 1);
        written.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto* feature = dynamic_cast<CUserFeature*>(features.GetEntry(i).object);
            if (!feature)
                continue;
            const uint32_t number = GetNameNumber(feature->GetShortName());
            if (number != 0)
                AddUsedNumber(number);
            AddFeatureRow(image, feature, this);
            written.push_back({feature->GetId(), RowFacts(*feature, number)});
            features.UnloadAt(i);
        }
    }
    image.SetPosition(0);
    CStringXVector display;
    for (const char* column : kDisplayColumns)
        display.Add(column);
    m_UserFeaturesTable.Load(&image, &display);
    for (size_t row = 0; row < written.size(); ++row)
        m_RowIndex.Store(written[row].id, static_cast<int>(row), written[row].facts);
}

void CQuillonView::AddFeatureRow(CByteStream& image, CUserFeature* feature, QPaintDevice* device)
{
    if (!feature)
        return;
    // Rows are written after the feature is made valid in the series' grid;
    // a feature off that grid keeps its row, measured where it lies.
    if (const CSourceMap* series = GetCurrentSourceMap())
        feature->SetGridKind(series->GetCoordinateSystem());
    WriteFeatureRow(image, *feature, device);
}

void CQuillonView::WriteFeatureRow(CByteStream& image, CUserFeature& feature, QPaintDevice* device)
{
    const CGeoPoint root = feature.GetRoot();
    CGeoPath::LatLonBounds extent{root.longitude, root.longitude, root.latitude, root.latitude};
    if (m_pViewPort)
        feature.GetLatLonExtent(extent, *m_pViewPort, device);
    image.WriteInt32(static_cast<int32_t>(feature.GetId()));
    image.WriteCString(UserFeatureTypeName(feature.GetType()));
    WriteText(image, feature.GetName());
    WriteText(image, feature.GetShortName());
    WriteText(image, feature.GetGroup1());
    WriteText(image, feature.GetGroup2());
    image.WriteInt32(root.longitude);
    image.WriteInt32(root.latitude);
    image.WriteInt32(feature.GetReportPrintOrder());
    image.WriteInt32(extent.minLongitude);
    image.WriteInt32(extent.maxLatitude);
    image.WriteInt32(extent.maxLongitude);
    image.WriteInt32(extent.minLatitude);
    image.WriteByte(feature.GetHideOnScreen() ? 1 : 0);
    image.WriteInt32(feature.GetGpsProximity());
    image.WriteInt32(feature.GetSymbol());
    image.WriteInt32(feature.GetGpsColor());
    image.WriteByte(feature.GetPresentPoint() ? 1 : 0);
}

void CQuillonView::UpdateFeatureRow(CUserFeature* feature)
{
    if (!feature || feature->GetId() == 0)
        return;
    if (m_pOperation && !m_pOperation->IsRollingBack())
        m_pOperation->NoteFeature(feature);
    const uint32_t number = GetNameNumber(feature->GetShortName());
    // Without a map the table has no columns: the next build writes the row.
    if (m_UserFeaturesTable.GetColumnCount() == kFeatureColumnCount) {
        CByteStream image;
        AddFeatureRow(image, feature, this);
        image.SetPosition(0);
        int row = m_RowIndex.Find(feature->GetId());
        if (row < 0)
            row = m_UserFeaturesTable.AddRow(&image) ? m_UserFeaturesTable.GetRowCount() - 1 : -1;
        else if (!m_UserFeaturesTable.SetRow(row, &image))
            row = -1;
        if (row >= 0)
            m_RowIndex.Store(feature->GetId(), row, RowFacts(*feature, number));
    }
    if (number != 0)
        AddUsedNumber(number);
}

void CQuillonView::RemoveFeatureRow(CUserFeature* feature)
{
    if (!feature)
        return;
    if (m_pOperation && !m_pOperation->IsRollingBack())
        m_pOperation->NoteFeature(feature);
    RemoveFeatureRowById(feature->GetId());
    // A number stays taken while another feature's short name carries it
    // (the pieces of a split share the number of their base name).
    const uint32_t number = GetNameNumber(feature->GetShortName());
    if (number != 0 && !m_RowIndex.CarriesNumber(number))
        RemoveUsedNumber(number);
}

void CQuillonView::RemoveFeatureRowById(uint32_t id)
{
    const int row = id == 0 ? -1 : m_RowIndex.Remove(id);
    if (row < 0)
        return;
    // Inside an operation the row waits, so that however many rows the
    // operation deletes, the table and the index are renumbered once.
    if (m_RowIndex.InBatch()) {
        m_RowIndex.Defer(row);
        return;
    }
    m_UserFeaturesTable.DeleteRow(row);
    RenumberRowsAfter({row});
}

void CQuillonView::FlushRowDeletes()
{
    const std::vector<int> rows = m_RowIndex.TakeDeferred();
    if (rows.empty())
        return;
    m_UserFeaturesTable.DeleteRows(rows);
    RenumberRowsAfter(rows);
}

void CQuillonView::RenumberRowsAfter(const std::vector<int>& deletedRows)
{
    m_RowIndex.RowsDeleted(deletedRows);
}

void CQuillonView::BeginRowBatch()
{
    m_RowIndex.BeginBatch();
}

void CQuillonView::EndRowBatch()
{
    if (m_RowIndex.EndBatch())
        FlushRowDeletes();
}

int CQuillonView::FindFeatureRow(uint32_t id) const
{
    return m_RowIndex.Find(id);
}

std::vector<uint32_t> CQuillonView::NavRouteIds() const
{
    return {m_RowIndex.NavRoutes().begin(), m_RowIndex.NavRoutes().end()};
}

uint32_t CQuillonView::GetNameNumber(const CStringX& text)
{
    CStringX name = text;
    name.MakeUpper();
    name.Trim();
    // "Z" and up to nine digits: every number below a billion, none that overflows.
    if (name.empty() || name.size() > 10 || name[0] != 'Z')
        return 0;
    uint32_t number = 0;
    for (size_t i = 1; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        number = number * 10 + static_cast<uint32_t>(name[i] - '0');
    return number;
}

void CQuillonView::AddUsedNumber(uint32_t number)
{
    const auto place = std::lower_bound(m_UsedNumbers.begin(), m_UsedNumbers.end(), number);
    if (place == m_UsedNumbers.end() || *place != number)
        m_UsedNumbers.insert(place, number);
}

void CQuillonView::RemoveUsedNumber(uint32_t number)
{
    const auto place = std::lower_bound(m_UsedNumbers.begin(), m_UsedNumbers.end(), number);
    if (place != m_UsedNumbers.end() && *place == number)
        m_UsedNumbers.erase(place);
}

uint32_t CQuillonView::GetNextFreeNumber(int count) const
{
    if (m_UsedNumbers.empty())
        return 1;
    // The run before the lowest number is taken only when it holds count + 1
    // free numbers; a gap between two numbers when it holds count.
    const int64_t wanted = count;
    if (wanted < static_cast<int64_t>(m_UsedNumbers.front()) - 1)
        return 1;
    for (size_t i = 0; i + 1 < m_UsedNumbers.size(); ++i)
        if (static_cast<int64_t>(m_UsedNumbers[i + 1]) - m_UsedNumbers[i] > wanted)
            return m_UsedNumbers[i] + 1;
    return m_UsedNumbers.back() + 1;
}

bool CQuillonView::FeatureNameExists(const CStringX& name)
{
    // Rows deleted earlier in the operation must not answer.
    FlushRowDeletes();
    CQuery* all = m_UserFeaturesTable.GetAllRows();
    if (!all)
        return false;
    // Nothing else sorts the all-rows query, so a sorted one is sorted by name.
    if (!all->IsSorted())
        all->SortByName("Name", 1);
    return all->FindFirst("Name", name) >= 0;
}
