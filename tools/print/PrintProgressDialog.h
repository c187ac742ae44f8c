// CPrintProgressDialog: the modeless "Printing" window shown while a printout
// runs; its "Cancel printing" sets the printer's aborted flag, which the
// printout reads while its tiles pump messages. The bar stays at 0.
#pragma once

#include <QDialog>
#include <QPointer>

class CPrinter;
class QProgressBar;
class QPushButton;

class CPrintProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 138;

    explicit CPrintProgressDialog(QWidget* parent = nullptr);

    // The printer whose printout the window shows; not owned.
    void SetPrinter(CPrinter* printer) { m_pPrinter = printer; }
    void SetProgress(int position);
    int GetProgress() const;
    QPushButton* GetCancelButton() const { return m_cancel; }

    // Sets the printer's aborted flag; the window stays until the printout closes it.
    void OnCancel();

protected:
    // Closing the window while a printout runs cancels it; once the printout
    // has let go of the window, closing it only closes it.
    void reject() override;

private:
    CPrinter* m_pPrinter = nullptr;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

namespace tarnwick {

// The progress window for as long as a printout runs: shown on the printer
// when made, closed when it ends however it ends.
class PrintProgressScope {
public:
    PrintProgressScope(QWidget* parent, CPrinter& printer);
    ~PrintProgressScope();
    PrintProgressScope(const PrintProgressScope&) = delete;
    PrintProgressScope& operator=(const PrintProgressScope&) = delete;

private:
    QPointer<CPrintProgressDialog> m_dialog;
};

} // namespace tarnwick
