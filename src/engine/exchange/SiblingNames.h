// SPDX-License-Identifier: GPL-3.0-or-later
// The names of the sub-folders of the folders open while an export is read, so that a folder
// named twice in one folder is found. The folders open form a stack, and so do their names: all
// of them lie in one string, and a folder with many sub-folders looks a name up through a hash
// table of its own. A name costs its bytes and some 12 more (a tree of strings took 80 and more).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TSiblingNames {
public:
    TSiblingNames();

    // A folder opens: from now on names go to it, until it closes.
    void Open();
    // Adds aName to the folder opened last; false when it holds that name already.
    bool Insert(std::string_view aName);
    // The folder opened last closes, and its names go.
    void Close();
    // Memory held.
    std::size_t Bytes() const;

private:
    struct TLevel {
        std::uint32_t First = 0;          // its first name in FEnds
        std::vector<std::uint32_t> Slots; // indices into FEnds, kEmpty where free; empty while it has few names
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    std::string_view Name(std::uint32_t aAt) const
    {
        const std::uint32_t begin = aAt == 0 ? 0 : FEnds[aAt - 1];
        return {FNames.data() + begin, FEnds[aAt] - begin};
    }
    std::uint64_t Hash(std::string_view aName) const;
    // Puts name aAt, of hash aHash, into aLevel's table (which has room for it).
    static void Place(TLevel& aLevel, std::uint32_t aAt, std::uint64_t aHash);
    void Grow(TLevel& aLevel);

    std::string FNames;
    std::vector<std::uint32_t> FEnds;
    std::vector<TLevel> FLevels;
    std::size_t FSlotBytes = 0; // of the levels' tables
    std::uint64_t FBase;        // of the hash: chosen at random, so that no file can be made to collide
};
