// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner's thread and the folder totals. The file-system walk itself is the platform's
// (platform/FolderWalk.h); here its per-folder records are summed bottom-up, so that every folder
// key is built and inserted once.
#include "scan/Scanner.h"

#include "platform/FolderWalk.h"
#include "platform/Platform.h"
#include "platform/LongPath.h"
#include "platform/MathUtil.h"

#include <limits>
#include <thread>
#include <vector>

TFolderList BuildFolderList(TFolderWalk& aWalk, const std::string& aStartKey,
                            const std::vector<std::string>& aKeysAbove)
{
    TFolderList list;
    std::vector<TWalkFolder>& folders = aWalk.FFolders;
    if (aWalk.FStart != TWalkStart::wsFolder || folders.empty())
        return list;

    // Every folder comes after its parent, so one backward pass gives every total.
    const std::size_t count = folders.size();
    std::vector<std::int64_t> totals(count);
    std::vector<char> counted(count);
    for (std::size_t i = 0; i < count; ++i) {
        totals[i] = folders[i].FBytes;
        counted[i] = folders[i].FCounted;
    }
    for (std::size_t i = count; i-- > 1;) {
        const std::size_t parent = folders[i].FParent;
        totals[parent] = SaturatedAdd(totals[parent], totals[i]);
        counted[parent] |= counted[i];
    }
    if (!counted[0])
        return list;

    // Keys only for folders with a counted file; their parents have one as well.
    std::vector<std::string> keys(count);
    std::size_t keyCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!counted[i])
            continue;
        ++keyCount;
        if (i == 0) {
            keys[i] = aStartKey;
            continue;
        }
        const std::string& parentKey = keys[folders[i].FParent];
        std::string& key = keys[i];
        key.reserve(parentKey.size() + 1 + folders[i].FName.size());
        key = parentKey;
        if (key.empty() || key.back() != kPathDelim)
            key += kPathDelim;
        key += folders[i].FName;
    }
    list.reserve(keyCount + aKeysAbove.size());
    for (std::size_t i = 0; i < count; ++i)
        if (counted[i])
            list.emplace(std::move(keys[i]), totals[i]);
    for (const std::string& key : aKeysAbove)
        list.emplace(key, totals[0]);
    return list;
}

std::optional<std::int64_t> TScanner::FolderSize(std::string_view aKey) const
{
    if (!ScanDone())
        return std::nullopt;
    const auto it = FFolderList.find(std::string(aKey));
    if (it == FFolderList.end())
        return std::nullopt;
    return it->second;
}

std::shared_ptr<TScanner> TScanner::Create() { return std::shared_ptr<TScanner>(new TScanner()); }

TScanner::~TScanner() = default;

void TScanner::Scan(const std::string& aPath, std::int64_t aFileSizeLimit)
{
    // A second walk would write the same map from two threads.
    if (FStarted.exchange(true))
        return;
    FFileSizeLimit = aFileSizeLimit;
    // A stop requested before Scan stays in force: the thread starts and ends without a result.
    FFinished.store(false, std::memory_order_relaxed);
    std::shared_ptr<TScanner> self = shared_from_this();
    try {
        std::thread([self, path = aPath] { self->Run(path); }).detach();
    } catch (const std::system_error&) {
        // No thread: the walk cannot run, and the scan never reports done.
        Finish();
    }
}

void TScanner::Stop() { FStopped.store(true, std::memory_order_relaxed); }

bool TScanner::Wait() const
{
    FFinished.wait(false, std::memory_order_acquire);
    return ScanDone();
}

void TScanner::Finish()
{
    FFinished.store(true, std::memory_order_release);
    FFinished.notify_all();
}

void TScanner::Run(const std::string& aPath)
{
    try {
        DisableFsRedirection();
        FFolderList.clear();
        if (!FStopped.load(std::memory_order_relaxed)) {
            // The walk opens the path that its keys name.
            const std::string startKey = FolderKeyOf(AddLongPathPrefix(aPath));
            TFolderWalk walk = WalkFolderTree(startKey, FFileSizeLimit, FStopped);
            if (!FStopped.load(std::memory_order_relaxed)) {
                std::vector<std::string> above;
                if (walk.FStart == TWalkStart::wsFolder)
                    above = FolderKeysAboveUpToMount(startKey);
                FFolderList = BuildFolderList(walk, startKey, above);
            }
        }
        RestoreFsRedirection();
        // Raising the stop flag ourselves seals the result: a Stop that got in first wins for
        // good, and one that comes later finds the scan finished.
        bool stopped = false;
        if (FStopped.compare_exchange_strong(stopped, true, std::memory_order_acq_rel))
            FScanDone.store(true, std::memory_order_release);
    } catch (const std::exception&) {
        // Out of memory or threads: nothing trustworthy to show; the scan never reports done.
        RestoreFsRedirection();
    }
    Finish();
}
