#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <QThread>

void PumpMessages()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
