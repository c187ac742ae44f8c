// CDialogFX: a dialog in the user's interface font, the one the main window has.
#pragma once

#include "foundation/DialogF.h"

class CDialogFX : public CDialogF {
    Q_OBJECT
public:
    explicit CDialogFX(uint32_t templateId, QWidget* parent = nullptr);
    ~CDialogFX() override;

    bool OnInitDialog() override;
};
