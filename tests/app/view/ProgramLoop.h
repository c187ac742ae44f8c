// Runs a call from the application's own event loop, as a command runs, and
// another once the first waits in a loop of its own (a presentation, a
// photo viewer): for tests of what a quit of the program does to such loops.
#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <functional>

// exec's result: the code given to QCoreApplication::exit. meanwhile is the
// one to end the loops (QCoreApplication::exit), else exec waits for ever.
inline int RunFromTheProgramLoop(const std::function<void()>& call, const std::function<void()>& meanwhile)
{
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, meanwhile);
        call();
    });
    return QCoreApplication::exec();
}
