// SPDX-License-Identifier: GPL-3.0-or-later
// The scanner's thread and the folder totals. The file-system walk itself is the platform's
// (platform/FolderWalk.h); here its per-folder records are summed bottom-up into a tree of names
// whose keys are built only when a caller asks for them.
#include "engine/scan/Scanner.h"

#include "engine/core/AppLog.h"
#include "engine/scan/DiskUsage.h"
#include "platform/FolderWalk.h"
#include "platform/FsRedirectionGuard.h"
#include "platform/LongPath.h"
#include "platform/MathUtil.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace {

// A key's hash is built name by name from the start's, so that a folder's follows from its
// parent's without building the key; each name goes through the library's string hash.
std::uint64_t StartHash(std::string_view aStartKey) { return std::hash<std::string_view>{}(aStartKey); }

std::uint64_t ChildHash(std::uint64_t aParentHash, std::string_view aName)
{
    std::uint64_t hash = aParentHash ^
        (std::hash<std::string_view>{}(aName) + 0x9e3779b97f4a7c15ULL + (aParentHash << 6) + (aParentHash >> 2));
    hash ^= hash >> 31;
    return hash * 0xbf58476d1ce4e5b9ULL;
}

// How a scan ended, for the log.
enum class TScanEnd { seDone, seStopped, seFailed, seNoMemory, seNoThread, seRefused };

std::atomic<TScanner::TInjectedFault> gInjectedFault{TScanner::TInjectedFault::ifNone};

// The key of place aAt of the way down from aStartKey by aNames (0: the start itself).
std::string WayKey(const std::string& aStartKey, const std::vector<std::string>& aNames, std::size_t aAt)
{
    std::string key = aStartKey;
    for (std::size_t i = 0; i < aAt && i < aNames.size(); ++i)
        key = ChildPath(key, aNames[i]);
    return key;
}

// What stands where a refresh's way down was barred, for the log.
const char* WayBarWords(TWayBar aBar)
{
    switch (aBar) {
    case TWayBar::wbNone: break;
    case TWayBar::wbLink: return "a link";
    case TWayBar::wbNotFolder: return "no folder";
    case TWayBar::wbGone: return "nothing";
    case TWayBar::wbOtherMount: return "another file system";
    case TWayBar::wbUnreadable: return "a folder that cannot be opened";
    }
    return "";
}

// aWhat: "Scan", or "Folder rescan" for a refresh.
void LogScanStart(const char* aWhat, const std::string& aKey, std::int64_t aFileSizeLimit)
{
    AppLog().WriteLog(std::string(aWhat) + " started: " + aKey + ", files larger than " +
                          std::to_string(aFileSizeLimit) + " bytes count",
                      TLogLevel::All);
}

