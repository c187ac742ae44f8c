/*
 * Answers which thread is the UI thread, and the Qt application's thread wins over the recorded
 * one.
 */
#include "platform/UiThread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <thread>

namespace tarnwick {
namespace {
std::atomic<std::thread::id> g_uiThread{};
}

void MarkUiThread()
{
    g_uiThread = std::this_thread::get_id();
}

bool IsUiThread()
{
    if (auto* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    std::thread::id expected{};
    // The caller becomes the UI thread only when no thread is recorded yet.
    g_uiThread.compare_exchange_strong(expected, std::this_thread::get_id());
    return g_uiThread.load() == std::this_thread::get_id();
}

} // namespace tarnwick
