// CConsoleDialog: a modeless window that runs a console program and shows its
// output as it comes, standard output and standard error together, with a
// button that cancels the program while it runs and closes the window after.
#pragma once

#include "foundation/DialogF.h"
#include "foundation/StringX.h"
#include "gps/console/ConsoleText.h"

#include <QProcess>

class QPlainTextEdit;
class QPushButton;

class CConsoleDialog : public CDialogF {
    Q_OBJECT
public:
    static constexpr uint32_t kTemplateId = 281;
    static constexpr int kOutputControl = 1166;
    static constexpr int kButtonControl = 1079;

    explicit CConsoleDialog(QWidget* parent = nullptr);
    // A program still running is ended with the window.
    ~CConsoleDialog() override;

    // Shows the window at its remembered place ("Console") under the title.
    void Create(const CStringX& title);
    // Starts the command line, split into the program and its arguments as a
    // shell would split them but never run by one, in the program folder.
    // False when nothing runs: an empty line, a program that cannot start, or
    // one still running here.
    bool Run(const CStringX& commandLine);
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }

    QPlainTextEdit* GetOutput() const { return m_output; }
    QPushButton* GetButton() const { return m_button; }
    // The process, for tests that wait on it.
    QProcess& GetProcess() { return m_process; }

    // The button, Escape and closing the window: while the program runs, only
    // after "Yes" to the question, which ends it.
    void OnCancel() override;
    void SaveSettings() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnOutput();
    void OnFinished();
    void LayOut();

    QPlainTextEdit* m_output;
    QPushButton* m_button;
    QProcess m_process;
    tarnwick::ConsoleText m_text;
};
