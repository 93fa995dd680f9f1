// SPDX-License-Identifier: GPL-3.0-or-later
// Every entry a walk met that is not a folder it entered, kept compactly: the walking threads
// append to blocks of their own (columns of fixed width, names in one string per block, the rare
// value that does not fit kept aside), and a folder's entries are found through runs that point
// into those blocks. Nothing is allocated per entry; a million entries with names of twelve bytes
// take about 30 MB. A walk of a tree whose entries would not fit in memory can write its full
// blocks to a scratch file as it goes (TEntrySpillRule); they are read back when asked for.
#pragma once

#include "platform/FileUtil.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TEntryKind : std::uint8_t {
    ekFile,       // a regular file
    ekLink,       // a symbolic link (never followed)
    ekOther,      // a device, a pipe, a socket
    ekUnexamined, // listed, but its facts could not be read (it counts nothing)
    ekExcluded,   // left out by the walk's rules: its name alone is known (it counts nothing)
};

// What a walk knows of one entry. Sizes and times are as the system gives them for the entry
// itself (a link's, not its target's); an entry whose facts could not be read has zeros.
struct TWalkEntry {
    std::string_view Name;      // raw bytes, as listed
    std::int64_t Size = 0;      // apparent size (length); 0 for devices, pipes and sockets
    std::int64_t Allocated = 0; // space taken on the drive
    std::int64_t Modified = 0;  // last modification, seconds since 1970-01-01 00:00 UTC
    TEntryKind Kind = TEntryKind::ekFile;
    std::uint32_t Names = 1; // how many names the file has (hard links); 1 for all but regular files
    std::uint64_t Inode = 0; // a regular file with several names: its inode (0 otherwise)
    bool operator==(const TWalkEntry&) const = default;
};

// A block of entries, in columns.
class TEntryBlock {
public:
    static constexpr std::uint32_t kCapacity = 4096;

    std::uint32_t Count() const { return FCount; }
    bool Full() const { return FCount == kCapacity; }
    // Adds aEntry (the block must not be full); returns its place.
    std::uint32_t Add(const TWalkEntry& aEntry);
    // Gives back the room that the names' string holds beyond what they need.
    void Seal() { FNames.shrink_to_fit(); }

    std::string_view Name(std::uint32_t aAt) const
    {
        const std::uint32_t begin = aAt == 0 ? 0 : FNameEnd[aAt - 1];
        return {FNames.data() + begin, FNameEnd[aAt] - begin};
    }
    TEntryKind Kind(std::uint32_t aAt) const { return static_cast<TEntryKind>(FKind[aAt]); }
    std::int64_t Size(std::uint32_t aAt) const { return Wide(FSize[aAt], FWideSizes, aAt); }
    std::int64_t Allocated(std::uint32_t aAt) const;
    std::int64_t Modified(std::uint32_t aAt) const;
    // A regular file with several names: its inode and how many names it has; (0, 1) otherwise.
    std::pair<std::uint64_t, std::uint32_t> HardLink(std::uint32_t aAt) const;
    TWalkEntry Entry(std::uint32_t aAt) const;
    // Memory the block holds.
    std::size_t Bytes() const;

    // The block as bytes for a scratch file of this process, and back. Load gives nullptr for
    // bytes that Save did not make.
    void Save(std::string& aBytes) const;
    static std::unique_ptr<TEntryBlock> Load(std::string_view aBytes);

private:
    // A value that does not fit its column holds kAside there and is kept here by place.
    static constexpr std::uint32_t kAside = 0xFFFFFFFFu;
    struct TAsideValue {
        std::uint32_t At = 0;
        std::int64_t Value = 0;
    };
    using TAside = std::vector<TAsideValue>;
    static std::uint32_t Narrow(std::int64_t aValue, TAside& aAside, std::uint32_t aAt);
    static std::int64_t Wide(std::uint32_t aValue, const TAside& aAside, std::uint32_t aAt)
    {
        return aValue != kAside ? aValue : FindAside(aAside, aAt);
    }
    static std::int64_t FindAside(const TAside& aAside, std::uint32_t aAt);

    struct THardLink {
        std::uint32_t At = 0;
        std::uint32_t Names = 0;
        std::uint64_t Inode = 0;
    };

    std::uint32_t FCount = 0;
    std::string FNames;
    std::array<std::uint32_t, kCapacity> FNameEnd{};
    std::array<std::uint32_t, kCapacity> FSize{};
    std::array<std::uint32_t, kCapacity> FBlocks{}; // in units of 512 bytes
    std::array<std::uint32_t, kCapacity> FTime{};   // seconds since 1970, unsigned
    std::array<std::uint8_t, kCapacity> FKind{};
    TAside FWideSizes;
    TAside FOddSpace; // space that is not a whole number of 512-byte units, or too big
    TAside FOddTimes; // before 1970, or after 2106
    std::vector<THardLink> FHardLinks;
};

