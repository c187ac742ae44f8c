// A dialog shown as a page inside another dialog (a tab of it): OK and
// Cancel, and Enter and Esc typed inside the page, act on the dialog that
// holds it, so the page never closes on its own.
#pragma once

#include "foundation/DialogF.h"

#include <QPointer>

namespace tarnwick {

class DialogPage : public CDialogF {
    Q_OBJECT
public:
    explicit DialogPage(uint32_t templateId, QWidget* parent = nullptr);
    ~DialogPage() override;

    // The dialog whose OK and Cancel the page's own run.
    void SetOwnerDialog(CDialogF* owner) { m_owner = owner; }
    CDialogF* GetOwnerDialog() const { return m_owner.data(); }

    // The owner fills the page when it fills itself; the page's own first
    // showing (when its tab is first chosen) must not fill it again over
    // what was typed meanwhile.
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<CDialogF> m_owner;
};

} // namespace tarnwick
