// CAboutDlg: the "About" box: the program's icon, name and version, and the
// attribution of the maps in the data folder when the folder has one (the
// sample data's ATTRIBUTION.txt: its sources and their licences).
#pragma once

#include "foundation/DialogFX.h"

class QLabel;

class CAboutDlg : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 100;
    static constexpr const char* kAttributionFile = "ATTRIBUTION.txt";

    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Tarnwick" and "Version " with the application's version.
    QString GetNameText() const;
    QString GetVersionText() const;
    // The data folder's attribution as shown; empty when it has none.
    QString GetAttributionText() const;

private:
    QLabel* m_name;
    QLabel* m_version;
    QLabel* m_attribution = nullptr;
};
