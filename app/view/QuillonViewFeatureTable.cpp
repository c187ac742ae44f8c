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
// Features resident at a time while the table is built.
constexpr int kBuildBatch = 20;

void WriteText(CByteStream& image, const CStringX& text)
{
    // A cell ends at its first NUL.
    image.WriteCString(std::string_view(text.c_str()));
}

} // namespace

void CQuillonView::BuildUserFeatureTable()
{
    m_UserFeaturesTable.Clear();
    m_FeatureRowIndex.clear();
    CByteStream image(8192);
    image.WriteInt32(kFeatureColumnCount);
    for (const FeatureColumn& column : kFeatureColumns) {
        image.WriteInt16(column.type);
        image.WriteCString(column.name);
    }
    std::vector<uint32_t> ids;
    if (m_pDocument) {
        CDatabaseObjectCollection features(&CUserFeature::ClassInfo, nullptr);
        m_pDocument->AttachCollection(&features);
        const int count = features.GetCount();
        for (int i = 0; i < count; ++i) {
            if (i % kBuildBatch == 0)
                features.LoadRange(i, i + kBuildBatch - 1);
            auto* feature = dynamic_cast<CUserFeature*>(features.GetEntry(i).object);
            if (!feature)
                continue;
            if (const uint32_t number = GetNameNumber(feature->GetShortName()))
                AddUsedNumber(number);
            AddFeatureRow(image, feature, this);
            ids.push_back(feature->GetId());
            features.UnloadAt(i);
        }
    }
    image.SetPosition(0);
    CStringXVector display;
    for (const char* column : kDisplayColumns)
        display.Add(column);
    m_UserFeaturesTable.Load(&image, &display);
    for (size_t row = 0; row < ids.size(); ++row)
        m_FeatureRowIndex[ids[row]] = static_cast<int>(row);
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
    // Without a map the table has no columns: the next build writes the row.
    if (m_UserFeaturesTable.GetColumnCount() == kFeatureColumnCount) {
        CByteStream row;
        AddFeatureRow(row, feature, this);
        row.SetPosition(0);
        const auto found = m_FeatureRowIndex.find(feature->GetId());
        if (found == m_FeatureRowIndex.end()) {
            if (m_UserFeaturesTable.AddRow(&row))
                m_FeatureRowIndex[feature->GetId()] = m_UserFeaturesTable.GetRowCount() - 1;
        } else {
            m_UserFeaturesTable.SetRow(found->second, &row);
        }
    }
    if (const uint32_t number = GetNameNumber(feature->GetShortName()))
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
    if (number != 0 && !AnyRowCarriesNumber(number))
        RemoveUsedNumber(number);
}

void CQuillonView::RemoveFeatureRowById(uint32_t id)
{
    const auto found = m_FeatureRowIndex.find(id);
    if (id == 0 || found == m_FeatureRowIndex.end())
        return;
    const int row = found->second;
    m_FeatureRowIndex.erase(found);
    m_UserFeaturesTable.DeleteRow(row);
    RenumberRowsAfter(row);
}

void CQuillonView::RenumberRowsAfter(int deletedRow)
{
    for (auto& entry : m_FeatureRowIndex)
        if (entry.second > deletedRow)
            --entry.second;
}

bool CQuillonView::AnyRowCarriesNumber(uint32_t number) const
{
    const int column = m_UserFeaturesTable.GetColumnIndex("Short name");
    if (column < 0)
        return false;
    for (int row = 0; row < m_UserFeaturesTable.GetRowCount(); ++row)
        if (GetNameNumber(m_UserFeaturesTable.GetStringCell(row, column)) == number)
            return true;
    return false;
}

int CQuillonView::FindFeatureRow(uint32_t id) const
{
    const auto found = m_FeatureRowIndex.find(id);
    return found == m_FeatureRowIndex.end() ? -1 : found->second;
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
    CQuery* all = m_UserFeaturesTable.GetAllRows();
    if (!all)
        return false;
    // Nothing else sorts the all-rows query, so a sorted one is sorted by name.
    if (!all->IsSorted())
        all->SortByName("Name", 1);
    return all->FindFirst("Name", name) >= 0;
}