void LogScanEnd(const char* aWhat, const std::string& aKey, TScanEnd aEnd, const TScanProgress& aCounts,
                double aSeconds)
{
    const char* outcome = "completed";
    switch (aEnd) {
    case TScanEnd::seDone: break;
    case TScanEnd::seStopped: outcome = "stopped"; break;
    case TScanEnd::seFailed: outcome = "failed: out of file descriptors, no total"; break;
    case TScanEnd::seNoMemory: outcome = "failed: not enough memory or threads, no total"; break;
    case TScanEnd::seNoThread: outcome = "failed: no thread could be started for it, no total"; break;
    case TScanEnd::seRefused: outcome = "refused: a scan rule leaves out the folder itself"; break;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", aSeconds);
    const std::string entry = std::string(aWhat) + " " + outcome + ": " + aKey + ", " + std::to_string(aCounts.FFiles) +
        " files seen, " + std::to_string(aCounts.FCounted) + " counted, " + std::to_string(aCounts.FBytes) +
        " bytes, " + std::to_string(aCounts.FFolders) + " folders, " + std::to_string(aCounts.FUnreadable) +
        " could not be read, " + seconds;
    const bool failed = aEnd == TScanEnd::seFailed || aEnd == TScanEnd::seNoMemory || aEnd == TScanEnd::seNoThread;
    AppLog().WriteLog(entry, failed ? TLogLevel::Warnings : TLogLevel::All);
}

// The full path of folder aIndex of a walk of aStartKey, file aName in it when given.
std::string WalkPathOf(const TFolderWalk& aWalk, std::size_t aIndex, const std::string& aStartKey,
                       const std::string* aName = nullptr)
{
    std::vector<const std::string*> names;
    if (aName)
        names.push_back(aName);
    for (std::size_t folder = aIndex; folder != 0 && folder < aWalk.FFolders.size();
         folder = aWalk.FFolders[folder].FParent)
        names.push_back(&aWalk.FFolders[folder].FName);
    std::string path = aStartKey;
    for (std::size_t i = names.size(); i-- > 0;)
        path = ChildPath(path, *names[i]);
    return path;
}

void SortByKey(std::vector<TUnreadableFolder>& aFolders)
{
    std::sort(aFolders.begin(), aFolders.end(),
              [](const TUnreadableFolder& a, const TUnreadableFolder& b) { return a.Key < b.Key; });
}

// The folders a walk of aStartKey could not read, with their reasons, sorted by key.
std::vector<TUnreadableFolder> UnreadableOf(const TFolderWalk& aWalk, const std::string& aStartKey)
{
    std::vector<TUnreadableFolder> folders;
    folders.reserve(aWalk.FUnreadableFolders.size());
    for (const TWalkUnreadable& folder : aWalk.FUnreadableFolders)
        folders.push_back({WalkPathOf(aWalk, folder.FFolder, aStartKey), folder.FReason});
    SortByKey(folders);
    return folders;
}

// What a walk could not read, for the log: one entry per folder up to the bound, then how many
// more there are.
void LogUnreadable(const std::vector<TUnreadableFolder>& aFolders)
{
    const std::size_t named = std::min(aFolders.size(), TScanner::kUnreadableKept);
    for (std::size_t i = 0; i < named; ++i)
        AppLog().WriteLog("Could not read the folder " + aFolders[i].Key + ": " + aFolders[i].Reason, TLogLevel::All);
    if (aFolders.size() > named)
        AppLog().WriteLog("Could not read " + std::to_string(aFolders.size() - named) + " more folders",
                          TLogLevel::All);
}

// Whether aPath lies below the folder aKey (not aKey itself).
bool LiesBelow(std::string_view aPath, std::string_view aKey)
{
    if (aPath.size() <= aKey.size() || !aPath.starts_with(aKey))
        return false;
    return aKey.back() == kPathDelim || aPath[aKey.size()] == kPathDelim;
}

// The order of LargestFiles: biggest first; equal sizes nearer the start first (fewer separators:
// every path starts with the same key), then in byte order.
bool Ahead(const TLargeFile& a, const TLargeFile& b)
{
    if (a.Size != b.Size)
        return a.Size > b.Size;
    const auto depthA = std::count(a.Path.begin(), a.Path.end(), kPathDelim);
    const auto depthB = std::count(b.Path.begin(), b.Path.end(), kPathDelim);
    return depthA != depthB ? depthA < depthB : a.Path < b.Path;
}

} // namespace

std::vector<TLargeFile> LargeFilesOf(const TFolderWalk& aWalk, const std::string& aStartKey)
{
    std::vector<TLargeFile> files;
    files.reserve(aWalk.FLargest.size());
    for (const TWalkFile& file : aWalk.FLargest)
        files.push_back({WalkPathOf(aWalk, file.FFolder, aStartKey, &file.FName), file.FSize});
    return files;
}

TFolderTree BuildFolderTree(TFolderWalk& aWalk, const std::string& aStartKey,
                            const std::vector<std::string>& aKeysAbove)
{
    TFolderTree tree;
    const TFolderTree::TWalkSums sums = TFolderTree::SumWalk(aWalk);
    if (!sums.Counted())
        return tree;
    tree.FStartKey = aStartKey;
    tree.FAbove = aKeysAbove;
    tree.AddWalk(aWalk, sums, TFolderTree::kNone, {});
    aWalk.FFolders.clear();
    aWalk.FFolders.shrink_to_fit();
    tree.Index();
    return tree;
}

TFolderTree::TWalkSums TFolderTree::SumWalk(const TFolderWalk& aWalk)
{
    TWalkSums sums;
    const std::vector<TWalkFolder>& folders = aWalk.FFolders;
    if (aWalk.FStart != TWalkStart::wsFolder || folders.empty())
        return sums;
    // Every folder comes after its parent, so one backward pass gives every total.
    const std::size_t count = folders.size();
    sums.FTotals.resize(count);
    sums.FCounted.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        sums.FTotals[i] = folders[i].FBytes;
        sums.FCounted[i] = folders[i].FCounted;
    }
    for (std::size_t i = count; i-- > 1;) {
        const std::size_t parent = folders[i].FParent;
        sums.FTotals[parent] = SaturatedAdd(sums.FTotals[parent], sums.FTotals[i]);
        sums.FCounted[parent] |= sums.FCounted[i];
    }
    for (std::size_t i = 0; i < count; ++i)
        sums.FEntries += sums.FCounted[i] ? 1 : 0;
    return sums;
}

