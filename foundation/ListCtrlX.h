// CListCtrlX: the list of the program's list dialogs: rows of columns with a
// header, whole-row selection and no tree decoration.
#pragma once

#include <QTreeWidget>

class CListCtrlX : public QTreeWidget {
    Q_OBJECT
public:
    explicit CListCtrlX(QWidget* parent = nullptr);
    ~CListCtrlX() override;
};
