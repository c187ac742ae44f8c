// CAboutDlg: the "About" box: the program's icon, name and version.
#pragma once

#include "foundation/DialogFX.h"

class QLabel;

class CAboutDlg : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 100;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Tarnwick" and "Version " with the application's version.
    QString GetNameText() const;
    QString GetVersionText() const;

private:
    QLabel* m_name;
    QLabel* m_version;
};