std::uint32_t TFolderTree::AddEntry(std::uint32_t aParent, std::string aName, std::int64_t aTotal, bool aOwnFiles)
{
    const auto index = static_cast<std::uint32_t>(FEntries.size());
    TEntry& entry = FEntries.emplace_back();
    entry.FTotal = aTotal;
    entry.FOwnFiles = aOwnFiles;
    entry.FName = std::move(aName);
    FSaturated |= aTotal == std::numeric_limits<std::int64_t>::max();
    if (aParent == kNone) {
        entry.FHash = StartHash(FStartKey);
        return index;
    }
    TEntry& parent = FEntries[aParent];
    entry.FParent = aParent;
    entry.FHash = ChildHash(parent.FHash, entry.FName);
    entry.FNextSibling = parent.FFirstChild;
    parent.FFirstChild = index;
    return index;
}

void TFolderTree::AddWalk(TFolderWalk& aWalk, const TWalkSums& aSums, std::uint32_t aParent, std::string aName)
{
    if (!aSums.Counted())
        return;
    std::vector<TWalkFolder>& folders = aWalk.FFolders;
    FEntries.reserve(FEntries.size() + aSums.FEntries);
    // Entries only for folders with a counted file; their parents have one as well.
    std::vector<std::uint32_t> entryOf(folders.size(), kNone);
    entryOf[0] = AddEntry(aParent, std::move(aName), aSums.FTotals[0], folders[0].FCounted);
    for (std::size_t i = 1; i < folders.size(); ++i)
        if (aSums.FCounted[i])
            entryOf[i] = AddEntry(entryOf[folders[i].FParent], std::move(folders[i].FName), aSums.FTotals[i],
                                  folders[i].FCounted);
}

bool TFolderTree::Index()
{
    std::size_t slots = 16;
    while (slots < FEntries.size() * 2)
        slots *= 2;
    FSlots.assign(slots, kNone);
    for (std::uint32_t i = 0; i < FEntries.size(); ++i) {
        const TEntry& entry = FEntries[i];
        std::size_t slot = entry.FHash & (slots - 1);
        for (; FSlots[slot] != kNone; slot = (slot + 1) & (slots - 1)) {
            // Parents come first and have keys of their own, so one parent and one name is one
            // key. Equal keys would each probe past all the others before them.
            const TEntry& other = FEntries[FSlots[slot]];
            if (other.FHash == entry.FHash && other.FParent == entry.FParent && other.FName == entry.FName) {
                FSlots.clear();
                return false;
            }
        }
        FSlots[slot] = i;
    }
    return true;
}

bool TFolderTree::KeyIs(std::uint32_t aIndex, std::string_view aKey) const
{
    // From the folder up to the start, each name must end what is left of the key.
    while (aIndex != 0) {
        const TEntry& entry = FEntries[aIndex];
        if (!aKey.ends_with(entry.FName))
            return false;
        aKey.remove_suffix(entry.FName.size());
        if (aKey.empty() || aKey.back() != kPathDelim)
            return false;
        if (aKey.size() > 1)
            aKey.remove_suffix(1); // the root's key keeps its one separator
        aIndex = entry.FParent;
    }
    return aKey == FStartKey;
}

std::uint32_t TFolderTree::Find(std::string_view aKey) const
{
    if (FSlots.empty() || !aKey.starts_with(FStartKey))
        return kNone;
    // The start's key, then one name after each separator.
    std::uint64_t hash = StartHash(FStartKey);
    std::string_view rest = aKey.substr(FStartKey.size());
    if (!rest.empty() && FStartKey.back() != kPathDelim) {
        if (rest.front() != kPathDelim)
            return kNone; // "/a/bc" does not lie below "/a/b"
        rest.remove_prefix(1);
    }
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(kPathDelim), rest.size());
        hash = ChildHash(hash, rest.substr(0, end));
        rest.remove_prefix(end == rest.size() ? end : end + 1);
    }
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t slot = hash & mask; FSlots[slot] != kNone; slot = (slot + 1) & mask) {
        const std::uint32_t index = FSlots[slot];
        if (FEntries[index].FHash == hash && KeyIs(index, aKey))
            return index;
    }
    return kNone;
}

