// SPDX-License-Identifier: GPL-3.0-or-later
// The portable part of the known-folder layer: which folders are offered, under which name.
#include "folders/KnownFolders.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

namespace {

// Counts how many of LocalizedName, Icon, Name and ParsingName are non-empty, giving 0 to 4;
// SelectRedirectableFolders uses it to choose between folders that share one path.
int DefinitionStrings(const TKnownFolderInfo& aFolder)
{
    const TKnownFolderDef& d = aFolder.Definition;
    return int(!d.LocalizedName.empty()) + int(!d.Icon.empty()) + int(!d.Name.empty()) + int(!d.ParsingName.empty());
}

} // namespace

std::uint32_t RelocationFlags(bool aMoveContents)
{
    // Example: with the contents moved this gives 0x20 | 0x200 | 0x400 = 0x620; without them it
    // gives 0x20 alone.
    return aMoveContents ? (krfWithUi | krfCopyContents | krfDeleteSourceContents) : krfWithUi;
}

TRelocateResult RelocateKnownFolder(const std::string& aGuid, bool aMoveContents, const std::string& aNewPath)
{
    return RelocateKnownFolderWithFlags(aGuid, RelocationFlags(aMoveContents), aNewPath);
}

void SortKnownFolders(std::vector<TKnownFolderInfo>& aFolders)
{
    // Byte order of UTF-8 is code-point order.
    std::stable_sort(aFolders.begin(), aFolders.end(), [](const TKnownFolderInfo& aLeft, const TKnownFolderInfo& aRight) {
        // stable_sort keeps folders with equal name and path in their input order; CurrentPath
        // only decides between equal DisplayNames.
        return std::tie(aLeft.DisplayName, aLeft.CurrentPath) < std::tie(aRight.DisplayName, aRight.CurrentPath);
    });
}

std::string KnownFolderCaption(const TKnownFolderInfo& aFolder)
{
    // A non-empty DisplayName is used unchanged; the path is only consulted when it is empty.
    if (!aFolder.DisplayName.empty())
        return aFolder.DisplayName;
#ifdef _WIN32
    constexpr const char* kSeparators = "\\/";
#else
    constexpr const char* kSeparators = "/"; // a backslash is an ordinary character of a name
#endif
    std::string path = aFolder.CurrentPath;
    // Trailing separators are stripped, but a lone root is kept: "/home/u/Music/" becomes
    // "/home/u/Music", and "/" (or "//") ends as "/".
    while (path.size() > 1 && std::string_view(kSeparators).find(path.back()) != std::string_view::npos)
        path.pop_back();
    const std::size_t slash = path.find_last_of(kSeparators);
    // Example: "/home/u/Music" gives "Music"; a path with no separator or the bare root "/" comes
    // back whole, and an empty path stays empty.
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::string FormatContentsLabel(const std::string& aTemplate, const std::string& aName)
{
    std::string text = aTemplate;
    // Only the first "%s" is replaced; aName is inserted after the search, so a "%s" inside it
    // stays literal. Example: "Move %s" with "Music" gives "Move Music ".
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, aName);
    return text + " ";
}

std::vector<TKnownFolderInfo> SelectRedirectableFolders(const std::vector<TKnownFolderCandidate>& aCandidates,
                                                        bool aIsAdmin, const IKnownFolderProbe& aProbe)
{
    // Keyed by CurrentPath so that folders sharing a path collapse into one entry.
    std::map<std::string, TKnownFolderInfo> byPath;
    std::vector<std::string> order; // first insertion, so that the result does not depend on paths
    for (const TKnownFolderCandidate& c : aCandidates) {
        const TKnownFolderDef& def = c.Folder.Definition;
        // Per-user folders always pass; all-users folders pass only for an administrator.
        if (!(def.Category == kfcPerUser || (def.Category == kfcCommon && aIsAdmin)))
            continue;
        if ((def.Flags & kffStream) != 0)
            continue;
        if (!c.Opens || c.RedirectionCapabilities != krcRedirectable || !c.PathRead)
            continue;
        // The name is cleared so that it comes only from the fallbacks below, in order: the
        // indirect string, the shell's display name, then the definition's Name.
        TKnownFolderInfo candidate = c.Folder;
        candidate.DisplayName.clear();
        // The hidden check comes before any name lookup, so the probe is never asked to name a
        // hidden folder.
        if (aProbe.IsHiddenDirectory(candidate.CurrentPath))
            continue;
        if (!def.LocalizedName.empty())
            candidate.DisplayName = aProbe.IndirectString(def.LocalizedName);
        if (candidate.DisplayName.empty())
            candidate.DisplayName = aProbe.ShellDisplayName(candidate);
        if (candidate.DisplayName.empty())
            candidate.DisplayName = def.Name;
        if (candidate.DisplayName.empty())
            continue;
        auto it = byPath.find(candidate.CurrentPath);
        if (it == byPath.end()) {
            order.push_back(candidate.CurrentPath);
            byPath.emplace(candidate.CurrentPath, std::move(candidate));
        } else if (DefinitionStrings(candidate) > DefinitionStrings(it->second)) {
            it->second = std::move(candidate);
        }
    }
    std::vector<TKnownFolderInfo> result;
    result.reserve(order.size());
    for (const std::string& path : order)
        result.push_back(std::move(byPath[path]));
    return result;
}