// A place in a walk's entries: a block and an entry in it.
struct TEntryPlace {
    std::uint32_t Block = 0;
    std::uint32_t At = 0;
};

// Consecutive entries of one folder in one block.
struct TEntryRun {
    std::uint32_t Folder = 0; // index into TFolderWalk::FFolders
    std::uint32_t Block = 0;
    std::uint16_t First = 0;
    std::uint16_t Count = 0;
};

// How much of a walk's entries may stay in memory: full blocks beyond MemoryBudget bytes are
// written to a scratch file in Folder. A scratch file that cannot be made or written leaves the
// blocks in memory (TWalkEntries::SpillFailure says why).
struct TEntrySpillRule {
    static constexpr std::uint64_t kUnbounded = ~std::uint64_t{0};
    std::uint64_t MemoryBudget = kUnbounded;
    std::string Folder;
};

class TScratchFile;

// Blocks written to a scratch file, read back one at a time (a few kept at hand: a folder's
// entries and its neighbours' mostly lie in the same blocks). Any thread may read.
class TSpilledBlocks {
public:
    explicit TSpilledBlocks(std::unique_ptr<TScratchFile> aFile);
    ~TSpilledBlocks();
    TSpilledBlocks(const TSpilledBlocks&) = delete;
    TSpilledBlocks& operator=(const TSpilledBlocks&) = delete;

    // Writes aBlock; its number among the spilled ones.
    TFileError Write(const TEntryBlock& aBlock, std::uint32_t& aNumber);
    // Spilled block aNumber, read back: valid until kKeptAtHand other blocks have been read.
    // Throws std::system_error when it cannot be read.
    const TEntryBlock& Read(std::uint32_t aNumber) const;
    static constexpr std::size_t kKeptAtHand = 16;
    std::uint64_t FileBytes() const;

private:
    struct TPlace {
        std::uint64_t Offset = 0;
        std::uint32_t Length = 0;
    };
    std::unique_ptr<TScratchFile> FFile;
    std::vector<TPlace> FPlaces;
    std::string FBuffer;
    mutable std::mutex FLock;
    mutable std::vector<std::pair<std::uint32_t, std::shared_ptr<const TEntryBlock>>> FAtHand; // oldest first
};

// What a walk's threads filled: the blocks in memory by number (null for one that was spilled),
// and where the spilled ones went.
struct TEntryStore {
    std::vector<std::unique_ptr<TEntryBlock>> Blocks;
    std::vector<std::uint32_t> SpilledAs; // by block: its number in Spilled (only once any was spilled)
    std::shared_ptr<TSpilledBlocks> Spilled;
    std::string SpillFailure;
};

// The blocks a walk's threads fill, each with a number of its own; the threads take new blocks
// from here (under a lock: once per 4096 entries), handing back the full one they leave.
class TEntryBlocks {
public:
    TEntryBlocks() = default;
    explicit TEntryBlocks(TEntrySpillRule aRule) : FRule(std::move(aRule)) {}
    // A new empty block and its number; aFull (when given) is left full by its writer and may be
    // spilled.
    std::pair<std::uint32_t, TEntryBlock*> NewBlock(std::optional<std::uint32_t> aFull = std::nullopt);
    TEntryStore Take();

private:
    void Retire(std::uint32_t aNumber);

    std::mutex FLock;
    TEntrySpillRule FRule;
    std::vector<std::unique_ptr<TEntryBlock>> FBlocks;
    std::vector<bool> FRetired; // by block: left by its writer
    std::uint64_t FHeld = 0;    // bytes of those still in memory
    std::shared_ptr<TSpilledBlocks> FSpilled;
    std::vector<std::uint32_t> FSpilledAs;
    std::string FSpillFailure;
};

// What one walking thread adds: entries of a folder listed one after another become one run.
class TEntryWriter {
public:
    explicit TEntryWriter(TEntryBlocks& aBlocks) : FBlocks(&aBlocks) {}
    void Add(std::uint32_t aFolder, const TWalkEntry& aEntry);
    std::vector<TEntryRun> TakeRuns() { return std::move(FRuns); }

private:
    TEntryBlocks* FBlocks;
    TEntryBlock* FBlock = nullptr;
    std::uint32_t FBlockNumber = 0;
    std::vector<TEntryRun> FRuns;
};

