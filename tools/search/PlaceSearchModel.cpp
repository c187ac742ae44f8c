// The search list's rows, columns and headers, read from the search as the
// view asks for them.
#include "tools/search/PlaceSearchModel.h"

#include "tools/search/PlaceSearch.h"

namespace tarnwick {

PlaceSearchModel::PlaceSearchModel(const PlaceSearch* search, QObject* parent)
    : QAbstractTableModel(parent), m_search(search)
{
}

void PlaceSearchModel::BeginChange()
{
    beginResetModel();
}

void PlaceSearchModel::EndChange()
{
    endResetModel();
}

int PlaceSearchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_search->GetItemCount();
}

int PlaceSearchModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_search->GetColumnCount();
}

QVariant PlaceSearchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(m_search->GetCellText(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (m_search->IsDistanceColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

QVariant PlaceSearchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(m_search->GetColumnHeader(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (m_search->IsDistanceColumn(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

} // namespace tarnwick
