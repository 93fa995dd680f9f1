// SPDX-License-Identifier: GPL-3.0-or-later
// TScanner: walks one folder tree on its own thread into a map from folder key to the bytes that
// lie in and below it. See Scan() for the contract.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TFolderWalk;

// Folder key (the folder's path, no trailing separator; "/" for the root) -> byte total.
using TFolderList = std::unordered_map<std::string, std::int64_t>;

class TScanner : public std::enable_shared_from_this<TScanner> {
public:
    // Scanners are shared: the scanning thread holds its own reference, so a scanner dropped by
    // its owner is freed only after its thread has ended.
    static std::shared_ptr<TScanner> Create();
    ~TScanner();
    TScanner(const TScanner&) = delete;
    TScanner& operator=(const TScanner&) = delete;

    // Starts the walk of aPath on a new thread and returns at once. A file counts only if its size
    // is greater than aFileSizeLimit. One scan per scanner: a second call does nothing.
    // When the walk is over, every folder in or below aPath that holds a counted file has a key
    // whose value is the sum of its own counted files and its sub-folders' values; every folder
    // above aPath up to the mount point that holds it carries aPath's total. Links are not
    // followed and other mounted file systems are not entered; a start that is a link, or is no
    // folder, gives an empty map. A relative aPath is keyed as an absolute one.
    void Scan(const std::string& aPath, std::int64_t aFileSizeLimit);
    // Requests a stop and returns at once; ScanDone() then never becomes true, also when the stop
    // comes before Scan. A stop that meets the very end of a walk finds it finished.
    void Stop();
    // True once the walk ended without a stop request (acquire); only then read FolderList().
    bool ScanDone() const { return FScanDone.load(std::memory_order_acquire); }
    const TFolderList& FolderList() const { return FFolderList; }
    // The total of one folder key of a finished scan, or nothing when the scan counted nothing in
    // that folder. This is the look-up that views use; it stays a hash look-up whatever form the
    // result takes inside the scanner.
    std::optional<std::int64_t> FolderSize(std::string_view aKey) const;
    std::int64_t FileSizeLimit() const { return FFileSizeLimit; }

    // Blocks until the scanning thread is done with the walk, stopped or not (at once if Scan was
    // never called), and returns ScanDone(). For callers without an event loop.
    bool Wait() const;

private:
    TScanner() = default;
    void Run(const std::string& aPath);
    void Finish();

    std::int64_t FFileSizeLimit = 0;
    std::atomic<bool> FScanDone{false};
    std::atomic<bool> FStopped{false};
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FFinished{true}; // no walk running
    TFolderList FFolderList;
};

// The folder totals of a finished walk (engine half of the scan, apart for testing): aStartKey is
// the key of the walk's start, aKeysAbove the folders above it that carry its total.
TFolderList BuildFolderList(TFolderWalk& aWalk, const std::string& aStartKey,
                            const std::vector<std::string>& aKeysAbove);
