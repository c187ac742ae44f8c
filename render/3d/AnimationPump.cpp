#include "render/3d/AnimationPump.h"

#include "foundation/WinAppX.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace tarnwick {

uint32_t EventLoopPump::Now()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool EventLoopPump::IsQuitting()
{
    const CWinAppX* app = CWinAppX::GetApp();
    return QCoreApplication::closingDown() || (app && app->IsClosing());
}

bool EventLoopPump::PumpUntil(uint32_t deadline)
{
    if (IsQuitting())
        return false;
    const auto wait = static_cast<int32_t>(deadline - Now());
    if (wait <= 0) {
        // Late: what waits meanwhile (input, a stop, timers) is served once,
        // so that the program still answers while frames come slower than asked.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return !IsQuitting();
    }
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool quitting = false;
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, &loop, [&] {
            quitting = true;
            loop.quit();
        });
    timer.start(wait);
    loop.exec();
    // Only the deadline ends this loop, but for QCoreApplication::exit: it
    // ends every loop of the thread and keeps new ones from running at all.
    // A deadline still to come means the program quits.
    return !timer.isActive() && !quitting && !IsQuitting();
}

} // namespace tarnwick
