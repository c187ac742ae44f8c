#include "geodata/features/FeatureDrapeLock.h"

#include "platform/CallQueue.h"
#include "platform/UiThread.h"

namespace tarnwick {

void FeatureDrapeMutex::lock()
{
    if (m_mutex.try_lock())
        return;
    if (!IsUiThread()) {
        m_mutex.lock();
        return;
    }
    ++m_uiWaits;
    WaitServingCalls([this] { return m_mutex.try_lock(); });
    --m_uiWaits;
}

bool FeatureDrapeMutex::try_lock()
{
    return m_mutex.try_lock();
}

void FeatureDrapeMutex::unlock()
{
    m_mutex.unlock();
    if (m_uiWaits > 0)
        WakeUiThread();
}

FeatureDrapeMutex& FeatureDrapeLock()
{
    static FeatureDrapeMutex lock;
    return lock;
}

} // namespace tarnwick