// The entries of a finished walk by folder.
class TWalkEntries {
public:
    TWalkEntries() = default;
    // From the blocks the threads filled and their runs, for aFolders folders. A folder's entries
    // come in the order its listing gave them.
    TWalkEntries(TEntryStore aStore, std::vector<TEntryRun> aRuns, std::size_t aFolders);

    std::size_t Count() const { return FCount; }
    std::size_t FolderCount() const { return FFolderRuns.empty() ? 0 : FFolderRuns.size() - 1; }
    // A block in memory, or a spilled one read back (see TSpilledBlocks::Read: valid until a few
    // other blocks have been read, and std::system_error when it cannot be read).
    const TEntryBlock& Block(std::uint32_t aBlock) const
    {
        return FBlocks[aBlock] ? *FBlocks[aBlock] : ReadSpilled(aBlock);
    }
    TWalkEntry Entry(TEntryPlace aPlace) const { return Block(aPlace.Block).Entry(aPlace.At); }
    // Whether some blocks went to a scratch file; why a scratch file could not be used ("").
    bool Spilled() const { return !FSpills.empty(); }
    const std::string& SpillFailure() const { return FSpillFailure; }

    // Calls aVisit(TEntryPlace) for each entry directly in folder aFolder, in listing order.
    template <typename TVisit>
    void VisitFolder(std::size_t aFolder, TVisit&& aVisit) const
    {
        if (aFolder + 1 >= FFolderRuns.size())
            return;
        for (std::uint32_t run = FFolderRuns[aFolder]; run < FFolderRuns[aFolder + 1]; ++run) {
            const TEntryRun& r = FRuns[run];
            for (std::uint32_t at = r.First; at < std::uint32_t{r.First} + r.Count; ++at)
                aVisit(TEntryPlace{r.Block, at});
        }
    }
    // Entries made of two others' (which share their blocks with it): aKeep's runs whose folder
    // aFolderOf maps to a number (kDropped drops the run), then aAdd's runs likewise, for
    // aFolders folders.
    static constexpr std::uint32_t kDropped = 0xFFFFFFFFu;
    template <typename TKeepFolder, typename TAddFolder>
    static TWalkEntries Joined(const TWalkEntries& aKeep, TKeepFolder aKeepFolder, const TWalkEntries& aAdd,
                               TAddFolder aAddFolder, std::size_t aFolders)
    {
        TWalkEntries joined;
        joined.FBlocks = aKeep.FBlocks;
        joined.FBlocks.insert(joined.FBlocks.end(), aAdd.FBlocks.begin(), aAdd.FBlocks.end());
        joined.FSpills = aKeep.FSpills;
        for (TSpill spill : aAdd.FSpills) {
            spill.FirstBlock += static_cast<std::uint32_t>(aKeep.FBlocks.size());
            joined.FSpills.push_back(std::move(spill));
        }
        std::vector<TEntryRun> runs;
        for (TEntryRun run : aKeep.FRuns)
            if ((run.Folder = aKeepFolder(run.Folder)) != kDropped)
                runs.push_back(run);
        const auto offset = static_cast<std::uint32_t>(aKeep.FBlocks.size());
        for (TEntryRun run : aAdd.FRuns)
            if ((run.Folder = aAddFolder(run.Folder)) != kDropped) {
                run.Block += offset;
                runs.push_back(run);
            }
        joined.Index(std::move(runs), aFolders);
        return joined;
    }
    // How many entries lie directly in folder aFolder.
    std::size_t CountIn(std::size_t aFolder) const;
    // Memory the entries hold (spilled blocks not counted).
    std::size_t Bytes() const;

private:
    // The spilled blocks of one walk: its blocks start at FirstBlock here.
    struct TSpill {
        std::uint32_t FirstBlock = 0;
        std::shared_ptr<const TSpilledBlocks> Blocks;
        std::vector<std::uint32_t> SpilledAs; // by the walk's block number
    };
    const TEntryBlock& ReadSpilled(std::uint32_t aBlock) const;

    // Sorts aRuns by folder (keeping each folder's in the order of its listing) and finds each
    // folder's first; counts the entries.
    void Index(std::vector<TEntryRun> aRuns, std::size_t aFolders);

    std::vector<std::shared_ptr<const TEntryBlock>> FBlocks; // shared by copies; null where spilled
    std::vector<TSpill> FSpills;                             // by FirstBlock
    std::string FSpillFailure;
    std::vector<TEntryRun> FRuns;           // by folder
    std::vector<std::uint32_t> FFolderRuns; // folder i's runs are [FFolderRuns[i], FFolderRuns[i + 1])
    std::size_t FCount = 0;
};
