// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion run behind the deletion dialog: deletes, permanently and file by file, every file of
// the collected items and counts what it tried, what went and what failed. A collected folder is
// emptied of every file in it and below it but keeps its folders; a collected file is deleted
// itself. No symbolic link is ever followed (a link is a file and is deleted itself, its target is
// never touched), no other mounted file system is entered, and a collected path that has become a
// link counts one error and is left alone. Runs on a worker thread; the counters reach the caller
// through a callback.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDeletionFolder;

struct TDeleteCounters {
    std::int64_t FTotal = 0;   // files attempted
    std::int64_t FSuccess = 0; // files deleted
    std::int64_t FErrors = 0;  // files that could not be deleted
};

// How a run ended.
enum class TDeleteEnd {
    deNotRun,        // DeleteItems has not run (or not finished) yet
    deCompleted,     // every item was handled
    deStopped,       // a stop was requested: it ended at a file boundary
    deListingFailed, // a folder could not be opened or listed: the rest was not touched
    deFolderMoved,   // a folder being emptied was moved away or replaced: the rest was not touched
};

class TDeleteWorker {
public:
    using TProgress = std::function<void(const TDeleteCounters& aCounters)>;
    using TFileHook = std::function<void(const std::string& aName)>;

    // aItems: collected folder keys and file paths, handled in this order.
    explicit TDeleteWorker(std::vector<std::string> aItems);

    // Called on the worker's thread with the counters, right after a file has been handled and at
    // most once per aInterval of the run (so a shorter run never calls it). Set before the run.
    void SetProgress(TProgress aProgress, std::chrono::milliseconds aInterval = std::chrono::milliseconds(500));
    // For tests: called on the worker's thread just before each file (by its name in its folder)
    // is deleted, so that a test can hold the run there and change the tree. Set before the run.
    void SetBeforeFileHook(TFileHook aHook);

    // Any thread: the run ends at the next file boundary, with nothing half-counted.
    void RequestStop() { FStopRequested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return FStopRequested.load(std::memory_order_relaxed); }

    // The run: DeleteItem for each item in order, until one ends the run.
    void DeleteItems();
    // One collected path; false when the run must end there.
    bool DeleteItem(const std::string& aPath);

    // Read on the worker's thread, or on another one after the run has ended.
    const TDeleteCounters& Counters() const { return FCounters; }
    TDeleteEnd EndReason() const { return FEnd; }

private:
    bool EmptyFolder(const TDeletionFolder& aFolder);
    // One file (any entry that is not a folder) of aFolder; false when the run must end before it.
    bool DeleteOneFile(const TDeletionFolder& aFolder, const std::string& aName);
    void CountError();
    void ReportIfDue();
    bool EndRun(TDeleteEnd aEnd);

    std::vector<std::string> FItems;
    TDeleteCounters FCounters;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::milliseconds FLastUpdate{0};
    std::chrono::milliseconds FInterval{500};
    TProgress FProgress;
    TFileHook FBeforeFile;
    std::atomic<bool> FStopRequested{false};
    TDeleteEnd FEnd = TDeleteEnd::deNotRun;
};
