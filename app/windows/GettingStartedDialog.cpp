/*
 * Builds the getting-started dialog in code: a wrapped text label, four radio answers in a group,
 * a don't-show check box and OK/Cancel buttons, each control named by its numeric id. OnInitDialog
 * checks the first answer, fills in the text and beeps. On save, UpdateData reads the chosen
 * answer and the check box into the fields the caller reads after OK.
 */
#include "app/windows/GettingStartedDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Ids are set as the widgets' object names; the answers take consecutive ids from kFirstAnswerId,
// so the four buttons are 1129 to 1132.
constexpr int kTextId = 1127;
constexpr int kFirstAnswerId = 1129;
constexpr int kDontShowId = 1133;
// Listed in Answer order; the constructor's loop and m_answers both expect exactly four entries.
constexpr const char* kAnswerTexts[] = {
    "Nothing - I know what to do already",
    "I want to move maps onto my hard drive",
    "I want to set map options to specify where my maps are located",
    "Take me to 'getting started' in the help file",
};

} // namespace

const char* const CGettingStartedDialog::kText =
    "Tarnwick does not know where to find map images to display.\n"
    "If you know what to do about this then just click OK and carry on.\n\n"
    "Otherwise you can select one of the options below and click OK.\n\n"
    "You can move map images from your Quillon CD's onto your hard drive.\n"
    "This is recommended if you have a modern computer with plenty of spare hard drive space.\n\n"
    "If your map images are already on your hard drive or you want to display maps directly from the CD's then "
    "you will need to tell Quillon where they are via the options dialog.\n\n"
    "If you wish to know more detail about these procedures click the help option and then OK.\n\n"
    "If you do not want this dialog to ever display again then click the bottom check box before clicking OK.\n\n"
    "Remember you can press F1 at any time to get help.";

CGettingStartedDialog::CGettingStartedDialog(QWidget* parent) : CDialogFX(kTemplateId, parent)
{
    setWindowTitle(QStringLiteral("Getting started with Tarnwick"));
    m_text = new QLabel(this);
    m_text->setObjectName(QString::number(kTextId));
    m_text->setWordWrap(true);
    auto* group = new QGroupBox(QStringLiteral("What to do next"), this);
    auto* groupLayout = new QVBoxLayout(group);
    // The buttons share one group box as parent, so Qt's auto-exclusive radio buttons allow only
    // one checked at a time.
    for (int i = 0; i < 4; ++i) {
        m_answers[i] = new QRadioButton(QString::fromUtf8(kAnswerTexts[i]), group);
        m_answers[i]->setObjectName(QString::number(kFirstAnswerId + i));
        groupLayout->addWidget(m_answers[i]);
    }
    m_dontShow = new QCheckBox(QStringLiteral("Don't show this dialog again"), this);
    m_dontShow->setObjectName(QString::number(kDontShowId));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(group);
    layout->addWidget(m_dontShow);
    layout->addWidget(buttons);
}

QRadioButton* CGettingStartedDialog::GetAnswerButton(int answer) const
{
    // An answer outside 0..3 gives null rather than reading past the array.
    return answer >= 0 && answer < 4 ? m_answers[answer] : nullptr;
}

bool CGettingStartedDialog::OnInitDialog()
{
    m_answers[kNothing]->setChecked(true);
    m_text->setText(QString::fromUtf8(kText));
    QApplication::beep();
    return CDialogFX::OnInitDialog();
}

bool CGettingStartedDialog::UpdateData(bool saveAndValidate)
{
    // Loading data into the controls does nothing; OnInitDialog sets them up instead.
    if (!saveAndValidate)
        return true;
    // Starts from kHelp and tests only the first three buttons, so kHelp results both when the
    // help button is checked and when none is.
    m_nAnswer = kHelp;
    for (int i = kNothing; i < kHelp; ++i)
        if (m_answers[i]->isChecked()) {
            m_nAnswer = i;
            break;
        }
    m_bDontShowAgain = m_dontShow->isChecked();
    return true;
}
