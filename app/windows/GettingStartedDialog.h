// CGettingStartedDialog: offered by the view's housekeeping timer when no map
// can be shown and no maps folder is set: what the user wants to do next.
#pragma once

#include "foundation/DialogFX.h"

class QCheckBox;
class QLabel;
class QRadioButton;

class CGettingStartedDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 235;
    // The answers, in the order of the radio buttons.
    enum Answer : int { kNothing = 0, kMoveMaps = 1, kSetOptions = 2, kHelp = 3 };
    static const char* const kText;

    explicit CGettingStartedDialog(QWidget* parent = nullptr);

    // Read after OK.
    int GetAnswer() const { return m_nAnswer; }
    bool GetDontShowAgain() const { return m_bDontShowAgain; }
    // The radio button of an answer and the box, for the user's clicks.
    QRadioButton* GetAnswerButton(int answer) const;
    QCheckBox* GetDontShowBox() const { return m_dontShow; }
    QLabel* GetTextLabel() const { return m_text; }

    bool OnInitDialog() override;
    bool UpdateData(bool saveAndValidate) override;

private:
    int m_nAnswer = kNothing;
    bool m_bDontShowAgain = false;
    QLabel* m_text;
    QRadioButton* m_answers[4];
    QCheckBox* m_dontShow;
};