std::optional<std::int64_t> TFolderTree::FolderSize(std::string_view aKey) const
{
    if (const std::uint32_t index = Find(aKey); index != kNone)
        return FEntries[index].FTotal;
    for (const std::string& key : FAbove)
        if (key == aKey)
            return FEntries[0].FTotal;
    return std::nullopt;
}

std::vector<std::pair<std::string_view, std::int64_t>> TFolderTree::SubFolders(std::string_view aKey) const
{
    std::vector<std::pair<std::string_view, std::int64_t>> subFolders;
    const std::uint32_t index = Find(aKey);
    if (index == kNone)
        return subFolders;
    for (std::uint32_t child = FEntries[index].FFirstChild; child != kNone; child = FEntries[child].FNextSibling)
        subFolders.emplace_back(FEntries[child].FName, FEntries[child].FTotal);
    return subFolders;
}

void TFolderTree::VisitFolders(const TVisitor& aVisit) const
{
    if (FEntries.empty())
        return;
    for (std::size_t i = FAbove.size(); i-- > 0;)
        aVisit(FAbove[i], FEntries[0].FTotal);
    // Depth-first without recursion (trees may be thousands of levels deep); aKey grows and
    // shrinks by one name at a time.
    std::string key = FStartKey;
    aVisit(key, FEntries[0].FTotal);
    struct TLevel {
        std::vector<std::uint32_t> FChildren; // sorted by name, taken from the back
        std::size_t FKeyLength;
    };
    std::vector<TLevel> levels;
    const auto push = [&](std::uint32_t aIndex) {
        TLevel level{{}, key.size()};
        for (std::uint32_t child = FEntries[aIndex].FFirstChild; child != kNone; child = FEntries[child].FNextSibling)
            level.FChildren.push_back(child);
        std::sort(level.FChildren.begin(), level.FChildren.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return FEntries[a].FName > FEntries[b].FName; });
        levels.push_back(std::move(level));
    };
    push(0);
    while (!levels.empty()) {
        TLevel& level = levels.back();
        if (level.FChildren.empty()) {
            levels.pop_back();
            continue;
        }
        const std::uint32_t child = level.FChildren.back();
        level.FChildren.pop_back();
        key.resize(level.FKeyLength);
        if (key.back() != kPathDelim)
            key += kPathDelim;
        key += FEntries[child].FName;
        aVisit(key, FEntries[child].FTotal);
        push(child);
    }
}

TFolderTree::TEntryView TFolderTree::Entry(std::size_t aIndex) const
{
    const TEntry& entry = FEntries[aIndex];
    return {entry.FParent, entry.FName, entry.FTotal, entry.FOwnFiles};
}

namespace {

// Whether entry aAt of a list (TFolderTree::FromEntries) may stand where it stands.
bool FitsTheList(std::size_t aAt, std::uint32_t aParent, std::string_view aName, std::int64_t aTotal)
{
    const bool start = aAt == 0;
    return aTotal >= 0 && start == (aParent == TFolderTree::kNoParent) && (start || aParent < aAt) &&
        start == aName.empty() && aName.find(kPathDelim) == std::string_view::npos &&
        aName.find('\0') == std::string_view::npos;
}

} // namespace

std::optional<TFolderTree> TFolderTree::FromEntries(std::string aStartKey, std::vector<std::string> aKeysAbove,
                                                    std::vector<TEntryRecord> aEntries)
{
    TFolderTree tree;
    if (aEntries.empty())
        return aKeysAbove.empty() ? std::optional<TFolderTree>(std::move(tree)) : std::nullopt;
    if (aEntries.size() >= kNone || aStartKey.empty())
        return std::nullopt;
    tree.FStartKey = std::move(aStartKey);
    tree.FAbove = std::move(aKeysAbove);
    tree.FEntries.reserve(aEntries.size());
    for (std::size_t i = 0; i < aEntries.size(); ++i) {
        TEntryRecord& entry = aEntries[i];
        if (!FitsTheList(i, entry.Parent, entry.Name, entry.Total))
            return std::nullopt;
        tree.AddEntry(entry.Parent, std::move(entry.Name), entry.Total, entry.OwnFiles);
    }
    if (!tree.Index())
        return std::nullopt;
    return tree;
}

