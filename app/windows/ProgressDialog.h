// CProgressDialog: the small modeless window with a bar that long copies
// report to through ProgressCallback, and whose Cancel (the button, Escape
// or the close box) asks the copy to stop. The newest one made is the one
// the callback reaches.
#pragma once

#include "foundation/DialogFX.h"
#include "foundation/StringX.h"

class QLabel;
class QProgressBar;
class QPushButton;

class CProgressDialog : public CDialogFX {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 293;

    explicit CProgressDialog(QWidget* parent = nullptr);
    ~CProgressDialog() override;

    void SetCaption(const CStringX& text);
    const CStringX& GetCaption() const { return m_strCaption; }
    // Cancel was asked for (the button, Escape or the close box).
    bool IsCancelled() const { return m_bCancelled; }
    // Moves the bar to the fraction (0 to 1), serves the waiting events so the
    // window stays alive, and says whether the copy should stop: false when
    // the dialog went away meanwhile.
    bool SetProgress(double fraction);
    int GetPosition() const;
    // Whether the copy has told its progress: it is under way, and no longer
    // at a question before it.
    bool IsUnderWay() const { return m_bUnderWay; }

    // The dialog the callback reaches; null once it is gone.
    static CProgressDialog* GetCurrent();

    bool OnInitDialog() override;
    // Cancel keeps the window up: the copy sees the request and ends, and
    // whoever made the dialog closes it then.
    void OnCancel() override;

private:
    CStringX m_strCaption;
    bool m_bCancelled = false;
    bool m_bUnderWay = false;
    QLabel* m_caption;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

// The progress function of long copies: fraction done 0 to 1; true asks the
// copy to stop. False (go on) when no progress dialog is up.
bool ProgressCallback(double fraction);
