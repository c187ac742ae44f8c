/*
 * Serves a flat table of waypoint rows to Qt views. Each row pairs a reference-counted feature
 * with five column texts that callers fill through SetText. Append and Replace add a reference;
 * Replace, Remove, Clear and the destructor release one, so each non-null row feature carries one
 * reference taken by the model.
 */
#include "editing/WaypointListModel.h"

#include "geodata/features/UserFeature.h"

namespace tarnwick {

WaypointListModel::WaypointListModel(QObject* parent) : QAbstractTableModel(parent) {}

WaypointListModel::~WaypointListModel()
{
    for (Row& row : m_rows)
        if (row.feature)
            row.feature->Release();
}

int WaypointListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int WaypointListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WaypointListModel::data(const QModelIndex& index, int role) const
{
    // Out-of-range indexes give an empty QVariant for every role.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return m_rows[static_cast<size_t>(index.row())].texts[static_cast<size_t>(index.column())];
    // The name column aligns left, the number columns right.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(index.column() == Name ? Qt::AlignLeft | Qt::AlignVCenter
                                                          : Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant WaypointListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(section == Name ? Qt::AlignLeft | Qt::AlignVCenter
                                                   : Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name:
        return tr("Name");
    case East:
        return tr("East");
    case North:
        return tr("North");
    case LegLength:
        return tr("Leg length");
    case Bearing:
        return tr("Bearing (true)");
    default:
        return {};
    }
}

int WaypointListModel::Append(CUserFeature* feature)
{
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    // A null feature is allowed and simply holds no reference.
    if (feature)
        feature->AddRef();
    m_rows.push_back({feature, {}});
    endInsertRows();
    return row;
}

CUserFeature* WaypointListModel::FeatureAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)].feature : nullptr;
}

void WaypointListModel::Replace(int row, CUserFeature* feature)
{
    if (row < 0 || row >= rowCount())
        return;
    // The new reference is taken before the old one is released, so putting a row's own feature
    // back cannot drop its last reference. The texts stay as they were, and no dataChanged is
    // emitted.
    if (feature)
        feature->AddRef();
    Row& held = m_rows[static_cast<size_t>(row)];
    if (held.feature)
        held.feature->Release();
    held.feature = feature;
}

void WaypointListModel::Move(int from, int to)
{
    const int count = rowCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    // Qt names the destination as the row before which the moved row lands.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    // Moving row 1 to 3 passes 4 to Qt; moving row 3 to 1 passes 1.
    Row moved = std::move(m_rows[static_cast<size_t>(from)]);
    m_rows.erase(m_rows.begin() + from);
    // After the erase, index to already counts the shifted rows, so the row lands at position to.
    m_rows.insert(m_rows.begin() + to, std::move(moved));
    endMoveRows();
}

void WaypointListModel::Remove(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    CUserFeature* feature = m_rows[static_cast<size_t>(row)].feature;
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    // The feature is released only after the views have been told the row is gone.
    if (feature)
        feature->Release();
}

void WaypointListModel::Clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    // The rows are taken out before the reset ends, so the views see an empty model, and their
    // references are released afterwards.
    std::vector<Row> rows = std::move(m_rows);
    m_rows.clear();
    endResetModel();
    for (Row& row : rows)
        if (row.feature)
            row.feature->Release();
}

const QString& WaypointListModel::Text(int row, int column) const
{
    // Out-of-range requests get a reference to a static empty string, which stays valid.
    static const QString kNone;
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return kNone;
    return m_rows[static_cast<size_t>(row)].texts[static_cast<size_t>(column)];
}

void WaypointListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount)
        return;
    m_rows[static_cast<size_t>(row)].texts[static_cast<size_t>(column)] = text;
    // Views repaint only that one cell.
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
}

} // namespace tarnwick