std::optional<TFolderTree> TFolderTree::FromEntries(std::string aStartKey, std::vector<std::string> aKeysAbove,
                                                    std::size_t aCount,
                                                    const std::function<TEntryView(std::size_t)>& aEntry)
{
    TFolderTree tree;
    if (aCount == 0)
        return aKeysAbove.empty() ? std::optional<TFolderTree>(std::move(tree)) : std::nullopt;
    if (aCount >= kNone || aStartKey.empty())
        return std::nullopt;
    tree.FStartKey = std::move(aStartKey);
    tree.FAbove = std::move(aKeysAbove);
    tree.FEntries.reserve(aCount);
    for (std::size_t i = 0; i < aCount; ++i) {
        const TEntryView entry = aEntry(i);
        if (!FitsTheList(i, entry.Parent, entry.Name, entry.Total))
            return std::nullopt;
        tree.AddEntry(entry.Parent, std::string(entry.Name), entry.Total, entry.OwnFiles);
    }
    if (!tree.Index())
        return std::nullopt;
    return tree;
}

std::optional<std::int64_t> TScanner::FolderSize(std::string_view aKey) const
{
    if (!ScanDone())
        return std::nullopt;
    return FFolders.FolderSize(aKey);
}

std::shared_ptr<TScanner> TScanner::Create() { return std::shared_ptr<TScanner>(new TScanner()); }

TScanner::~TScanner() = default;

void TScanner::Scan(const std::string& aPath, std::int64_t aFileSizeLimit, std::size_t aLargestFiles)
{
    // A second walk would write the same map from two threads.
    if (FStarted.exchange(true))
        return;
    FFileSizeLimit = aFileSizeLimit;
    FKeepLargest = aLargestFiles;
    FStartedAt =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    FProgress.SetSizeLimit(aFileSizeLimit);
    // A stop requested before Scan stays in force: the thread starts and ends without a result.
    FFinished.store(false, std::memory_order_relaxed);
    std::shared_ptr<TScanner> self = shared_from_this();
    FWalkThrows = gInjectedFault.load() == TInjectedFault::ifWalkThrows;
    if (!StartThread([self, path = aPath] { self->Run(path, nullptr); })) {
        LogScanStart("Scan", aPath, FFileSizeLimit);
        LogScanEnd("Scan", aPath, TScanEnd::seNoThread, FProgress.Counts(), 0);
        Fail(TFailure::sfNoThread);
    }
}

void TScanner::InjectFault(TInjectedFault aFault) { gInjectedFault.store(aFault); }

bool TScanner::StartThread(std::function<void()> aRun)
{
    if (gInjectedFault.load() == TInjectedFault::ifNoThread)
        return false;
    try {
        std::thread(std::move(aRun)).detach();
        return true;
    } catch (const std::exception&) {
        return false; // out of threads (std::system_error) or of memory
    }
}

void TScanner::Fail(TFailure aFailure)
{
    FFailure = aFailure;
    FFailed.store(true, std::memory_order_release);
    Finish();
}

std::shared_ptr<TScanner> TScanner::Refresh(const std::string& aFolderKey) const
{
    std::vector<std::string_view> names;
    if (!ScanDone() || !FWalked || !NamesBelowStart(FStartKey, aFolderKey, names))
        return nullptr;
    std::shared_ptr<TScanner> fresh = Create();
    fresh->FStarted.store(true);
    fresh->FFileSizeLimit = FFileSizeLimit;
    fresh->FKeepLargest = FKeepLargest;
    fresh->FDiskUsage = FDiskUsage;
    fresh->FRules = FRules;
    fresh->FStartedAt = FStartedAt; // still the scan of that moment, a folder of it refreshed
    fresh->FStartKey = FStartKey;
    fresh->FStartPath = FStartPath;
    fresh->FAbove = FAbove;
    fresh->FStartDevice = FFiles ? FFiles->StartDevice() : 0;
    fresh->FWalked = true;
    fresh->FProgress.SetSizeLimit(FFileSizeLimit);
    fresh->FFinished.store(false, std::memory_order_relaxed);
    // The thread holds this scanner too: its result is read until the new one is complete.
    std::shared_ptr<const TScanner> base = shared_from_this();
    fresh->FWalkThrows = gInjectedFault.load() == TInjectedFault::ifWalkThrows;
    if (!StartThread([fresh, base, key = aFolderKey] { fresh->Run(key, base); })) {
        LogScanStart("Folder rescan", aFolderKey, FFileSizeLimit);
        LogScanEnd("Folder rescan", aFolderKey, TScanEnd::seNoThread, fresh->FProgress.Counts(), 0);
        fresh->Fail(TFailure::sfNoThread);
    }
    return fresh;
}

