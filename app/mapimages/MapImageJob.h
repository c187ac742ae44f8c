// The copy or deletion of map series that the map-image manager runs on a
// worker thread, so that its window stays alive while a disc is read. The
// plan is made on the UI thread; the worker reports through functions it is
// given (called on the worker thread) and stops before its next file once it
// is asked to.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tarnwick {

struct MapImagePlan {
    enum class Kind { Copy, Delete };
    Kind kind = Kind::Copy;
    // Copy: the folders to make, then the files to copy, each with its target.
    struct CopyFile {
        std::string source;
        std::string target;
        bool packed = false; // the one file of a packed series
    };
    std::vector<std::string> folders;
    std::vector<CopyFile> copies;
    // Delete: the files (and links) to remove, then the folders, deepest first.
    std::vector<std::string> deletions;
    std::vector<std::string> folderDeletions;
};

struct MapImageReport {
    // Files that could not be copied, the first of them and why.
    int failed = 0;
    std::string firstFailure;
    bool stopped = false; // asked to stop before the end
};

class MapImageJob {
public:
    struct Listener {
        // The step and the count of the folder (or file) bar, and the status line.
        std::function<void(int index, int count, const std::string& status)> step;
        // The share of the current file copied, 0 to 100.
        std::function<void(int percent)> fileProgress;
        // Before and after copying over a file: the packed database open on it
        // must let it go, and is opened again afterwards, copied or not.
        std::function<bool(const std::string& target)> releasePackedFile;
        std::function<void()> reopenPackedFile;
        // The end, with what happened.
        std::function<void(const MapImageReport& report)> finished;
    };

    MapImageJob(MapImagePlan plan, Listener listener);
    // Asks the worker to stop and waits for it.
    ~MapImageJob();
    MapImageJob(const MapImageJob&) = delete;
    MapImageJob& operator=(const MapImageJob&) = delete;

    void Start();
    // The worker stops before its next file or folder.
    void RequestStop() { m_stop = true; }
    // True once the worker has done its work (its finished report follows).
    bool IsDone() const { return m_done; }
    // Waits for the worker's end.
    void Join();
    // What happened; read once IsDone.
    const MapImageReport& GetReport() const { return m_report; }

private:
    void Run();

    MapImagePlan m_plan;
    Listener m_listener;
    MapImageReport m_report;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Running a job on the calling thread (tests, benchmarks).
MapImageReport RunMapImagePlan(const MapImagePlan& plan, const MapImageJob::Listener& listener);

} // namespace tarnwick
