// CChangePhotoPathsDialog: asks for an old and a new folder, so that the
// photo paths of features that start with the one can start with the other.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/StringX.h"

class QLineEdit;

class CChangePhotoPathsDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 199;

    explicit CChangePhotoPathsDialog(QWidget* parent = nullptr);
    ~CChangePhotoPathsDialog() override;

    // The texts as entered at OK; an empty one is accepted (the caller decides).
    CStringX GetOldPath() const { return m_strOldPath; }
    CStringX GetNewPath() const { return m_strNewPath; }

    bool UpdateData(bool saveAndValidate) override;
    QLineEdit* GetOldPathEdit() const { return m_pOldPathEdit; }
    QLineEdit* GetNewPathEdit() const { return m_pNewPathEdit; }
    void OnBrowseOldPath();
    void OnBrowseNewPath();

private:
    QLineEdit* m_pOldPathEdit = nullptr;
    QLineEdit* m_pNewPathEdit = nullptr;
    CStringX m_strNewPath;
    CStringX m_strOldPath;
};