std::shared_ptr<TScanner> TScanner::FromResult(std::string aStartKey, TFolderTree aFolders,
                                               std::vector<TLargeFile> aLargest, const TScanProgress& aCounts,
                                               std::int64_t aFileSizeLimit, std::int64_t aStartedAt,
                                               std::vector<TUnreadableFolder> aUnreadable,
                                               std::shared_ptr<const TFileIndex> aFiles)
{
    std::shared_ptr<TScanner> scan = Create();
    scan->FFiles = std::move(aFiles);
    scan->FStarted.store(true);
    scan->FFileSizeLimit = aFileSizeLimit;
    scan->FKeepLargest = std::max(aLargest.size(), kLargestFiles);
    scan->FStartedAt = aStartedAt;
    scan->FStartPath = aStartKey;
    scan->FStartKey = std::move(aStartKey);
    scan->FWalked = true;
    scan->FFolders = std::move(aFolders);
    scan->FLargest = std::move(aLargest);
    SortByKey(aUnreadable);
    scan->FUnreadableList = std::move(aUnreadable);
    scan->FUnreadable = std::max<std::uint64_t>(aCounts.FUnreadable, scan->FUnreadableList.size());
    scan->FProgress.SetSizeLimit(aFileSizeLimit);
    TWalkProgress::TSlot& slot = scan->FProgress.Slot(0);
    slot.Add({aCounts.FFiles, aCounts.FBytes, aCounts.FCounted, aCounts.FAllocated, aCounts.FExtraNames});
    slot.FFolders.store(aCounts.FFolders, std::memory_order_relaxed);
    scan->FProgress.AddUnreadable(aCounts.FUnreadable);
    scan->FScanDone.store(true, std::memory_order_release);
    return scan;
}

