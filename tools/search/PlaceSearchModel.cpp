// The search list's rows, columns and headers, read from the search as the
// view asks for them.
#include "tools/search/PlaceSearchModel.h"

#include "tools/search/SearchList.h"

namespace tarnwick {

// The model keeps only this pointer and no rows of its own, so every count, cell and header is
// read from the search when the view asks, and the search must outlive the model.
PlaceSearchModel::PlaceSearchModel(const ISearchList* search, QObject* parent)
    : QAbstractTableModel(parent), m_search(search)
{
}

void PlaceSearchModel::BeginChange()
{
    // Between BeginChange and EndChange the search may replace all its rows and columns; the reset
    // drops the view's indexes and selection, and the view then re-reads everything.
    beginResetModel();
}

void PlaceSearchModel::EndChange()
{
    endResetModel();
}

void PlaceSearchModel::CellsChanged()
{
    // With no rows or no columns, index(0, 0) would be invalid, so an empty list emits nothing.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int PlaceSearchModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the root has rows, so a valid parent gets 0 and no cell grows children.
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
    // Cells and headers take their alignment from the same IsRightAligned call, so a right-aligned
    // column's header lines up with its numbers.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(
            (m_search->IsRightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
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
            (m_search->IsRightAligned(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    return {};
}

} // namespace tarnwick
