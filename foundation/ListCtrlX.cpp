#include "foundation/ListCtrlX.h"

#include <QHeaderView>

CListCtrlX::CListCtrlX(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Columns keep the widths they are given, so the widths stored are the user's own.
    header()->setStretchLastSection(false);
}

CListCtrlX::~CListCtrlX() = default;
