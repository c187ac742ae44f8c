// The program's exception and the scoped lock that every shared structure uses.
#include "foundation/SectionLock.h"
#include "foundation/Utilities.h"
#include "foundation/Win32Exception.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace win32_exception_test {

TEST(Win32Exception, CarriesItsMessageToHandlersOfStandardExceptions)
{
    // A default-constructed exception has an empty message.
    EXPECT_STREQ(CWin32Exception().what(), "");
    try {
        throw CWin32Exception("Export failed - " + GetErrorText(ENOSPC));
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Export failed - No space left on device");
        auto* own = dynamic_cast<const CWin32Exception*>(&error);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->m_message, "Export failed - No space left on device");
    }
}

namespace {

// True when another thread can take the section right now.
bool FreeForOtherThreads(CriticalSection& section)
{
    // The probe uses a fresh thread because the calling thread may take the section again and
    // would report it free; the section is released at once, so the probe holds nothing.
    return std::async(std::launch::async, [&] {
               bool taken = section.try_lock();
               if (taken)
                   section.unlock();
               return taken;
           }).get();
}

} // namespace

TEST(SectionLock, ReleasesTheSectionWhenAnExceptionLeavesItsBlock)
{
    CriticalSection section;
    try {
        // The lock's destructor runs while the throw unwinds this block, before the handler is
        // entered.
        CSectionLock lock(section);
        EXPECT_FALSE(FreeForOtherThreads(section));
        throw CWin32Exception("failed while holding the lock");
    } catch (const CWin32Exception&) {
    }
    EXPECT_TRUE(FreeForOtherThreads(section));
}

TEST(SectionLock, SameThreadMayTakeItAgain)
{
    CriticalSection section;
    {
        CSectionLock outer(section);
        {
            CSectionLock inner(section); // must not deadlock
            EXPECT_FALSE(FreeForOtherThreads(section));
        }
        EXPECT_FALSE(FreeForOtherThreads(section)); // still held by the outer lock
    }
    EXPECT_TRUE(FreeForOtherThreads(section));
}

TEST(SectionLock, SerialisesThreads)
{
    CriticalSection section;
    int counter = 0; // guarded by section, deliberately not atomic
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                CSectionLock lock(section);
                ++counter;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads each add 20000, so 80000. Any increment lost to unserialised access would leave a
    // smaller count.
    EXPECT_EQ(counter, 80000);
}

} // namespace win32_exception_test