std::shared_ptr<const TScanner> TScanner::ByDiskUsage() const
{
    if (!ScanDone() || !FFiles)
        return nullptr;
    if (FDiskUsage)
        return shared_from_this();
    // The folder records of a walk, rebuilt from the record of every file, then weighed again.
    const TFileIndex& index = *FFiles;
    TFolderWalk walk;
    walk.FStart = TWalkStart::wsFolder;
    walk.FFolders.reserve(index.FolderCount());
    for (std::size_t folder = 0; folder < index.FolderCount(); ++folder) {
        const std::uint32_t parent = index.Parent(folder);
        walk.FFolders.push_back({parent == TFileIndex::kNoParent ? TWalkFolder::kNoParent : parent,
                                 folder == 0 ? std::string() : std::string(index.FolderName(folder)), 0, false});
    }
    ::MeasureDiskUsage(index, walk, FFileSizeLimit, FKeepLargest);
    std::vector<TLargeFile> largest = LargeFilesOf(walk, FStartKey);
    TScanProgress counts = Progress();
    std::shared_ptr<TScanner> measured =
        FromResult(FStartKey, BuildFolderTree(walk, FStartKey, FAbove), std::move(largest), counts, FFileSizeLimit,
                   FStartedAt, FUnreadableList, FFiles);
    measured->FDiskUsage = true;
    measured->FAbove = FAbove;
    measured->FStartPath = FStartPath;
    return measured;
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

void TScanner::TakeScan(TFolderWalk& aWalk)
{
    FWalked = aWalk.FStart == TWalkStart::wsFolder;
    if (FWalked)
        FAbove = FolderKeysAboveUpToMount(FStartPath);
    FUnreadable = aWalk.FUnreadable;
    FUnreadableList = UnreadableOf(aWalk, FStartKey);
    FWalkUnreadable = FUnreadableList;
    if (FWalked)
        FFiles = TFileIndex::FromWalk(aWalk, FStartKey);
    if (FDiskUsage && FFiles)
        ::MeasureDiskUsage(*FFiles, aWalk, FFileSizeLimit, FKeepLargest);
    FLargest = LargeFilesOf(aWalk, FStartKey);
    FFolders = BuildFolderTree(aWalk, FStartKey, FAbove);
}

void TScanner::TakeRefreshUnreadable(const TScanner& aBase, const std::string& aFolderKey, const TFolderWalk& aWalk)
{
    // What the walk found in the folder, the folder itself when the walk could not open it, and
    // what the old scan found outside it.
    FWalkUnreadable = UnreadableOf(aWalk, aFolderKey);
    if (aFolderKey != FStartKey && aWalk.FWayBar == TWayBar::wbUnreadable)
        FWalkUnreadable.push_back({aFolderKey, aWalk.FWayReason});
    FUnreadableList = FWalkUnreadable;
    std::uint64_t knownInside = 0;
    for (const TUnreadableFolder& folder : aBase.FUnreadableList) {
        if (folder.Key == aFolderKey || LiesBelow(folder.Key, aFolderKey))
            ++knownInside;
        else
            FUnreadableList.push_back(folder);
    }
    SortByKey(FUnreadableList);
    // A saved scan may count more than it names: those it does not name are taken to lie outside.
    FUnreadable = FWalkUnreadable.size() + (aBase.FUnreadable - std::min(aBase.FUnreadable, knownInside));
}

std::vector<TUnreadableFolder> TScanner::UnreadableList(std::size_t aMost) const
{
    if (!ScanDone())
        return {};
    const std::size_t count = std::min(aMost, FUnreadableList.size());
    return {FUnreadableList.begin(), FUnreadableList.begin() + static_cast<std::ptrdiff_t>(count)};
}

bool TScanner::IsUnreadable(std::string_view aKey) const
{
    if (!ScanDone())
        return false;
    const auto at = std::lower_bound(FUnreadableList.begin(), FUnreadableList.end(), aKey,
                                     [](const TUnreadableFolder& a, std::string_view b) { return a.Key < b; });
    return at != FUnreadableList.end() && at->Key == aKey;
}

void TScanner::TakeRefresh(const TScanner& aBase, const std::string& aFolderKey, TFolderWalk& aWalk)
{
    TakeRefreshUnreadable(aBase, aFolderKey, aWalk);
    const std::shared_ptr<const TFileIndex> walked =
        aWalk.FStart == TWalkStart::wsFolder ? TFileIndex::FromWalk(aWalk, aFolderKey) : std::make_shared<TFileIndex>();
    // Hard links are counted once within the folder walked (in the rest of the scan they were
    // counted where they were first met).
    if (FDiskUsage && walked->FolderCount() > 0)
        ::MeasureDiskUsage(*walked, aWalk, FFileSizeLimit, FKeepLargest);
    if (aBase.FFiles)
        if (const auto folder = aBase.FFiles->FindFolder(aFolderKey))
            FFiles = TFileIndex::Spliced(*aBase.FFiles, *folder, *walked);

    FLargest = LargeFilesOf(aWalk, aFolderKey);
    for (const TLargeFile& file : aBase.FLargest)
        if (!LiesBelow(file.Path, aFolderKey))
            FLargest.push_back(file);
    const std::size_t kept = std::min(FKeepLargest, FLargest.size());
    std::partial_sort(FLargest.begin(), FLargest.begin() + static_cast<std::ptrdiff_t>(kept), FLargest.end(), Ahead);
    FLargest.resize(kept);

    FFolders = SpliceFolderTree(aBase.FFolders, FStartKey, FAbove, aFolderKey, aWalk);
}

bool TScanner::WalkTarget(const std::string& aPath, bool aRefresh, std::string& aKey, std::string& aWalkPath,
                          std::vector<std::string>& aWayDown)
{
    // The walk opens the path that its keys name (with a trailing separator where the system
    // follows a link in the last name). A refresh is given the folder's key: it opens the start
    // as the scan did and goes down from there by the folder's names, so that a link put in on
    // the way (or another file system mounted there) cannot lead it elsewhere.
    aWalkPath = FStartPath;
    if (!aRefresh) {
        const std::string path = AddLongPathPrefix(aPath);
        aKey = FolderKeyOf(path);
        FStartKey = aKey;
        FStartPath = StartPathOf(path);
        aWalkPath = FStartPath;
        return true;
    }
    aKey = aPath;
    std::vector<std::string_view> names;
    if (!NamesBelowStart(FStartKey, aKey, names))
        return false;
    aWayDown.assign(names.begin(), names.end());
    return true;
}

bool TScanner::RefusedOnTheWay(const TFolderWalk& aWalk, const std::vector<std::string>& aWayDown, const char* aWhat,
                               const std::string& aKey)
{
    if (aWalk.FWayBar == TWayBar::wbNone || aWalk.FWayBarAt >= aWayDown.size())
        return false;
    // Something else stands on the way down to the folder: the scan no longer holds it, and no
    // walk of it could be put in its place.
    FWayBarred = {aWalk.FWayBar, WayKey(FStartKey, aWayDown, aWalk.FWayBarAt), aWalk.FWayReason};
    AppLog().WriteLog(std::string(aWhat) + " refused: " + aKey + ", " + WayBarWords(FWayBarred.Bar) +
                          " stands on the way at " + FWayBarred.Key,
                      TLogLevel::Warnings);
    Fail(TFailure::sfWayBarred);
    return true;
}

void TScanner::Run(const std::string& aPath, const std::shared_ptr<const TScanner>& aBase)
{
    using TClock = std::chrono::steady_clock;
    const TClock::time_point start = TClock::now();
    const char* what = aBase ? "Folder rescan" : "Scan";
    TScanEnd end = TScanEnd::seNoMemory;
    std::string key;
    try {
        bool outOfDescriptors = false;
        {
            // Off while the walk runs; the log is written with the switch as it was.
            const TFsRedirectionOff redirection;
            std::string walkPath;
            std::vector<std::string> wayDown;
            const bool walk = WalkTarget(aPath, aBase != nullptr, key, walkPath, wayDown);
            LogScanStart(what, key, FFileSizeLimit);
            if (FRules.ExcludingStart(key)) {
                LogScanEnd(what, key, TScanEnd::seRefused, FProgress.Counts(), 0);
                Fail(TFailure::sfStartExcluded);
                return;
            }
            if (!FStopped.load(std::memory_order_relaxed)) {
                if (FWalkThrows)
                    throw std::bad_alloc();
                TFolderWalk found;
                if (walk)
                    found = WalkFolderTree(walkPath, FStopped,
                                           {.FileSizeLimit = FFileSizeLimit,
                                            .LargestFiles = FKeepLargest,
                                            .KeepEntries = true,
                                            .SpillEntries = FSpill,
                                            .Progress = &FProgress,
                                            .Rules = FRules.ForWalk(key),
                                            .WayDown = wayDown,
                                            .StartDevice = wayDown.empty() ? 0 : FStartDevice});
                outOfDescriptors = found.FOutOfDescriptors;
                if (RefusedOnTheWay(found, wayDown, what, key))
                    return;
                if (!outOfDescriptors && !FStopped.load(std::memory_order_relaxed)) {
                    if (aBase)
                        TakeRefresh(*aBase, key, found);
                    else
                        TakeScan(found);
                }
            }
        }
        if (outOfDescriptors) {
            // A short total must not pass for the size of the folder.
            LogScanEnd(what, key, TScanEnd::seFailed, FProgress.Counts(),
                       std::chrono::duration<double>(TClock::now() - start).count());
            Fail(TFailure::sfNoDescriptors);
            return;
        }
        // Raising the stop flag ourselves seals the result: a Stop that got in first wins for
        // good, and one that comes later finds the scan finished.
        bool stopped = false;
        end = TScanEnd::seStopped;
        if (FStopped.compare_exchange_strong(stopped, true, std::memory_order_acq_rel)) {
            end = TScanEnd::seDone;
            FScanDone.store(true, std::memory_order_release);
        }
    } catch (const std::exception&) {
        // Out of memory or threads: nothing trustworthy to show; the scan fails (never done).
        end = TScanEnd::seNoMemory;
    }
    // The log is written before the scan reports itself idle, so that a reader who waited finds it.
    try {
        LogScanEnd(what, key.empty() ? aPath : key, end, FProgress.Counts(),
                   std::chrono::duration<double>(TClock::now() - start).count());
        if (end == TScanEnd::seDone)
            LogUnreadable(FWalkUnreadable);
        FWalkUnreadable = {};
    } catch (const std::exception&) {
        // No memory left to word the entry: the scan's own result stands.
    }
    if (end == TScanEnd::seNoMemory)
        Fail(TFailure::sfNoMemory);
    else
        Finish();
}
