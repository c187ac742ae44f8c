#include "platform/MessageBox.h"

#include "platform/CallQueue.h"
#include "platform/UiThread.h"

#include <QApplication>
#include <QMessageBox>
#include <mutex>

namespace tarnwick {
namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;

QMessageBox::Icon ToQtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

MessageAnswer FromQtButton(int button)
{
    switch (button) {
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return MessageAnswer::Ok;
    }
}

} // namespace

MessageAnswer DefaultAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel: return MessageAnswer::Yes;
    default: return MessageAnswer::Ok;
    }
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(g_hookMutex);
    std::swap(g_hook, hook);
    return hook;
}

MessageAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                             MessageButtons buttons, MessageIcon icon)
{
    return ShowMessageBox(MessageBoxRequest{text, caption, buttons, icon});
}

MessageAnswer ShowMessageBox(const MessageBoxRequest& request)
{
    MessageBoxHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        return hook(request);
    const MessageButtons buttons = request.buttons;
    // Without a widget application (a console tool) there is nobody to ask.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return DefaultAnswer(buttons);
    auto show = [=] {
        // A window owning the box would take it along as it goes (the
        // start-up picture closes by itself) and stack it with itself.
        QWidget* owner = request.topmost ? nullptr : QApplication::activeWindow();
        QMessageBox box(ToQtIcon(request.icon), QString::fromStdString(request.caption),
                        QString::fromStdString(request.text), ToQtButtons(buttons), owner);
        if (request.topmost)
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        return FromQtButton(box.exec());
    };
    // Widgets live on the UI thread only. A worker's notice is handed to it
    // without waiting: the UI thread may itself be waiting for that worker.
    // A worker's question must wait there for its answer.
    if (buttons == MessageButtons::Ok && !IsUiThread()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), show, Qt::QueuedConnection);
        return MessageAnswer::Ok;
    }
    MessageAnswer answer = DefaultAnswer(buttons);
    CallOnUiThread([&] { answer = show(); });
    return answer;
}

} // namespace tarnwick
