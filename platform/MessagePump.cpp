/*
 * Both pumps run Qt's processEvents for the calling thread, with flags choosing whether user input
 * is held back.
 */
#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <QThread>

namespace {

void Pump(QEventLoop::ProcessEventsFlags flags)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    QCoreApplication::processEvents(flags);
}

} // namespace

void PumpMessages()
{
    Pump(QEventLoop::AllEvents);
}

void PumpMessagesButInput()
{
    Pump(QEventLoop::ExcludeUserInputEvents);
}
