// The rows of a navigation route's waypoint list: each row holds one
// waypoint with a reference of its own, which moves with the row and goes
// when the row is removed or the list emptied, and the texts of its columns.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

class CUserFeature;

namespace tarnwick {

class WaypointListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { Name = 0, East, North, LegLength, Bearing, ColumnCount };

    explicit WaypointListModel(QObject* parent = nullptr);
    ~WaypointListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appends a row holding the feature (a reference is added).
    int Append(CUserFeature* feature);
    // The row's feature; null outside the rows.
    CUserFeature* FeatureAt(int row) const;
    // Puts another feature in the row (the old one's reference goes).
    void Replace(int row, CUserFeature* feature);
    // Moves a row, its feature and texts with it.
    void Move(int from, int to);
    // Removes the row, releasing its feature.
    void Remove(int row);
    void Clear();
    const QString& Text(int row, int column) const;
    void SetText(int row, int column, const QString& text);

private:
    struct Row {
        CUserFeature* feature = nullptr;
        std::array<QString, ColumnCount> texts;
    };
    std::vector<Row> m_rows;
};

} // namespace tarnwick
