// SPDX-License-Identifier: GPL-3.0-or-later
// TScanner: walks one folder tree on its own thread into a map from folder key to the bytes that
// lie in and below it. See Scan() for the contract.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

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
    // is greater than aFileSizeLimit. One scan per scanner.
    void Scan(const std::string& aPath, std::int64_t aFileSizeLimit);
    // Requests a stop and returns at once; ScanDone() then never becomes true.
    void Stop();
    // True once the walk ended without a stop request (acquire); only then read FolderList().
    bool ScanDone() const { return FScanDone.load(std::memory_order_acquire); }
    const TFolderList& FolderList() const { return FFolderList; }
    std::int64_t FileSizeLimit() const { return FFileSizeLimit; }

private:
    TScanner() = default;

    std::int64_t FFileSizeLimit = 0;
    std::atomic<bool> FScanDone{false};
    std::atomic<bool> FStopped{false};
    TFolderList FFolderList;
};
