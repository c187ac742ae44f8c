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
    if (wait <= 0)
        return true;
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
    // Once the application was told to quit, no loop of its thread runs any
    // more: exec returns -1 at once, and there is nothing left to wait for.
    const int code = loop.exec();
    return code >= 0 && !quitting && !IsQuitting();
}

} // namespace tarnwick
