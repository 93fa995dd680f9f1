// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk on Windows: every folder is opened as a handle that does not follow a reparse
// point, checked to be a plain folder, and listed once through that handle in 64 KiB batches
// (names, attributes and sizes come with the listing, so no file is opened or examined on its
// own). Folders that carry the reparse-point attribute (junctions, symbolic links, volume mount
// points, cloud placeholders) are never entered and count as empty entries. Paths are in long
// form, so their length is not limited. Several threads share one stack of folders still to be
// listed.
#include "platform/FolderWalk.h"

#include "platform/FsRedirectionGuard.h"
#include "platform/LongPath.h"
#include "platform/MathUtil.h"
#include "platform/PathUtil.h"
#include "platform/WalkShared.h"
#include "platform/WalkThreads.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace {

struct TNode {
    std::size_t FParent = TWalkFolder::kNoParent;
    const TNode* FUp = nullptr; // the parent's record (nodes never move)
    std::size_t FIndex = 0;
    std::uint32_t FDepth = 0;     // names below the start (0 for the start)
    std::uint32_t FRuleState = 0; // where the rules that read paths stand (IWalkNameRule::TFolderState)
    std::string FName;
    std::int64_t FBytes = 0;
    std::int64_t FOwnSize = 0;
    std::int64_t FOwnAllocated = 0;
    bool FCounted = false;
    TFolderState FState = TFolderState::fsListed;
    bool FLeftOut = false; // the rules left out an entry of it
};

// A folder still to be listed, with the long path it is opened by.
struct TPending {
    std::size_t FNode = 0;
    std::wstring FPath;
};

// A folder that can no longer be opened because it vanished or was replaced by a file since it
// was listed: nothing to count, and nothing unreadable either.
bool IsGone(DWORD aError)
{
    return aError == ERROR_FILE_NOT_FOUND || aError == ERROR_PATH_NOT_FOUND || aError == ERROR_DIRECTORY ||
        aError == ERROR_INVALID_NAME;
}

