// SPDX-License-Identifier: GPL-3.0-or-later
// The folders of an export being read that stay: the open ones and those holding something
// counted, each after the one it lies in. A folder costs 16 bytes and its name's, which lie in one
// string (a record with a string of its own took 56).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class TKeptFolders {
public:
    // Adds a folder named aName in folder aParent; its index.
    std::uint32_t Add(std::uint32_t aParent, std::string_view aName)
    {
        // Names are measured in 32 bits: 4 GiB of them is more than any reading can hold.
        if (aName.size() > std::numeric_limits<std::uint32_t>::max() - FNames.size())
            throw std::length_error("folder names");
        FNames += aName;
        FFolders.push_back({aParent, static_cast<std::uint32_t>(FNames.size()), 0});
        FOwnFiles.push_back(false);
        return static_cast<std::uint32_t>(FFolders.size() - 1);
    }
    std::size_t Size() const { return FFolders.size(); }
    std::uint32_t Parent(std::size_t aAt) const { return FFolders[aAt].Parent; }
    std::string_view Name(std::size_t aAt) const
    {
        const std::uint32_t begin = aAt == 0 ? 0 : FFolders[aAt - 1].NameEnd;
        return {FNames.data() + begin, FFolders[aAt].NameEnd - begin};
    }
    std::int64_t Total(std::size_t aAt) const { return FFolders[aAt].Total; }
    std::int64_t& Total(std::size_t aAt) { return FFolders[aAt].Total; }
    bool OwnFiles(std::size_t aAt) const { return FOwnFiles[aAt]; }
    void SetOwnFiles(std::size_t aAt) { FOwnFiles[aAt] = true; }
    // Drops folder aAt and every folder after it.
    void DropFrom(std::size_t aAt)
    {
        FNames.resize(aAt == 0 ? 0 : FFolders[aAt - 1].NameEnd);
        FFolders.resize(aAt);
        FOwnFiles.resize(aAt);
    }
    // Memory held.
    std::size_t Bytes() const
    {
        return FFolders.capacity() * sizeof(TFolder) + FOwnFiles.capacity() / 8 + FNames.capacity();
    }
    std::size_t NameBytes() const { return FNames.size(); }

private:
    struct TFolder {
        std::uint32_t Parent = 0;
        std::uint32_t NameEnd = 0; // in FNames; the name begins where the previous folder's ends
        std::int64_t Total = 0;
    };
    std::vector<TFolder> FFolders;
    std::vector<bool> FOwnFiles; // a counted file lies directly in it
    std::string FNames;
};
