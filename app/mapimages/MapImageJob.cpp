/*
 * Runs a MapImagePlan. CopyFiles makes the plan's folders, then copies each file through
 * CopyMapFile and counts the failures in the report. DeleteFiles removes the files, then the
 * folders, and looks at no errors. A MapImageJob runs the work on its own thread and checks its
 * stop flag before each folder or file, while RunMapImagePlan runs it on the caller's thread with
 * a check that never stops. Every listener function may be empty, and each is called on whichever
 * thread runs the work.
 */
#include "app/mapimages/MapImageJob.h"

#include "app/mapimages/MapFileCopy.h"
#include "foundation/Utilities.h"
#include "platform/CallQueue.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace tarnwick {
namespace {

void Step(const MapImageJob::Listener& listener, int index, int count, const std::string& status)
{
    if (listener.step)
        listener.step(index, count, status);
}

void NoteFailure(MapImageReport& report, const std::string& why)
{
    // Post-increment, so only the first failure's reason is kept: three failures leave failed at 3
    // and firstFailure from the first.
    if (report.failed++ == 0)
        report.firstFailure = why;
}

// A copy's folder: made once, with the folders above it.
class FolderMaker {
public:
    bool Make(const std::string& folder, std::string& why)
    {
        // Only the last folder made is remembered, so a run of files in one folder makes it once;
        // a folder met again after another is made again.
        if (folder == m_last)
            return true;
        if (!CreateFolderPath(folder)) {
            why = folder + ": the folder could not be made";
            return false;
        }
        m_last = folder;
        return true;
    }

private:
    std::string m_last;
};

void CopyFiles(const MapImagePlan& plan, const MapImageJob::Listener& listener, MapImageReport& report,
               const std::function<bool()>& stop)
{
    const int folders = static_cast<int>(plan.folders.size());
    for (int i = 0; i < folders; ++i) {
        if (stop())
            return;
        const std::string& folder = plan.folders[static_cast<size_t>(i)];
        Step(listener, i, folders, "Creating folder " + folder);
        CreateFolderPath(folder); // a folder that cannot be made fails its files, which are counted
    }
    const int files = static_cast<int>(plan.copies.size());
    FolderMaker maker;
    for (int i = 0; i < files; ++i) {
        if (stop())
            return;
        const MapImagePlan::CopyFile& file = plan.copies[static_cast<size_t>(i)];
        Step(listener, i, files, "Copying " + file.target);
        std::string why;
        // A folder that can't be made fails this file only, and the loop goes on to the next.
        if (!maker.Make(fs::path(file.target).parent_path().string(), why)) {
            NoteFailure(report, why);
            continue;
        }
        // The packed file is reopened only when the release returned true, and then whether or not
        // the copy worked, so a failed copy still gives the view its database back.
        const bool released = listener.releasePackedFile && listener.releasePackedFile(file.target);
        const MapFileCopyResult result = CopyMapFile(file.target, file.source, listener.fileProgress);
        if (released && listener.reopenPackedFile)
            listener.reopenPackedFile();
        if (!result.copied)
            NoteFailure(report, result.error);
    }
}

void DeleteFiles(const MapImagePlan& plan, const MapImageJob::Listener& listener, const std::function<bool()>& stop)
{
    const int files = static_cast<int>(plan.deletions.size());
    for (int i = 0; i < files; ++i) {
        if (stop())
            return;
        const std::string& file = plan.deletions[static_cast<size_t>(i)];
        std::error_code error;
        // A link goes itself; what it points to stays.
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, error);
        // Errors from both calls land in error and are never looked at: a file that stays is not
        // counted, and its step is reported either way.
        fs::remove(file, error);
        Step(listener, i, files, "Deleting file " + file);
    }
    for (const std::string& folder : plan.folderDeletions) {
        if (stop())
            return;
        std::error_code error;
        fs::remove(folder, error); // a folder still holding something stays
        // Folder steps keep the bar at its end, files of files.
        Step(listener, files, files, "Deleting folder " + folder);
    }
}

} // namespace

MapImageJob::MapImageJob(MapImagePlan plan, Listener listener) : m_plan(std::move(plan)), m_listener(std::move(listener))
{
}

MapImageJob::~MapImageJob()
{
    // The flag is seen only before the next folder or file, so the destructor waits for the file
    // in progress to finish.
    RequestStop();
    Join();
}

void MapImageJob::Start()
{
    // The thread uses this, so the job must outlive it, which the destructor's Join ensures. Start
    // is called at most once, since assigning over a joinable std::thread terminates.
    m_thread = std::thread([this] { Run(); });
}

void MapImageJob::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void MapImageJob::Run()
{
    const auto stop = [this] {
        // Only a check that finds the flag set marks the report stopped, so a stop asked for after
        // the last item was checked leaves stopped false.
        if (m_stop)
            m_report.stopped = true;
        return m_stop.load();
    };
    if (m_plan.kind == MapImagePlan::Kind::Copy)
        CopyFiles(m_plan, m_listener, m_report, stop);
    else
        DeleteFiles(m_plan, m_listener, stop);
    // Done before the report goes out, so that whoever the report reaches finds it so.
    m_done = true;
    WakeUiThread();
    if (m_listener.finished)
        m_listener.finished(m_report);
}

MapImageReport RunMapImagePlan(const MapImagePlan& plan, const MapImageJob::Listener& listener)
{
    MapImageReport report;
    // With a check that never stops, the report's stopped stays false.
    const auto never = [] { return false; };
    if (plan.kind == MapImagePlan::Kind::Copy)
        CopyFiles(plan, listener, report, never);
    else
        DeleteFiles(plan, listener, never);
    return report;
}

} // namespace tarnwick
