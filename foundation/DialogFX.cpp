#include "foundation/DialogFX.h"

#include "foundation/WinAppX.h"

CDialogFX::CDialogFX(uint32_t templateId, QWidget* parent) : CDialogF(templateId, parent) {}

CDialogFX::~CDialogFX()
{
    // The fonts given to the dialog and its controls go with it.
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SetWindowFont(this, nullptr);
}

bool CDialogFX::OnInitDialog()
{
    CWinAppX* app = CWinAppX::GetApp();
    if (app && app->GetMainWindow())
        app->CopyWindowFont(this, app->GetMainWindow());
    return CDialogF::OnInitDialog();
}
