// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/FileIndex.h"

#include "platform/Platform.h"

#include <algorithm>

std::shared_ptr<const TFileIndex> TFileIndex::FromWalk(TFolderWalk& aWalk, std::string aStartKey)
{
    auto index = std::make_shared<TFileIndex>();
    index->FStartKey = std::move(aStartKey);
    const std::size_t count = aWalk.FFolders.size();
    index->FParents.reserve(count);
    index->FNameEnds.reserve(count);
    index->FFacts.reserve(count);
    std::size_t nameBytes = 0;
    for (const TWalkFolder& folder : aWalk.FFolders)
        nameBytes += folder.FName.size();
    index->FNames.reserve(nameBytes);
    for (const TWalkFolder& folder : aWalk.FFolders) {
        index->FParents.push_back(
            folder.FParent == TWalkFolder::kNoParent ? kNoParent : static_cast<std::uint32_t>(folder.FParent));
        index->FNames += folder.FName;
        index->FNameEnds.push_back(static_cast<std::uint32_t>(index->FNames.size()));
        index->FFacts.push_back({folder.FOwnSize, folder.FOwnAllocated, folder.FState});
    }
    for (const TWalkUnreadable& unreadable : aWalk.FUnreadableFolders)
        if (unreadable.FFolder < count && index->FFacts[unreadable.FFolder].State == TFolderState::fsListed)
            index->FFacts[unreadable.FFolder].ReadError = true;
    index->FStartDevice = aWalk.FStartDevice;
    index->FOtherMounts = aWalk.FOtherMounts;
    std::sort(index->FOtherMounts.begin(), index->FOtherMounts.end());
    index->FEntries = std::move(aWalk.FEntries);
    return index;
}

std::uint64_t TFileIndex::OtherMountDevice(std::size_t aFolder) const
{
    const auto found = std::lower_bound(FOtherMounts.begin(), FOtherMounts.end(), std::pair(aFolder, std::uint64_t{0}));
    return found != FOtherMounts.end() && found->first == aFolder ? found->second : 0;
}

std::string TFileIndex::PathBelowStart(std::size_t aFolder) const
{
    std::vector<std::string_view> names;
    for (std::size_t folder = aFolder; folder != 0 && folder < FParents.size(); folder = FParents[folder])
        names.push_back(FolderName(folder));
    std::string path;
    for (std::size_t i = names.size(); i-- > 0;) {
        path += names[i];
        if (i > 0)
            path += kPathDelim;
    }
    return path;
}

std::string TFileIndex::FolderKey(std::size_t aFolder) const
{
    std::string key = FStartKey;
    const std::string below = PathBelowStart(aFolder);
    if (!below.empty()) {
        if (key.empty() || key.back() != kPathDelim)
            key += kPathDelim;
        key += below;
    }
    return key;
}

std::size_t TFileIndex::Bytes() const
{
    return sizeof(*this) + FParents.capacity() * sizeof(std::uint32_t) + FNameEnds.capacity() * sizeof(std::uint32_t) +
        FNames.capacity() + FFacts.capacity() * sizeof(TFacts) + FOtherMounts.capacity() * sizeof(FOtherMounts[0]) +
        FEntries.Bytes();
}
