// The map-image manager's worker thread: it reports each file, stops before
// its next file when asked from the UI thread, and asks the UI thread to let
// go of a packed database (and to open it again) while the UI thread waits
// for it, without a deadlock. Run under ThreadSanitizer too.
#include "app/mapimages/MapFileCopy.h"
#include "app/mapimages/MapImageJob.h"
#include "platform/CallQueue.h"
#include "platform/UiThread.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace map_image_job_thread_test {

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

// Writes files disc/0.jpg to disc/(files-1).jpg of 1000 + i bytes each, so every copy can be
// checked by its size, and plans each one into hard/sub, which is listed as a folder to make
// first. Only the copy with i == 3 has its third field set, and the release listener of the first
// test is asked about that file alone.
MapImagePlan PlanOf(const TempFolder& folder, int files)
{
    MapImagePlan plan;
    fs::create_directories(folder.File("disc"));
    plan.folders.push_back(folder.File("hard/sub"));
    for (int i = 0; i < files; ++i) {
        const std::string name = std::to_string(i) + ".jpg";
        std::ofstream(folder.File("disc/" + name)) << std::string(1000 + i, 'x');
        plan.copies.push_back({folder.File("disc/" + name), folder.File("hard/sub/" + name), i == 3});
    }
    return plan;
}

} // namespace

TEST(MapImageJobThreads, ReportsEveryFileAndReleasesThePackedFileOnTheUiThread)
{
    ASSERT_TRUE(IsUiThread());
    TempFolder folder;
    std::atomic<int> steps{0};
    std::atomic<int> finished{0};
    std::atomic<int> released{0};
    std::atomic<int> reopened{0};
    std::atomic<bool> releasedOnUiThread{true};
    MapImageJob::Listener listener;
    listener.step = [&](int, int, const std::string&) { ++steps; };
    // Runs on the worker thread, but the answer is worked out on the UI thread through
    // CallOnUiThread; only a target naming 3.jpg is released, so released counts the number of
    // true answers.
    listener.releasePackedFile = [&](const std::string& target) {
        bool answer = false;
        CallOnUiThread([&] {
            releasedOnUiThread = releasedOnUiThread && IsUiThread();
            answer = target.find("3.jpg") != std::string::npos;
        });
        // answer is read only after CallOnUiThread returns, so by then the UI-thread lambda has
        // set it.
        released += answer;
        return answer;
    };
    listener.reopenPackedFile = [&] { CallOnUiThread([&] { ++reopened; }); };
    listener.finished = [&](const MapImageReport&) { ++finished; };
    MapImageJob job(PlanOf(folder, 8), listener);
    job.Start();
    // The UI thread has to keep serving the worker's CallOnUiThread requests while it waits for
    // the job to finish; a plain wait would leave the worker waiting on the UI thread, and the UI
    // thread on the worker.
    WaitServingCalls([&] { return job.IsDone(); });
    job.Join();
    // The job reports one step more than it has files: eight files give nine steps.
    EXPECT_EQ(steps, 1 + 8);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(released, 1);
    // One release is followed by exactly one reopen.
    EXPECT_EQ(reopened, 1);
    EXPECT_TRUE(releasedOnUiThread);
    EXPECT_EQ(job.GetReport().failed, 0);
    EXPECT_FALSE(job.GetReport().stopped);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fs::file_size(folder.File("hard/sub/" + std::to_string(i) + ".jpg")), 1000u + i);
}

TEST(MapImageJobThreads, StopsBeforeItsNextFileWhenAsked)
{
    TempFolder folder;
    std::mutex lock;
    std::condition_variable reached;
    bool atSecond = false;
    bool mayGo = false;
    MapImageJob::Listener listener;
    // Parks the worker inside the step for the second file's "Copying" status until the test
    // thread has asked the job to stop; steps for other files, and other statuses, pass straight
    // through.
    listener.step = [&](int index, int, const std::string& status) {
        if (index != 1 || status.rfind("Copying", 0) != 0)
            return;
        std::unique_lock guard(lock);
        atSecond = true;
        reached.notify_all();
        reached.wait(guard, [&] { return mayGo; });
    };
    MapImageJob job(PlanOf(folder, 6), listener);
    job.Start();
    {
        std::unique_lock guard(lock);
        reached.wait(guard, [&] { return atSecond; });
        // The stop is requested while the worker is held at file 1, so the check before file 2 is
        // sure to see it.
        job.RequestStop();
        mayGo = true;
        reached.notify_all();
    }
    job.Join();
    EXPECT_TRUE(job.IsDone());
    EXPECT_TRUE(job.GetReport().stopped);
    // The file being copied is finished; none after it is begun.
    EXPECT_TRUE(fs::exists(folder.File("hard/sub/1.jpg")));
    EXPECT_FALSE(fs::exists(folder.File("hard/sub/2.jpg")));
    EXPECT_FALSE(fs::exists(folder.File(std::string("hard/sub/1.jpg") + kPartSuffix)));
}

TEST(MapImageJobThreads, DestroyingARunningJobStopsAndJoinsIt)
{
    TempFolder folder;
    std::atomic<int> steps{0};
    MapImageJob::Listener listener;
    listener.step = [&](int, int, const std::string&) { ++steps; };
    {
        // The job goes out of scope while it may still be running, and its destructor has to stop
        // and join it before the counted steps are read.
        MapImageJob job(PlanOf(folder, 50), listener);
        job.Start();
    }
    // At most 51 steps: one for each of the 50 files plus the extra one; the count is lower when
    // the stop lands early.
    EXPECT_LE(steps, 51);
}

} // namespace map_image_job_thread_test
