// The search dialogs' list: a table model over the rows a search listed,
// reset once per search rather than filled item by item.
#pragma once

#include <QAbstractTableModel>

namespace tarnwick {

class ISearchList;

class PlaceSearchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PlaceSearchModel(const ISearchList* search, QObject* parent = nullptr);

    // Call around every change of the search's rows or columns.
    void BeginChange();
    void EndChange();
    // The listed items' cells changed in place (same items, same order).
    void CellsChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const ISearchList* m_search;
};

} // namespace tarnwick
