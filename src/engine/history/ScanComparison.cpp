// SPDX-License-Identifier: GPL-3.0-or-later
// A scan against a saved one: see ScanComparison.h.
#include "engine/history/ScanComparison.h"

#include "platform/PathUtil.h"

#include <algorithm>
#include <limits>

std::int64_t TFolderChange::Delta() const
{
    // A missing total counts as 0, so a new folder of 120 bytes gives 120 - 0 = 120 and a gone one
    // of 5 bytes gives 0 - 5 = -5.
    const std::int64_t now = Now.value_or(0);
    const std::int64_t then = Then.value_or(0);
    // Both are 0 or more, so only a negative result can be out of reach.
    if (then > 0 && now < std::numeric_limits<std::int64_t>::min() + then)
        return std::numeric_limits<std::int64_t>::min();
    return now - then;
}

// Null pointers are replaced by empty ones, so every method can dereference FNow and FThen without
// checking.
TScanComparison::TScanComparison(std::shared_ptr<const TFolderTree> aNow, std::shared_ptr<const TSavedScan> aThen)
    : FNow(std::move(aNow)),
      FThen(std::move(aThen))
{
    if (!FNow)
        FNow = std::make_shared<TFolderTree>();
    if (!FThen)
        FThen = std::make_shared<TSavedScan>();
}

std::shared_ptr<const TFolderTree> TScanComparison::FoldersOf(const std::shared_ptr<const TScanner>& aScanner)
{
    if (!aScanner)
        return nullptr;
    // The aliasing constructor points at the scanner's tree but shares ownership of the scanner,
    // so the tree lives as long as any copy.
    return {aScanner, &aScanner->Folders()};
}

TFolderChange TScanComparison::Change(std::string_view aKey) const
{
    return {FNow->FolderSize(aKey), FThen->Folders.FolderSize(aKey)};
}

std::vector<std::pair<std::string_view, std::int64_t>> TScanComparison::GoneSubFolders(std::string_view aKey) const
{
    std::vector<std::pair<std::string_view, std::int64_t>> gone;
    for (const auto& [name, total] : FThen->Folders.SubFolders(aKey))
        if (!FNow->FolderSize(ChildPath(aKey, name)))
            gone.emplace_back(name, total);
    std::sort(gone.begin(), gone.end(), [](const auto& a, const auto& b) {
        // Bigger totals come first and ties go by name: (b,10), (a,10), (c,20) sort as c, a, b.
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return gone;
}

std::vector<std::pair<std::string_view, TFolderChange>> TScanComparison::SubFolderChanges(std::string_view aKey) const
{
    std::vector<std::pair<std::string_view, TFolderChange>> changes;
    // Current sub-folders come first, each with its saved total, which is nothing for a new one.
    for (const auto& [name, total] : FNow->SubFolders(aKey))
        changes.emplace_back(name, TFolderChange{total, FThen->Folders.FolderSize(ChildPath(aKey, name))});
    // Gone ones are appended after them, with nothing as their current total.
    for (const auto& [name, total] : GoneSubFolders(aKey))
        changes.emplace_back(name, TFolderChange{std::nullopt, total});
    return changes;
}

void TScanComparison::VisitChanges(const TVisitor& aVisit) const
{
    FNow->VisitFolders([&](std::string_view aKey, std::int64_t aTotal) {
        // Changed reads a missing total as -1, so 0 now against nothing then still counts as a
        // change.
        const TFolderChange change{aTotal, FThen->Folders.FolderSize(aKey)};
        if (change.Changed())
            aVisit(aKey, change);
    });
    FThen->Folders.VisitFolders([&](std::string_view aKey, std::int64_t aTotal) {
        // Only folders missing now are reported here, because the first pass already covered those
        // in both scans.
        if (!FNow->FolderSize(aKey))
            aVisit(aKey, TFolderChange{std::nullopt, aTotal});
    });
}
