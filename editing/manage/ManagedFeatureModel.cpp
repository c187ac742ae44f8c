/*
 * Keeps one compact record per listed feature and reads every other text from the table at paint
 * time. Fill turns a query's rows into records, Measure gives each its kind, grid position and
 * distance, and SortRecords or Sort orders them by the signed sort column. As a row listener, the
 * model patches its records on row changes and deletions as they happen. After a wholesale reset
 * it sets m_detached, and from then on Fill, OnRowChanged and OnRowsDeleted return at once.
 */
#include "editing/manage/ManagedFeatureModel.h"

#include "foundation/Collation.h"
#include "geodata/features/UserFeatureTypes.h"
#include "geodata/tables/Query.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick {
namespace {

QString FromUtf8(std::string_view text)
{
    // The explicit length lets the view need no terminating null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

double Kilometres(double metres)
{
    // Adds half a tenth before the "%.1f" display, so 1234 m becomes 1.284 and shows as "1.3", and
    // 1201 m shows as "1.3" too. The offset is the same for every record, so it never changes the
    // distance sort order.
    return metres / 1000.0 + 0.05;
}

} // namespace

ManagedFeatureModel::ManagedFeatureModel(CMemoryTable& table, std::function<ListGeometry()> geometry, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_geometry(std::move(geometry))
{
    // The column indexes must be found before the model registers, because every callback reads
    // them.
    FindColumns();
    m_table.AddRowListener(this);
}

ManagedFeatureModel::~ManagedFeatureModel()
{
    m_table.RemoveRowListener(this);
}

void ManagedFeatureModel::FindColumns()
{
    m_columns.clear();
    // List column c shows table column m_columns[c]; the one extra list column after them is the
    // distance.
    for (int c = 0; c < m_table.GetColumnCount(); ++c)
        if (m_table.GetColumn(c).display)
            m_columns.push_back(c);
    m_typeColumn = m_table.GetColumnIndex("Type");
    m_eastColumn = m_table.GetColumnIndex("East");
    m_northColumn = m_table.GetColumnIndex("North");
}

void ManagedFeatureModel::Fill(const CQuery& query)
{
    // A detached model keeps its empty list even when asked to fill.
    if (m_detached)
        return;
    beginResetModel();
    std::vector<ManagedFeatureRecord> records;
    records.reserve(static_cast<size_t>(query.GetCount()));
    // Rows outside the table are skipped, so the record count can be less than the query count.
    for (int32_t row : query.GetRows())
        if (row >= 0 && row < m_table.GetRowCount())
            records.push_back({0.0, row, 0, 0, 0, false});
    // The geometry is taken once for the whole fill. Without a callback, a default ListGeometry is
    // used.
    Measure(records, m_geometry ? m_geometry() : ListGeometry());
    m_records = std::move(records);
    SortRecords();
    endResetModel();
}

void ManagedFeatureModel::Measure(std::vector<ManagedFeatureRecord>& records, const ListGeometry& geometry) const
{
    std::vector<int32_t> rows;
    rows.reserve(records.size());
    for (ManagedFeatureRecord& record : records) {
        const char* type = m_table.GetStringCell(record.row, m_typeColumn);
        // A feature without a type text counts as a point (kind 0).
        record.kind = static_cast<int8_t>(type ? IsPathTypeName(type) : 0);
        CGeoPoint position(m_table.GetInt(record.row, m_northColumn), m_table.GetInt(record.row, m_eastColumn), 0, 0);
        // Without a grid kind, or when EnsureGrid fails, east and north stay 0 and hasGrid is
        // false, so data shows those cells blank.
        record.hasGrid = geometry.gridKind != 0 && position.EnsureGrid(geometry.gridKind);
        record.east = record.hasGrid ? position.east : 0;
        record.north = record.hasGrid ? position.north : 0;
        rows.push_back(record.row);
    }
    // All distances are measured in one call; metres[i] belongs to records[i] because rows was
    // filled in the same order.
    const std::vector<double> metres = MeasureFeatureDistances(m_table, rows, geometry);
    for (size_t i = 0; i < records.size(); ++i)
        records[i].distance = Kilometres(metres[i]);
}

void ManagedFeatureModel::Refresh(int position)
{
    // Out-of-range positions are ignored.
    if (position < 0 || position >= static_cast<int>(m_records.size()))
        return;
    // Measure works on a vector, so the record is copied into a one-element vector and written
    // back.
    std::vector<ManagedFeatureRecord> one{m_records[static_cast<size_t>(position)]};
    Measure(one, m_geometry ? m_geometry() : ListGeometry());
    m_records[static_cast<size_t>(position)] = one.front();
    // Every column is marked changed, since the table texts may have changed as well as the
    // distance.
    emit dataChanged(index(position, 0), index(position, columnCount() - 1));
}

// ---- Sorting ----

void ManagedFeatureModel::Sort(int signedColumn)
{
    // The column is kept even when there is nothing to reorder, so the next Fill sorts by it.
    m_sortColumn = signedColumn;
    if (m_records.size() < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int32_t> order = SortedOrder();
    // newPosition maps old position to new. With order {2,0,1}: newPosition[2]=0,
    // newPosition[0]=1, newPosition[1]=2.
    std::vector<int32_t> newPosition(order.size());
    std::vector<ManagedFeatureRecord> sorted(m_records.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted[i] = m_records[static_cast<size_t>(order[i])];
        newPosition[static_cast<size_t>(order[i])] = static_cast<int32_t>(i);
    }
    m_records = std::move(sorted);
    // The selection and the current row stay on the same features.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.append(index(newPosition[static_cast<size_t>(old.row())], old.column()));
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ManagedFeatureModel::SortByClick(int column)
{
    // With the sort column at 2, clicking list column 1 gives -2 (descending), and clicking column
    // 0 gives 1 (ascending).
    Sort(std::abs(m_sortColumn) == column + 1 ? -m_sortColumn : column + 1);
}

void ManagedFeatureModel::SortRecords()
{
    // Sorts without layout signals; Fill calls it inside its own model reset.
    if (m_records.size() < 2)
        return;
    const std::vector<int32_t> order = SortedOrder();
    std::vector<ManagedFeatureRecord> sorted(m_records.size());
    for (size_t i = 0; i < order.size(); ++i)
        sorted[i] = m_records[static_cast<size_t>(order[i])];
    m_records = std::move(sorted);
}

namespace {

// The positions in sorted order: each key is taken once, then a stable sort
// of the positions by their keys, either way round.
template <typename Key, typename Less>
std::vector<int32_t> OrderByKeys(const std::vector<Key>& keys, bool descending, Less less)
{
    std::vector<int32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Descending swaps the comparison's arguments. Because the sort is stable, equal keys keep
    // their current relative order either way.
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return less(keys[static_cast<size_t>(b)], keys[static_cast<size_t>(a)]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return less(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]); });
    return order;
}

} // namespace

std::vector<int32_t> ManagedFeatureModel::SortedOrder() const
{
    const int column = std::abs(m_sortColumn) - 1;
    const bool descending = m_sortColumn < 0;
    const size_t count = m_records.size();
    // A sort column of 0, or one past the distance column, leaves the current order.
    if (column < 0 || column > DistanceColumn()) {
        std::vector<int32_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    // Distance, East and North sort by the record values, the numbers shown, not by the table
    // cells.
    if (column == DistanceColumn() || m_columns[static_cast<size_t>(column)] == m_eastColumn ||
        m_columns[static_cast<size_t>(column)] == m_northColumn) {
        std::vector<double> keys(count);
        const bool east = column != DistanceColumn() && m_columns[static_cast<size_t>(column)] == m_eastColumn;
        for (size_t i = 0; i < count; ++i) {
            const ManagedFeatureRecord& record = m_records[i];
            keys[i] = column == DistanceColumn() ? record.distance : east ? record.east : record.north;
        }
        return OrderByKeys(keys, descending, std::less<double>());
    }
    const int tableColumn = m_columns[static_cast<size_t>(column)];
    if (m_table.GetColumnType(tableColumn) == MemoryColumnText) {
        std::vector<std::string_view> texts(count);
        for (size_t i = 0; i < count; ++i)
            if (const char* text = m_table.GetStringCell(m_records[i].row, tableColumn))
                texts[i] = text;
        // Texts are turned into collation ranks once, so the sort compares plain integers.
        return OrderByKeys(CollationRanks(texts), descending, std::less<int32_t>());
    }
    std::vector<int> keys(count);
    for (size_t i = 0; i < count; ++i)
        keys[i] = m_table.GetInt(m_records[i].row, tableColumn);
    return OrderByKeys(keys, descending, std::less<int>());
}

// ---- Following the table ----

void ManagedFeatureModel::OnRowAdded(int)
{
    // Whether a new row belongs to the list is the query's to say: the window lists it again.
}

void ManagedFeatureModel::OnRowChanged(int row)
{
    if (m_detached)
        return;
    // Every record on that row is re-measured.
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].row == row)
            Refresh(static_cast<int>(i));
}

void ManagedFeatureModel::OnRowDeleted(int row)
{
    OnRowsDeleted({row});
}

void ManagedFeatureModel::OnRowsDeleted(const std::vector<int>& rows)
{
    // rows must be sorted ascending, because both binary_search and lower_bound rely on it.
    if (rows.empty() || m_detached)
        return;
    // Runs of deleted records leave the list from the end, so the positions
    // of those still to go stay right.
    auto deleted = [&](int32_t row) { return std::binary_search(rows.begin(), rows.end(), row); };
    for (int last = static_cast<int>(m_records.size()) - 1; last >= 0;) {
        if (!deleted(m_records[static_cast<size_t>(last)].row)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && deleted(m_records[static_cast<size_t>(first - 1)].row))
            --first;
        // Each contiguous run is removed in one begin/end pair.
        beginRemoveRows(QModelIndex(), first, last);
        m_records.erase(m_records.begin() + first, m_records.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
    // Later table rows moved up; the texts are read by row number.
    for (ManagedFeatureRecord& record : m_records)
        record.row -= static_cast<int32_t>(std::lower_bound(rows.begin(), rows.end(), record.row) - rows.begin());
    if (!m_records.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ManagedFeatureModel::OnRowsReset()
{
    if (m_detached)
        return;
    beginResetModel();
    m_records.clear();
    // Still listening (the table is walking its listeners now), but deaf.
    m_detached = true;
    endResetModel();
    // The handler runs only after the view has seen the empty model.
    if (m_onReset)
        m_onReset();
}

ManagedFeatureModel::Counts ManagedFeatureModel::Count(const QItemSelection& selection) const
{
    Counts counts;
    for (const ManagedFeatureRecord& record : m_records)
        ++counts.all[record.kind];
    for (const QItemSelectionRange& range : selection) {
        // Each selected row once: the ranges of a full-row selection span every column.
        if (range.left() != 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && row < static_cast<int>(m_records.size()))
                ++counts.selected[m_records[static_cast<size_t>(row)].kind];
    }
    return counts;
}

// With all {3,2,0} and selected {1,0,0}, the result is "2 Tracks 3 Points (1 selected)  0 Nav
// routes". A count of 0 takes the plural, just as 2 does.
QString ManagedFeatureSummary(const ManagedFeatureModel::Counts& counts)
{
    // Kinds: 1 tracks and routes, 0 points, 2 navigation routes.
    auto piece = [&](int kind, const char* noun, const char* afterSelected) {
        const int all = counts.all[kind];
        const int selected = counts.selected[kind];
        QString text = QString::number(all) + " " + noun + (all == 1 ? "" : "s");
        if (selected > 0)
            text += " (" + QString::number(selected) + " selected)" + afterSelected;
        return text;
    };
    return piece(1, "Track", "") + " " + piece(0, "Point", " ") + " " + piece(2, "Nav route", " ");
}

// ---- Model ----

QModelIndex ManagedFeatureModel::index(int row, int column, const QModelIndex& parent) const
{
    // The last valid column is the distance column.
    if (parent.isValid() || row < 0 || column < 0 || row >= static_cast<int>(m_records.size()) ||
        column > DistanceColumn())
        return {};
    return createIndex(row, column);
}

Qt::ItemFlags ManagedFeatureModel::flags(const QModelIndex& index) const
{
    // An index from another model gets no flags.
    if (!index.isValid() || index.model() != this)
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int ManagedFeatureModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_records.size());
}

int ManagedFeatureModel::columnCount(const QModelIndex& parent) const
{
    // The extra column holds the distance.
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size()) + 1;
}

QVariant ManagedFeatureModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_records.size()))
        return {};
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column == DistanceColumn() ? Qt::AlignRight | Qt::AlignVCenter
                                                              : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const ManagedFeatureRecord& record = m_records[static_cast<size_t>(index.row())];
    if (column == DistanceColumn())
        return QString::asprintf("%.1f", record.distance);
    const int tableColumn = m_columns[static_cast<size_t>(column)];
    if (tableColumn == m_eastColumn)
        return record.hasGrid ? QString::number(record.east) : QString();
    if (tableColumn == m_northColumn)
        return record.hasGrid ? QString::number(record.north) : QString();
    // Other cells are formatted from the table when painted, so they show its current contents.
    return FromUtf8(m_table.FormatCell(record.row, tableColumn));
}

QVariant ManagedFeatureModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == DistanceColumn() ? Qt::AlignRight | Qt::AlignVCenter
                                                               : Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole || section < 0 || section > DistanceColumn())
        return {};
    // The distance header text is fixed; the other headers are the table's column names.
    if (section == DistanceColumn())
        return QStringLiteral("Dist(km)");
    return FromUtf8(m_table.GetColumnName(m_columns[static_cast<size_t>(section)]));
}

} // namespace tarnwick
