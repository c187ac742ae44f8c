// The list of the management window: one compact record per listed user
// feature (its table row, kind, distance from the map centre and grid
// position); every other text is read from the "User features" table when
// the row is painted. The model sorts itself, and follows the table's row
// changes and deletions at once, before the window lists the query again.
#pragma once

#include "editing/manage/FeatureDistances.h"
#include "geodata/geometry/GeoPoint.h"
#include "geodata/tables/MemoryTable.h"

#include <QAbstractTableModel>
#include <QItemSelection>

#include <cstdint>
#include <functional>
#include <vector>

class CQuery;

namespace tarnwick {

struct ManagedFeatureRecord {
    double distance = 0; // km as shown in "Dist(km)"
    int32_t row = 0;     // in the "User features" table
    int32_t east = 0;    // grid position of the root, 0 without one
    int32_t north = 0;
    int8_t kind = 0;     // 0 point, 1 track or route, 2 navigation route
    bool hasGrid = false;
};

class ManagedFeatureModel : public QAbstractTableModel, public ITableRowListener {
    Q_OBJECT
public:
    ManagedFeatureModel(CMemoryTable& table, std::function<ListGeometry()> geometry, QObject* parent = nullptr);
    ~ManagedFeatureModel() override;

    // Lists the query's rows in its order, then sorts by the sort column.
    void Fill(const CQuery& query);
    // Signed 1-based column, negative for descending (2 at the start: names ascending).
    void Sort(int signedColumn);
    // A header click on column c: reversed when it is the sort column, else ascending.
    void SortByClick(int column);
    int GetSortColumn() const { return m_sortColumn; }

    const ManagedFeatureRecord& Record(int position) const { return m_records[static_cast<size_t>(position)]; }
    const std::vector<ManagedFeatureRecord>& Records() const { return m_records; }
    int DistanceColumn() const { return static_cast<int>(m_columns.size()); }
    // The table column shown in list column c (c below DistanceColumn()).
    int TableColumn(int column) const { return m_columns[static_cast<size_t>(column)]; }
    // Writes the row's texts and distance again.
    void Refresh(int position);
    // The table was emptied under the list: it lists nothing and reads nothing more.
    bool IsDetached() const { return m_detached; }
    // Called once the rows were reset wholesale.
    void SetResetHandler(std::function<void()> handler) { m_onReset = std::move(handler); }

    // A flat list: the tree view lays out every row before its first paint,
    // asking each for its index and flags, so both are answered directly.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // ITableRowListener
    void OnRowAdded(int row) override;
    void OnRowChanged(int row) override;
    void OnRowDeleted(int row) override;
    void OnRowsDeleted(const std::vector<int>& rows) override;
    void OnRowsReset() override;

    // Records by the kinds, and how many of each are selected.
    struct Counts {
        int all[3] = {0, 0, 0};
        int selected[3] = {0, 0, 0};
    };
    Counts Count(const QItemSelection& selection) const;

private:
    void FindColumns();
    void Measure(std::vector<ManagedFeatureRecord>& records, const ListGeometry& geometry) const;
    void SortRecords();
    std::vector<int32_t> SortedOrder() const;

    CMemoryTable& m_table;
    std::function<ListGeometry()> m_geometry;
    std::function<void()> m_onReset;
    std::vector<ManagedFeatureRecord> m_records;
    std::vector<int> m_columns; // display columns, in table order
    int m_typeColumn = -1;
    int m_eastColumn = -1;
    int m_northColumn = -1;
    int m_sortColumn = 2;
    bool m_detached = false;
};

// "2 Tracks 1 Point (1 selected)  0 Nav routes": the summary line of the counts.
QString ManagedFeatureSummary(const ManagedFeatureModel::Counts& counts);

} // namespace tarnwick
