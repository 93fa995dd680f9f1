// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion run behind the deletion dialog, in one of two ways. Permanently: every file of the
// collected items is deleted, one by one; a collected folder is emptied of every file in it and
// below it but keeps its folders, a collected file is deleted itself. To the trash: each collected
// item goes to the desktop's trash whole (platform/Trash.h), so that it can be restored. No
// symbolic link is ever followed (a link is a file and is deleted itself, its target is never
// touched), no other mounted file system is entered, and a collected item that is no longer what
// was collected (a link, a mount, a folder where a file was or the reverse) counts one error and
// is left alone. A folder that cannot be read, or that is moved away or replaced while it is being
// emptied, counts one error and is left alone; the run goes on with the rest. Only a stop ends a
// run early. Every failure is kept with its path and reason (up to a bound), and the run is written
// to the log. Runs on a worker thread; the counters reach the caller through a callback.
#pragma once

#include "engine/results/DeleteRecords.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDeletionFolder;

class TDeleteWorker {
public:
    using TProgress = std::function<void(const TDeleteCounters& aCounters)>;
    using TFileHook = std::function<void(const std::string& aName)>;

    // aItems are handled in this order.
    explicit TDeleteWorker(std::vector<TDeleteItem> aItems, TDeleteMode aMode = TDeleteMode::dmPermanent);

    // Called on the worker's thread with the counters, right after a file has been handled and at
    // most once per aInterval of the run (so a shorter run never calls it). Set before the run.
    void SetProgress(TProgress aProgress, std::chrono::milliseconds aInterval = std::chrono::milliseconds(500));
    // For tests: called on the worker's thread just before each file (by its name in its folder;
    // to the trash: each item, by its path) is handled, so that a test can hold the run there and
    // change the tree. Set before the run.
    void SetBeforeFileHook(TFileHook aHook);
    // Whether the run is written to the log (on by default; tests that count log lines switch it).
    void SetLogging(bool aLogging) { FLogging = aLogging; }

    // Any thread: the run ends at the next file boundary, with nothing half-counted.
    void RequestStop() { FStopRequested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return FStopRequested.load(std::memory_order_relaxed); }

    // The run: each item in order, until the last one or a stop.
    void DeleteItems();

    // Read on the worker's thread, or on another one after the run has ended.
    const TDeleteCounters& Counters() const { return FCounters; }
    TDeleteEnd EndReason() const { return FEnd; }
    TDeleteMode Mode() const { return FMode; }
    // The first kMaxKeptDeleteFailures failures, in the order met, and how many more there were.
    const std::vector<TDeleteFailure>& Failures() const { return FFailures; }
    std::int64_t DroppedFailures() const { return FDroppedFailures; }

private:
    // What the walk does after one step.
    enum class TStep { Next, LeaveFolder, Stop };

    TStep DeleteItem(const TDeleteItem& aItem);
    TStep TrashItem(const TDeleteItem& aItem);
    TStep EmptyFolder(const TDeletionFolder& aFolder, const std::string& aPath);
    // One file (any entry that is not a folder), aName in aFolder (whose path is aFolderPath; empty
    // for the folder that holds a collected file), with aPath its full path.
    TStep DeleteOneFile(const TDeletionFolder& aFolder, const std::string& aFolderPath, const std::string& aName,
                        const std::string& aPath);
    void CountError(std::string aPath, TDeleteFailureKind aKind, int aCode = 0);
    void KeepFailure(std::string aPath, TDeleteFailureKind aKind, int aCode);
    void ReportIfDue();
    // Writes a log entry when logging is on; a failure to write it never reaches the run.
    template <typename TWrite>
    void Log(const TWrite& aWrite) const;

    std::vector<TDeleteItem> FItems;
    TDeleteMode FMode;
    TDeleteCounters FCounters;
    std::vector<TDeleteFailure> FFailures;
    std::int64_t FDroppedFailures = 0;
    std::chrono::steady_clock::time_point FStart;
    std::chrono::milliseconds FLastUpdate{0};
    std::chrono::milliseconds FInterval{500};
    TProgress FProgress;
    TFileHook FBeforeFile;
    std::atomic<bool> FStopRequested{false};
    TDeleteEnd FEnd = TDeleteEnd::deNotRun;
    bool FLogging = true;
};
