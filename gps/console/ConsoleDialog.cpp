/*
 * Runs a console program in a window and streams its output into a read-only text box. Run starts
 * the process. QProcess signals then drive OnOutput, which feeds each read through the ConsoleText
 * member and replaces the last shown line with the result. They also drive OnFinished, which
 * flushes the rest and turns the button back to Close. The one button goes through OnCancel, which
 * asks before killing a running program. The layout is redone on every resize.
 */
#include "gps/console/ConsoleDialog.h"

#include "foundation/Utilities.h"
#include "foundation/WinAppX.h"
#include "platform/MessageBox.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextCursor>

namespace {

constexpr const char* kPlacementRecord = "Console";
constexpr const char* kCloseCaption = "Close";
constexpr const char* kCancelCaption = "CANCEL";
// 186 x 94 dialog units.
constexpr int kInitialWidth = 326;
constexpr int kInitialHeight = 165;
constexpr int kButtonGap = 5;
constexpr int kEditGap = 10;

} // namespace

CConsoleDialog::CConsoleDialog(QWidget* parent)
    : CDialogF(kTemplateId, parent), m_output(new QPlainTextEdit(this)), m_button(new QPushButton(kCloseCaption, this))
{
    setWindowTitle(QStringLiteral("Console"));
    m_output->setObjectName(QStringLiteral("output"));
    m_output->setReadOnly(true);
    m_output->setProperty("controlId", kOutputControl);
    m_button->setObjectName(QStringLiteral("button"));
    m_button->setProperty("controlId", kButtonControl);
    m_button->setAutoDefault(false);
    resize(kInitialWidth, kInitialHeight);
    // With merged channels, standard error arrives through the same readyRead and readAll as
    // standard output.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    connect(&m_process, &QProcess::readyRead, this, &CConsoleDialog::OnOutput);
    connect(&m_process, &QProcess::finished, this, &CConsoleDialog::OnFinished);
    connect(m_button, &QPushButton::clicked, this, &CConsoleDialog::OnCancel);
}

CConsoleDialog::~CConsoleDialog()
{
    if (IsRunning()) {
        // Disconnecting first keeps the kill from calling OnOutput or OnFinished on a window that
        // is being destroyed.
        m_process.disconnect(this);
        m_process.kill();
        m_process.waitForFinished();
    }
}

void CConsoleDialog::Create(const CStringX& title)
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->RestoreWindowPlacement(kPlacementRecord, this, false, false);
    setWindowTitle(QString::fromStdString(title));
    show();
}

bool CConsoleDialog::Run(const CStringX& commandLine)
{
    if (IsRunning())
        return false;
    // splitCommand honours quotes, so a quoted path with spaces stays one argument. The first word
    // is taken as the program.
    QStringList arguments = QProcess::splitCommand(QString::fromStdString(commandLine));
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    m_process.setWorkingDirectory(QString::fromStdString(GetProgramFolder()));
    m_process.start(program, arguments);
    // waitForStarted blocks until the program has started or failed to start, by default for at
    // most thirty seconds.
    if (!m_process.waitForStarted())
        return false;
    m_button->setText(kCancelCaption);
    return true;
}

void CConsoleDialog::OnOutput()
{
    const QByteArray bytes = m_process.readAll();
    if (bytes.isEmpty())
        return;
    const tarnwick::ConsoleText::Change change = m_text.Add(std::string_view(bytes.constData(), bytes.size()));
    // The last line shown is the one being written: it gives way to its final
    // form, the lines after it and the new line being written.
    QTextCursor cursor(m_output->document());
    cursor.movePosition(QTextCursor::End);
    // The selection runs from the end back to the start of the last block, the line still being
    // written, so the insert replaces it. For example, shown "12" with finished "123\n" and
    // current "4" becomes "123\n4".
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(change.finished + change.current);
    m_output->setTextCursor(cursor);
    m_output->ensureCursorVisible();
}

void CConsoleDialog::OnFinished()
{
    // Reading once more picks up output still unread when the program ended.
    OnOutput();
    m_button->setText(kCloseCaption);
    setWindowTitle(QStringLiteral("Map export completed"));
}

void CConsoleDialog::OnCancel()
{
    if (IsRunning()) {
        if (tarnwick::ShowMessageBox("Map upload is not finished. Are you sure you want to cancel?", "Warning",
                                     tarnwick::MessageButtons::YesNo,
                                     tarnwick::MessageIcon::Warning) != tarnwick::MessageAnswer::Yes)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }
    CDialogF::OnCancel();
}

void CConsoleDialog::SaveSettings()
{
    if (CWinAppX* app = CWinAppX::GetApp())
        app->SaveWindowPlacement(kPlacementRecord, this, false);
}

void CConsoleDialog::resizeEvent(QResizeEvent* event)
{
    CDialogF::resizeEvent(event);
    LayOut();
}

// The output fills the width down to ten pixels above the button's height
// from the bottom; the button keeps its size, centred, five pixels up.
void CConsoleDialog::LayOut()
{
    const QSize button = m_button->sizeHint();
    m_button->setGeometry((width() - button.width()) / 2, height() - button.height() - kButtonGap, button.width(),
                          button.height());
    // Example: a window 165 pixels high with a 23-pixel button puts the button at y 137 and makes
    // the output 132 high. std::max keeps the output height from going below zero in a very small
    // window.
    m_output->setGeometry(0, 0, width(), std::max(0, height() - button.height() - kEditGap));
}
