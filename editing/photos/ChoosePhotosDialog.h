// CChoosePhotosDialog: edits one feature's list of photo files: adds JPEG
// files, puts them in order, removes them and shows them.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/StringX.h"
#include "foundation/StringXVector.h"

#include <vector>

class CListCtrlX;
class QPushButton;

class CChoosePhotosDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 196;
    static constexpr const char* kSettingsRecord = "ChoosePhotosDialog";
    // The Add dialog's filter: ".jpg" in any case.
    static constexpr const char* kJpegFilter = "JPEG files (*.[jJ][pP][gG])";

    explicit CChoosePhotosDialog(QWidget* parent = nullptr);
    ~CChoosePhotosDialog() override;

    // Filled by the caller before the dialog runs, read by it after OK.
    CStringXVector m_PhotoPaths;

    bool OnInitDialog() override;
    void OnAdd();
    void OnViewPhotos();
    void OnUpButton();
    void OnDownButton();
    void OnRemoveButton();
    void RemoveSelected();
    void FillList();

    CListCtrlX* GetList() const { return m_pList; }
    const CStringX& GetLastFolder() const { return m_strLastFolder; }
    // The selected rows, in row order.
    std::vector<int> SelectedRows() const;
    // Whether the arrow buttons act now: up, down, remove.
    bool CanMoveUp() const;
    bool CanMoveDown() const;
    bool CanRemove() const;
    QPushButton* GetUpButton() const { return m_pUpButton; }
    QPushButton* GetDownButton() const { return m_pDownButton; }
    QPushButton* GetRemoveButton() const { return m_pRemoveButton; }

protected:
    void SaveSettings() override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadSettings();
    void Layout();
    void MoveSelected(int offset);
    void SelectRow(int row);

    QPushButton* m_pAddButton = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    QPushButton* m_pRemoveButton = nullptr;
    QPushButton* m_pUpButton = nullptr;
    QPushButton* m_pDownButton = nullptr;
    CListCtrlX* m_pList = nullptr;
    CStringX m_strLastFolder;
    QPushButton* m_pViewButton = nullptr;
};