// Whether the folder at aFolder (a long path) holds a plain file CACHEDIR.TAG that starts with the
// signature of a cache folder.
bool HoldsCacheDirTag(const std::wstring& aFolder)
{
    const std::wstring path = JoinWide(aFolder, Widen(kCacheDirTagName));
    TWinHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid())
        return false;
    const TWinFileId id = FileIdOf(file.Get());
    if (!id.FValid || (id.FAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    std::string head(kCacheDirTagSignature.size(), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        DWORD read = 0;
        if (!::ReadFile(file.Get(), head.data() + got, static_cast<DWORD>(head.size() - got), &read, nullptr) ||
            read == 0)
            break;
        got += read;
    }
    head.resize(got);
    return IsCacheDirTagSignature(head);
}

class TWalk {
public:
    TWalk(const TWalkOptions& aOptions, const std::atomic<bool>& aStopped, TWalkProgress& aProgress)
        : FRules(aOptions.Rules),
          FReadsPaths(FRules.ReadsPaths()),
          FLimit(aOptions.FileSizeLimit),
          FKeepLargest(aOptions.LargestFiles),
          FKeepEntries(aOptions.KeepEntries),
          FEntryBlocks(aOptions.SpillEntries),
          FStopped(aStopped),
          FBeforeOpen(aOptions.Hook),
          FProgress(aProgress)
    {}

    void Run(TWinHandle aRoot, std::wstring aRootPath, unsigned aThreads)
    {
        FNodes.emplace_back().FRuleState = FRules.StartState();
        FRoot = std::move(aRoot);
        FStack.push_back({0, std::move(aRootPath)});
        FLargest.assign(aThreads, TLargest(FKeepLargest));
        FWriters.assign(aThreads, TEntryWriter(FEntryBlocks));
        RunWalkThreads(aThreads, [this](unsigned aIndex) {
            // The switch is the thread's own: a helper walks the system folders as they are, like
            // the thread that started the walk (which has switched already).
            std::optional<TFsRedirectionOff> redirection;
            if (aIndex > 0)
                redirection.emplace();
            Work(FProgress.Slot(aIndex), FLargest[aIndex], FKeepEntries ? &FWriters[aIndex] : nullptr);
        });
    }

    TWalkEntries TakeEntries()
    {
        std::vector<TEntryRun> runs;
        for (TEntryWriter& writer : FWriters) {
            std::vector<TEntryRun> mine = writer.TakeRuns();
            runs.insert(runs.end(), mine.begin(), mine.end());
        }
        return {FEntryBlocks.Take(), std::move(runs), FNodes.size()};
    }

    std::uint64_t Unreadable() const { return FUnreadable.load(std::memory_order_relaxed); }
    // The folders counted in Unreadable(), each with the system's text for its error.
    std::vector<TWalkUnreadable> TakeUnreadableFolders()
    {
        std::vector<TWalkUnreadable> folders;
        folders.reserve(FUnreadableFolders.size());
        std::map<DWORD, std::string> texts; // FormatMessage once per code, not per folder
        for (const auto& [index, error] : FUnreadableFolders) {
            auto text = texts.find(error);
            if (text == texts.end())
                text = texts.emplace(error, SystemErrorText(error)).first;
            folders.push_back({index, text->second});
        }
        FUnreadableFolders.clear();
        return folders;
    }
    std::uint64_t Opens() const { return FOpens.load(std::memory_order_relaxed); }

    std::vector<TWalkFolderFacts> TakeFolderFacts() const { return TakeWalkFolderFacts(FNodes); }

    std::vector<TWalkFolder> TakeFolders()
    {
        return TakeWalkFolders(FNodes, [](const TNode& aNode) { return aNode.FParent; });
    }

    std::vector<TWalkFile> TakeLargest()
    {
        return TakeLargestFiles(FLargest, [](const TNode& aNode) { return aNode.FIndex; });
    }

private:
    using TLargest = TLargestFilesHeap<TNode>;

    bool Stopped() const { return FStopped.load(std::memory_order_relaxed); }

    bool Pop(TPending& aPending)
    {
        std::unique_lock lock(FLock);
        for (;;) {
            if (Stopped()) {
                FIdle.notify_all();
                return false;
            }
            if (!FStack.empty()) {
                aPending = std::move(FStack.back());
                FStack.pop_back();
                ++FBusy;
                return true;
            }
            if (FBusy == 0) {
                FIdle.notify_all();
                return false;
            }
            // A stop request does not notify: look at the flag now and then.
            FIdle.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    void Work(TWalkProgress::TSlot& aSlot, TLargest& aLargest, TEntryWriter* aEntries)
    {
        TPending pending;
        std::vector<std::wstring> subFolders;
        while (Pop(pending)) {
            List(pending, subFolders, aSlot, aLargest, aEntries);
            std::lock_guard lock(FLock);
            --FBusy;
            if (FBusy == 0 && FStack.empty())
                FIdle.notify_all();
        }
    }

    void NoteUnreadable(std::size_t aNode, DWORD aError)
    {
        FUnreadable.fetch_add(1, std::memory_order_relaxed);
        FProgress.AddUnreadable();
        std::lock_guard lock(FLock);
        FUnreadableFolders.emplace_back(aNode, aError);
    }

    TNode& Node(std::size_t aIndex)
    {
        std::lock_guard lock(FLock);
        return FNodes[aIndex]; // a deque's elements stay where they are while it grows
    }

    // What the walk keeps of an entry that is not a plain folder: a folder that is a reparse
    // point (a junction, a mount point, a link) and an empty file that is one (a link) are
    // links; a file with data that carries a reparse point (deduplicated, in the cloud) is a
    // file. Its name goes through aNameBytes' storage.
    static TWalkEntry EntryOf(std::wstring_view aName, const TWinEntryFacts& aFacts, std::string& aNameBytes)
    {
        aNameBytes = Narrow(aName);
        const bool link = (aFacts.Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
            ((aFacts.Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && aFacts.Size == 0);
        return {.Name = aNameBytes,
                .Size = link ? 0 : aFacts.Size,
                .Allocated = link ? 0 : aFacts.Allocated,
                .Modified = UnixSecondsOf(aFacts.LastWrite),
                .Kind = link ? TEntryKind::ekLink : TEntryKind::ekFile};
    }

    // Whether the entry aName of aNode's listing is left out by the rules; a folder left out joins
    // aExcluded, anything else is kept as an excluded entry.
    bool Excluded(TNode& aNode, std::wstring_view aName, DWORD aAttributes, std::vector<std::wstring>& aExcluded,
                  TEntryWriter* aEntries, std::string& aNameBytes)
    {
        aNameBytes = Narrow(aName);
        if (!FRules.ExcludesName(aNode.FRuleState, aNameBytes))
            return false;
        if (IsPlainFolder(aAttributes))
            aExcluded.emplace_back(aName);
        else if (aEntries) {
            aNode.FLeftOut = true;
            aEntries->Add(static_cast<std::uint32_t>(aNode.FIndex),
                          {.Name = aNameBytes, .Kind = TEntryKind::ekExcluded});
        }
        return true;
    }

    // FLock held. The sub-folders that aNode's listing found: those to list join the stack, those
    // left out are kept as such.
    void AddSubFolders(const TPending& aPending, TNode& aNode, const std::vector<std::wstring>& aSubFolders,
                       const std::vector<std::wstring>& aExcluded)
    {
        for (const std::wstring& name : aExcluded) {
            TNode& child = NewChild(aPending.FNode, aNode, name);
            child.FState = TFolderState::fsExcluded;
        }
        // Pushed in reverse, so that they are listed in the order of the listing.
        for (std::size_t i = aSubFolders.size(); i-- > 0;) {
            TNode& child = NewChild(aPending.FNode, aNode, aSubFolders[i]);
            if (FReadsPaths)
                child.FRuleState = FRules.Names->Enter(aNode.FRuleState, child.FName);
            FStack.push_back({FNodes.size() - 1, JoinWide(aPending.FPath, aSubFolders[i])});
        }
    }

    TNode& NewChild(std::size_t aParent, const TNode& aNode, const std::wstring& aName)
    {
        TNode& child = FNodes.emplace_back();
        child.FParent = aParent;
        child.FUp = &aNode;
        child.FDepth = aNode.FDepth + 1;
        child.FIndex = FNodes.size() - 1;
        child.FName = Narrow(aName);
        return child;
    }

    // Opens the folder of aPending (not the start) into aOwn; false when it is not to be listed.
    bool OpenToList(TPending& aPending, TNode& aNode, TWinHandle& aOwn)
    {
        if (FBeforeOpen)
            FBeforeOpen(aNode.FName);
        DWORD error = 0;
        aOwn = OpenFolderHandle(aPending.FPath, error);
        FOpens.fetch_add(1, std::memory_order_relaxed);
        if (!aOwn.Valid()) {
            aNode.FState = IsGone(error) ? TFolderState::fsGone : TFolderState::fsNotOpened;
            if (!IsGone(error))
                NoteUnreadable(aPending.FNode, error);
            return false;
        }
        // It was a plain folder when its parent was listed; one that has become a reparse
        // point since is not entered.
        const TWinFileId id = FileIdOf(aOwn.Get());
        if (!id.FValid || !IsPlainFolder(id.FAttributes)) {
            aNode.FState = TFolderState::fsGone;
            return false;
        }
        if (FRules.CacheTags && HoldsCacheDirTag(aPending.FPath)) {
            aNode.FState = TFolderState::fsExcluded;
            return false;
        }
        return true;
    }

    void List(TPending& aPending, std::vector<std::wstring>& aSubFolders, TWalkProgress::TSlot& aSlot,
              TLargest& aLargest, TEntryWriter* aEntries)
    {
        TNode& node = Node(aPending.FNode);
        const bool isStart = aPending.FNode == 0;
        TWinHandle own;
        HANDLE folder = FRoot.Get();
        if (!isStart) {
            if (!OpenToList(aPending, node, own))
                return;
            folder = own.Get();
        }
        constexpr std::uint64_t kSampleEvery = 32;
        if (aSlot.FFolders.fetch_add(1, std::memory_order_relaxed) % kSampleEvery == 0)
            FProgress.SetFolderNow(Narrow(aPending.FPath));

        aSubFolders.clear();
        std::vector<std::wstring> excluded;
        TWalkProgress::TSlot::TFound found;
        std::int64_t bytes = 0;
        bool counted = false;
        std::string nameBytes;
        const DWORD error = ListFolderHandleFacts(
            folder,
            [&](std::wstring_view aName, const TWinEntryFacts& aFacts) {
                if (Stopped())
                    return;
                const DWORD attributes = aFacts.Attributes;
                const std::int64_t listedSize = aFacts.Size;
                if (FRules.ByName() && Excluded(node, aName, attributes, excluded, aEntries, nameBytes))
                    return;
                if (IsPlainFolder(attributes)) {
                    aSubFolders.emplace_back(aName);
                    return;
                }
                if (aEntries)
                    aEntries->Add(static_cast<std::uint32_t>(aPending.FNode), EntryOf(aName, aFacts, nameBytes));
                ++found.FFiles;
                // A folder that is a reparse point is listed as an empty entry, like a link.
                const std::int64_t size = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : listedSize;
                // The listing gives no allocation: a file's length stands for its space, except
                // for sparse and compressed files, which may take far less and are left out.
                if ((attributes & (FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_COMPRESSED)) == 0)
                    found.FAllocated = SaturatedAdd(found.FAllocated, size);
                if (size > FLimit) {
                    bytes = SaturatedAdd(bytes, size);
                    counted = true;
                    ++found.FCounted;
                    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && aLargest.Wants(size))
                        aLargest.Offer(size, &node, Narrow(aName), [](const TNode& aFolder) { return aFolder.FUp; });
                }
            },
            [this] { return Stopped(); });
        own.Close();
        node.FBytes = bytes;
        node.FCounted = counted;
        found.FBytes = bytes;
        aSlot.Add(found);
        if (error != 0 && !IsGone(error) && !isStart)
            NoteUnreadable(aPending.FNode, error); // the rest of the folder is not counted
        if ((aSubFolders.empty() && excluded.empty()) || Stopped())
            return;

        std::lock_guard lock(FLock);
        AddSubFolders(aPending, node, aSubFolders, excluded);
        FIdle.notify_all();
    }

    const TWalkRules FRules;
    const bool FReadsPaths;
    const std::int64_t FLimit;
    const std::size_t FKeepLargest;
    std::vector<TLargest> FLargest; // one per thread
    const bool FKeepEntries;
    TEntryBlocks FEntryBlocks;
    std::vector<TEntryWriter> FWriters; // one per thread
    const std::atomic<bool>& FStopped;
    const TWalkHook& FBeforeOpen;
    TWalkProgress& FProgress;
    TWinHandle FRoot;
    std::atomic<std::uint64_t> FUnreadable{0};
    std::atomic<std::uint64_t> FOpens{0};

    std::mutex FLock;
    std::condition_variable FIdle;
    std::deque<TNode> FNodes;                                      // every folder found, each after its parent
    std::vector<TPending> FStack;                                  // folders still to be listed
    std::vector<std::pair<std::size_t, DWORD>> FUnreadableFolders; // (node, Win32 error code)
    unsigned FBusy = 0;
};

std::string WithoutTrailingSeparators(std::string aPath)
{
    const std::size_t root = LongRootLength(aPath);
    while (aPath.size() > root && (aPath.back() == '\\' || aPath.back() == '/'))
        aPath.pop_back();
    return aPath;
}

bool IsRootPath(const std::string& aPath)
{
    const std::size_t root = LongRootLength(aPath);
    return root > 0 && root >= aPath.size();
}

// The path by which a folder is opened: a drive root needs its backslash ("\\?\C:" names the
// volume itself), every other folder goes without one.
std::wstring OpenPathOf(const std::string& aLongPath)
{
    std::string path = WithoutTrailingSeparators(aLongPath);
    if (IsRootPath(path) && path.back() != '\\')
        path += '\\';
    return Widen(path);
}

// The key form of a path: without a trailing separator, the drive root included.
std::string KeyForm(std::string aPath)
{
    aPath = WithoutTrailingSeparators(std::move(aPath));
    if (IsRootPath(aPath) && aPath.size() > 4 && aPath.back() == '\\')
        aPath.pop_back();
    return aPath;
}

// The lexical parent of a key; "" for a drive root or a path without a long-path prefix.
std::string ParentKey(const std::string& aKey)
{
    const std::size_t root = LongRootLength(aKey);
    if (root == 0 || root >= aKey.size())
        return {};
    return KeyForm(ParentFolderOf(aKey, ""));
}

// Bars aResult's way at the aAt-th name (0: the start) for aBar; aError gives the reason of wbUnreadable.
void BarWay(TFolderWalk& aResult, TWayBar aBar, std::size_t aAt, DWORD aError = 0)
{
    aResult.FWayBar = aBar;
    aResult.FWayBarAt = aAt;
    if (aBar == TWayBar::wbUnreadable)
        aResult.FWayReason = SystemErrorText(aError);
}

// What stands at aPath that cannot be opened as a plain folder (aError from the attempt).
TWayBar BarOf(const std::wstring& aPath, DWORD& aError)
{
    DWORD attributes = 0;
    DWORD tag = 0;
    if (!EntryAttributes(aPath, attributes, tag, aError))
        return IsGone(aError) ? TWayBar::wbGone : TWayBar::wbUnreadable;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return TWayBar::wbLink;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return TWayBar::wbNotFolder;
    return TWayBar::wbUnreadable;
}

// From the open start (aPath, identity aStart) down the names of aOptions.WayDown: each folder on
// the way is opened without following a reparse point, checked to be a plain folder on the
// start's volume, and held open without sharing deletion, so that it cannot be renamed or
// replaced while the walk runs (aPins keeps them). The last one is returned, with its path in
// aPath; an invalid handle when the way is barred (told in aResult).
TWinHandle GoDown(TWinHandle aDir, const TWinFileId& aStart, std::wstring& aPath, const TWalkOptions& aOptions,
                  std::vector<TWinHandle>& aPins, TFolderWalk& aResult)
{
    for (std::size_t i = 0; i < aOptions.WayDown.size(); ++i) {
        const std::string& name = aOptions.WayDown[i];
        if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/") != std::string::npos) {
            BarWay(aResult, TWayBar::wbGone, i + 1);
            return {};
        }
        const bool last = i + 1 == aOptions.WayDown.size();
        aPath = JoinWide(aPath, Widen(name));
        TWinHandle next(::CreateFileW(aPath.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | (last ? FILE_SHARE_DELETE : 0), nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
        if (!next.Valid()) {
            DWORD error = ::GetLastError();
            const TWayBar bar = BarOf(aPath, error);
            BarWay(aResult, bar, i + 1, error);
            if (bar == TWayBar::wbLink && last)
                aResult.FStart = TWalkStart::wsLink;
            return {};
        }
        const TWinFileId id = FileIdOf(next.Get());
        TWayBar bar = TWayBar::wbNone;
        if (!id.FValid)
            bar = TWayBar::wbUnreadable;
        else if (id.FAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            bar = TWayBar::wbLink;
        else if (!(id.FAttributes & FILE_ATTRIBUTE_DIRECTORY))
            bar = TWayBar::wbNotFolder;
        else if (id.FVolume != aStart.FVolume)
            bar = TWayBar::wbOtherMount;
        if (bar != TWayBar::wbNone) {
            BarWay(aResult, bar, i + 1, bar == TWayBar::wbUnreadable ? ::GetLastError() : 0);
            if (bar == TWayBar::wbLink && last)
                aResult.FStart = TWalkStart::wsLink;
            return {};
        }
        aPins.push_back(std::move(aDir));
        aDir = std::move(next);
    }
    return aDir;
}

} // namespace

TFolderWalk WalkFolderTree(const std::string& aPath, const std::atomic<bool>& aStopped, const TWalkOptions& aOptions)
{
    // Folders are open only while they are listed, so a walk holds at most one handle per thread
    // and needs no budget of open folders.
    TFolderWalk result;
    const bool way = !aOptions.WayDown.empty();
    // The start's bar, when the walk was to go down from it.
    const auto barStart = [&result, way](TWayBar aBar, DWORD aError) -> TFolderWalk {
        if (aBar == TWayBar::wbLink)
            result.FStart = TWalkStart::wsLink;
        if (way)
            BarWay(result, aBar, 0, aError);
        return std::move(result);
    };
    if (aPath.empty())
        return barStart(TWayBar::wbGone, 0);
    const std::string path = AddLongPathPrefix(aPath);
    const std::string key = KeyForm(path);
    if (!IsRootPath(key)) {
        DWORD attributes = 0;
        DWORD tag = 0;
        DWORD error = 0;
        if (!EntryAttributes(Widen(key), attributes, tag, error))
            return barStart(IsGone(error) ? TWayBar::wbGone : TWayBar::wbUnreadable, error);
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return barStart(TWayBar::wbLink, 0);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return barStart(TWayBar::wbNotFolder, 0);
    }
    std::wstring openPath = OpenPathOf(key);
    DWORD error = 0;
    TWinHandle root = OpenFolderHandle(openPath, error);
    if (!root.Valid())
        return barStart(IsGone(error) ? TWayBar::wbGone : TWayBar::wbUnreadable, error);
    const TWinFileId id = FileIdOf(root.Get());
    if (!id.FValid || !(id.FAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return barStart(id.FValid ? TWayBar::wbNotFolder : TWayBar::wbUnreadable, id.FValid ? 0 : ::GetLastError());
    if ((id.FAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !IsRootPath(key))
        return barStart(TWayBar::wbLink, 0);
    // The folders on the way stay open until the walk is over.
    std::vector<TWinHandle> pins;
    if (way) {
        root = GoDown(std::move(root), id, openPath, aOptions, pins, result);
        if (!root.Valid())
            return result;
    }
    result.FStart = TWalkStart::wsFolder;

    TWalkProgress ownProgress;
    if (aOptions.Progress)
        aOptions.Progress->SetSizeLimit(aOptions.FileSizeLimit);
    TWalk walk(aOptions, aStopped, aOptions.Progress ? *aOptions.Progress : ownProgress);
    walk.Run(std::move(root), openPath, aOptions.Threads == 0 ? DefaultWalkThreads() : aOptions.Threads);
    result.FFolders = walk.TakeFolders();
    if (aOptions.KeepEntries) {
        result.FEntries = walk.TakeEntries();
        result.FFolderFacts = walk.TakeFolderFacts();
    }
    result.FLargest = MergeLargestFiles(walk.TakeLargest(), result.FFolders, aOptions.LargestFiles);
    result.FUnreadable = walk.Unreadable();
    result.FUnreadableFolders = walk.TakeUnreadableFolders();
    result.FOpenCalls = walk.Opens() + 1;
    return result;
}

TStartKind ExamineStartFolder(const std::string& aPath, std::string& aReason)
{
    aReason.clear();
    if (aPath.empty()) {
        aReason = SystemErrorText(ERROR_PATH_NOT_FOUND);
        return TStartKind::skMissing;
    }
    const std::string key = KeyForm(AddLongPathPrefix(aPath));
    if (!IsRootPath(key)) {
        DWORD attributes = 0;
        DWORD tag = 0;
        DWORD error = 0;
        if (!EntryAttributes(Widen(key), attributes, tag, error)) {
            aReason = SystemErrorText(error);
            // Only a name that is not there is missing; a refusal says nothing about it.
            return IsGone(error) ? TStartKind::skMissing : TStartKind::skUnexamined;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return TStartKind::skLink;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            aReason = SystemErrorText(ERROR_DIRECTORY);
            return TStartKind::skNotFolder;
        }
    }
    DWORD error = 0;
    TWinHandle folder = OpenFolderHandle(OpenPathOf(key), error);
    if (!folder.Valid()) {
        aReason = SystemErrorText(error);
        return IsRootPath(key) && IsGone(error) ? TStartKind::skMissing : TStartKind::skUnreadable;
    }
    // The first batch of the listing tells whether it may be read.
    bool first = true;
    error = ListFolderHandle(
        folder.Get(), [](std::wstring_view, DWORD, std::int64_t) {},
        [&first] {
            const bool stop = !first;
            first = false;
            return stop;
        });
    if (error != 0) {
        aReason = SystemErrorText(error);
        return TStartKind::skUnreadable;
    }
    return TStartKind::skFolder;
}

bool FolderHoldsCacheDirTag(const std::string& aFolder)
{
    return !aFolder.empty() && HoldsCacheDirTag(Widen(KeyForm(AddLongPathPrefix(aFolder))));
}

std::string FolderKeyOf(const std::string& aPath)
{
    if (aPath.empty())
        return aPath;
    const std::string path = AddLongPathPrefix(aPath);
    const std::size_t rootLength = LongRootLength(path);
    if (rootLength == 0)
        return path;
    std::string key = KeyForm(path.substr(0, rootLength));
    const std::size_t rootKeyLength = key.size();
    // Empty and "." names go; ".." drops the name before it (never the root).
    std::size_t pos = rootLength;
    while (pos < path.size()) {
        std::size_t end = path.find_first_of("\\/", pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view part(path.data() + pos, end - pos);
        if (part == "..") {
            if (key.size() > rootKeyLength)
                key.resize(key.rfind('\\'));
        } else if (!part.empty() && part != ".") {
            key += '\\';
            key += part;
        }
        pos = end + 1;
    }
    return key;
}

std::string StartPathOf(const std::string& aPath)
{
    std::string key = FolderKeyOf(aPath);
    if (IsRootPath(key) && !key.empty() && key.back() != '\\')
        key += '\\';
    return key;
}

std::vector<std::string> FolderKeysAboveUpToMount(const std::string& aStartPath)
{
    std::vector<std::string> keys;
    if (aStartPath.empty())
        return keys;
    std::string key = KeyForm(AddLongPathPrefix(aStartPath));
    if (IsRootPath(key))
        return keys;
    DWORD attributes = 0;
    DWORD tag = 0;
    DWORD error = 0;
    // A volume mounted in a folder has that folder, a reparse point, for its root.
    if (!EntryAttributes(Widen(key), attributes, tag, error) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return keys;
    for (;;) {
        std::string parent = ParentKey(key);
        if (parent.empty())
            break;
        if (IsRootPath(parent)) {
            keys.push_back(std::move(parent));
            break;
        }
        if (!EntryAttributes(Widen(parent), attributes, tag, error))
            break;
        keys.push_back(parent);
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            break;
        key = std::move(parent);
    }
    return keys;
}
