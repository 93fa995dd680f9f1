// SPDX-License-Identifier: GPL-3.0-or-later
// TFileIndex: everything a scan met below its start, kept for the questions asked after it
// (which files, what kind, how old): every folder the walk met (its parent, name, own size and
// what became of it) and every entry that is not a folder (platform/WalkEntries.h). Read-only
// once built, so that any thread may read it; shared by the scans that hold it.
#pragma once

#include "platform/FolderWalk.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TFileIndex {
public:
    static constexpr std::uint32_t kNoParent = 0xFFFFFFFFu;

    // The index of a finished walk of aStartKey that kept its entries, which are moved out of
    // it. Call before the walk's folder names are moved out.
    static std::shared_ptr<const TFileIndex> FromWalk(TFolderWalk& aWalk, std::string aStartKey);

    // aOld with its folder aFolder and everything below it replaced by aNew, an index of a walk of
    // that folder alone (its folders go after aOld's; blocks of entries are shared, not copied).
    static std::shared_ptr<const TFileIndex> Spliced(const TFileIndex& aOld, std::size_t aFolder,
                                                     const TFileIndex& aNew);

    // Built folder by folder, entry by entry, from a record of a tree made elsewhere (a saved
    // scan read back): each folder after the one that holds it.
    class TBuilder {
    public:
        explicit TBuilder(std::string aStartKey);
        // A folder below aParent (kNoParent for the start, which comes first); its number.
        std::uint32_t AddFolder(std::uint32_t aParent, std::string_view aName, TFolderState aState,
                                std::int64_t aOwnSize, std::int64_t aOwnAllocated, bool aReadError);
        void AddEntry(std::uint32_t aFolder, const TWalkEntry& aEntry);
        std::size_t FolderCount() const { return FIndex->FolderCount(); }
        std::shared_ptr<const TFileIndex> Finish();

    private:
        std::shared_ptr<TFileIndex> FIndex;
        TEntryBlocks FBlocks;
        TEntryWriter FWriter{FBlocks};
    };

    const std::string& StartKey() const { return FStartKey; }
    // Folders: [0] is the start; every folder comes after the one that holds it.
    std::size_t FolderCount() const { return FParents.size(); }
    std::uint32_t Parent(std::size_t aFolder) const { return FParents[aFolder]; }
    std::string_view FolderName(std::size_t aFolder) const
    {
        const std::uint32_t begin = aFolder == 0 ? 0 : FNameEnds[aFolder - 1];
        return {FNames.data() + begin, FNameEnds[aFolder] - begin};
    }
    TFolderState State(std::size_t aFolder) const { return FFacts[aFolder].State; }
    // Listed, but some of its entries could not be read (the listing broke off, or an entry could
    // not be examined).
    bool ReadError(std::size_t aFolder) const { return FFacts[aFolder].ReadError; }
    // Whether the scan's rules left out some entry directly in it (kept as ekExcluded).
    bool LeavesOut(std::size_t aFolder) const { return FFacts[aFolder].LeftOut; }
    // The device number of the start's file system, and of the mount a folder of state
    // fsOtherMount belongs to (0 when not known).
    std::uint64_t StartDevice() const { return FStartDevice; }
    std::uint64_t OtherMountDevice(std::size_t aFolder) const;
    std::int64_t OwnSize(std::size_t aFolder) const { return FFacts[aFolder].Size; }
    std::int64_t OwnAllocated(std::size_t aFolder) const { return FFacts[aFolder].Allocated; }
    // The folders directly in aFolder, in the order of its listing.
    std::span<const std::uint32_t> SubFolders(std::size_t aFolder) const
    {
        return {FChildren.data() + FFirstChild[aFolder], FFirstChild[aFolder + 1] - FFirstChild[aFolder]};
    }
    // The folder whose key is aKey (the start or a folder below it), if the walk met it.
    std::optional<std::size_t> FindFolder(std::string_view aKey) const;
    // The folder's key: the start's key, then the names down to it.
    std::string FolderKey(std::size_t aFolder) const;
    // The path of aFolder below the start ("" for the start, "a/b" below it).
    std::string PathBelowStart(std::size_t aFolder) const;

    // Every entry that is not a folder, by folder.
    const TWalkEntries& Entries() const { return FEntries; }
    std::size_t EntryCount() const { return FEntries.Count(); }
    // Memory the index holds.
    std::size_t Bytes() const;

private:
    using TFacts = TWalkFolderFacts;
    std::string FStartKey;
    std::uint64_t FStartDevice = 0;
    std::vector<std::pair<std::size_t, std::uint64_t>> FOtherMounts; // by folder
    std::vector<std::uint32_t> FParents;
    std::vector<std::uint32_t> FNameEnds;
    std::string FNames;
    std::vector<TFacts> FFacts;
    std::vector<std::uint32_t> FFirstChild; // folder f's sub-folders: FChildren[FFirstChild[f] .. FFirstChild[f + 1])
    std::vector<std::uint32_t> FChildren;
    TWalkEntries FEntries;

    void LinkChildren();
    void AddFolder(std::uint32_t aParent, std::string_view aName, const TFacts& aFacts);
};
