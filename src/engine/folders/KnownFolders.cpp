// SPDX-License-Identifier: GPL-3.0-or-later
// The engine half of the known folders: which folders are offered, under which name, and moving
// one with its log entries.
#include "engine/folders/KnownFolders.h"

#include "engine/core/AppLog.h"
#include "engine/core/TranslationSupport.h"
#include "platform/FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <map>
#include <string_view>
#include <tuple>

namespace {

// Counts how many of the four definition strings are set (0 to 4); SelectRedirectableFolders
// keeps, among folders sharing a path, the one with the higher count.
int DefinitionStrings(const TKnownFolderInfo& aFolder)
{
    const TKnownFolderDef& d = aFolder.Definition;
    return int(!d.LocalizedName.empty()) + int(!d.Icon.empty()) + int(!d.Name.empty()) + int(!d.ParsingName.empty());
}

// The running system's answers, with names translated here.
class TSystemProbe : public IKnownFolderProbe {
public:
    // The :: prefix calls the free functions, which the members of the same name would otherwise
    // hide.
    bool IsHiddenDirectory(const std::string& aPath) const override { return ::IsHiddenDirectory(aPath); }
    std::string IndirectString(const std::string& aText) const override { return LoadIndirectString(aText); }
    std::string ShellDisplayName(const TKnownFolderInfo& aFolder) const override { return ::ShellDisplayName(aFolder); }
};

std::string Quoted(const std::string& aPath) { return "\"" + aPath + "\""; }

// The system's text for a failure, with the path it concerns.
std::string Reason(int aError, const std::string& aSystemText, const std::string& aPath)
{
    // Uses the system's own text when there is one; otherwise the text of TFileError for the code,
    // with EIO taken when the code is 0. With no text, code 0 and path /x, this gives EIO's text
    // followed by ": "/x"".
    std::string text = !aSystemText.empty() ? aSystemText : TFileError{aError != 0 ? aError : EIO, {}}.Text();
    if (!aPath.empty())
        text += ": " + Quoted(aPath);
    return text;
}

void LogItems(const char* aWhat, const std::vector<TRelocateItem>& aItems, TLogLevel aLevel)
{
    // One entry per item, each with its own path and error code but no system text.
    for (const TRelocateItem& item : aItems)
        LogEntry(std::string(aWhat) + ": " + Reason(item.Error, {}, item.Path), aLevel);
}

// The outcome in one entry, each item left behind in one more.
void LogOutcome(const std::string& aGuid, const TRelocateResult& aResult)
{
    std::string head = "Folder move of " + aGuid;
    // The "from" part is left out when the result does not name the old place.
    if (!aResult.OldPlace.empty())
        head += " from " + Quoted(aResult.OldPlace);
    head += " to " + Quoted(aResult.NewPlace);
    // Built once here, though only the failure outcomes use it.
    const std::string reason = Reason(aResult.Error, aResult.SystemText, aResult.Path);
    switch (aResult.Outcome) {
    case TRelocateOutcome::roMoved: LogEntry(head + ": done", TLogLevel::All); break;
    case TRelocateOutcome::roMovedSourcesLeft:
        // The items are logged before the summary entry, so the log lists each one, then how many
        // there were.
        LogItems("Not removed from the old place (its copy in the new place is complete)", aResult.LeftInOldPlace,
                 TLogLevel::Warnings);
        LogEntry(head + ": done; " + std::to_string(aResult.LeftInOldPlace.size()) +
                     " items could not be removed from the old place",
                 TLogLevel::Warnings);
        break;
    case TRelocateOutcome::roTargetInside:
        LogEntry(head + ": refused, the new place lies inside the folder", TLogLevel::Errors);
        break;
    case TRelocateOutcome::roMountInside:
        LogEntry(head + ": refused, " + Quoted(aResult.Path) + " is the mount point of another drive",
                 TLogLevel::Errors);
        break;
    case TRelocateOutcome::roClash:
        LogEntry(head + ": refused, " + Quoted(aResult.Path) + " already exists in the new place", TLogLevel::Errors);
        break;
    case TRelocateOutcome::roSystemError:
        LogEntry(head + ": failed, nothing was changed: " + reason, TLogLevel::Errors);
        break;
    case TRelocateOutcome::roUndone:
        LogEntry(head + ": failed, everything was put back in its old place: " + reason, TLogLevel::Errors);
        break;
    case TRelocateOutcome::roUndoFailed:
        // Both lists are logged, the items only in the new place first, then the copies, then the
        // summary.
        LogItems("Could not be put back, only in the new place", aResult.OnlyInNewPlace, TLogLevel::Errors);
        LogItems("Could not be removed from the new place (the original in the old place is complete)",
                 aResult.CopiesInNewPlace, TLogLevel::Errors);
        LogEntry(head + ": failed, and not everything could be put back (nothing was deleted): " + reason,
                 TLogLevel::Errors);
        break;
    }
}

} // namespace

std::vector<TKnownFolderInfo> GetRedirectableFolders()
{
    std::string error;
    const std::vector<TKnownFolderCandidate> candidates = ReadKnownFolderCandidates(error);
    // A failed read is logged, but the selection still runs on whatever candidates were read.
    if (!error.empty())
        LogFailure("Unable to read the user folders: " + error);
    return SelectRedirectableFolders(candidates, IsUserAdmin(), TSystemProbe());
}

// An empty text returns "" without calling Translate.
std::string LoadIndirectString(const std::string& aText) { return aText.empty() ? std::string() : Translate(aText); }

TRelocateResult RelocateAndLog(const TKnownFolderMove& aMove, const std::string& aGuid, std::uint32_t aFlags,
                               const std::string& aNewPath, const TMoveProgress& aProgress)
{
    // Without krfCopyContents the contents stay; with it, krfDeleteSourceContents decides between
    // moving them and copying them.
    const char* contents = (aFlags & krfCopyContents) == 0 ? "without its contents"
        : (aFlags & krfDeleteSourceContents) != 0          ? "with its contents"
                                                           : "with a copy of its contents";
    LogEntry("Folder move requested: " + aGuid + " to " + Quoted(aNewPath) + ", " + contents, TLogLevel::All);
    TRelocateResult result;
    try {
        result = aMove(aGuid, aFlags, aNewPath, aProgress);
    } catch (const std::exception& e) {
        result = TRelocateResult{};
        result.SystemText = e.what();
    }
    // The requested path is filled in when the move did not set NewPlace, so the log entry always
    // names the target.
    if (result.NewPlace.empty())
        result.NewPlace = aNewPath;
    LogOutcome(aGuid, result);
    return result;
}

TRelocateResult RelocateKnownFolderWithFlags(const std::string& aGuid, std::uint32_t aFlags,
                                             const std::string& aNewPath, const TMoveProgress& aProgress)
{
    return RelocateAndLog(MoveKnownFolder, aGuid, aFlags, aNewPath, aProgress);
}

std::uint32_t RelocationFlags(bool aMoveContents)
{
    return aMoveContents ? (krfWithUi | krfCopyContents | krfDeleteSourceContents) : krfWithUi;
}

TRelocateResult RelocateKnownFolder(const std::string& aGuid, bool aMoveContents, const std::string& aNewPath,
                                    const TMoveProgress& aProgress)
{
    return RelocateKnownFolderWithFlags(aGuid, RelocationFlags(aMoveContents), aNewPath, aProgress);
}

void SortKnownFolders(std::vector<TKnownFolderInfo>& aFolders)
{
    // Byte order of UTF-8 is code-point order.
    std::stable_sort(
        aFolders.begin(), aFolders.end(), [](const TKnownFolderInfo& aLeft, const TKnownFolderInfo& aRight) {
            // std::tie compares DisplayName first and CurrentPath only on a tie; the stable sort
            // keeps input order for rows equal in both.
            return std::tie(aLeft.DisplayName, aLeft.CurrentPath) < std::tie(aRight.DisplayName, aRight.CurrentPath);
        });
}

std::string KnownFolderCaption(const TKnownFolderInfo& aFolder)
{
    if (!aFolder.DisplayName.empty())
        return aFolder.DisplayName;
#ifdef _WIN32
    constexpr const char* kSeparators = "\\/";
#else
    constexpr const char* kSeparators = "/"; // a backslash is an ordinary character of a name
#endif
    std::string path = aFolder.CurrentPath;
    // Trailing separators are dropped, but a path of one character is kept: "/home/ann/Docs/"
    // becomes "/home/ann/Docs", while "/" stays "/".
    while (path.size() > 1 && std::string_view(kSeparators).find(path.back()) != std::string_view::npos)
        path.pop_back();
    const std::size_t slash = path.find_last_of(kSeparators);
    // A path with no separator, or of one character, is returned whole; otherwise the part after
    // the last separator: "/home/ann/Docs" gives "Docs".
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

std::string FormatContentsLabel(const std::string& aTemplate, const std::string& aName)
{
    std::string text = aTemplate;
    // Only the first "%s" is replaced, and the inserted name is not searched again, so a "%s"
    // inside aName stays as it is.
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, aName);
    // The blank is appended even when the template has no "%s".
    return text + " ";
}

std::vector<TKnownFolderInfo> SelectRedirectableFolders(const std::vector<TKnownFolderCandidate>& aCandidates,
                                                        bool aIsAdmin, const IKnownFolderProbe& aProbe)
{
    std::map<std::string, TKnownFolderInfo> byPath;
    std::vector<std::string> order; // first insertion, so that the result does not depend on paths
    for (const TKnownFolderCandidate& c : aCandidates) {
        const TKnownFolderDef& def = c.Folder.Definition;
        // Per-user folders always pass; common folders pass only for an administrator.
        if (!(def.Category == kfcPerUser || (def.Category == kfcCommon && aIsAdmin)))
            continue;
        if ((def.Flags & kffStream) != 0)
            continue;
        // The folder must open, report exactly krcRedirectable and have had its path read.
        if (!c.Opens || c.RedirectionCapabilities != krcRedirectable || !c.PathRead)
            continue;
        TKnownFolderInfo candidate = c.Folder;
        // Cleared so that the name comes only from the steps below, never from what the candidate
        // carried.
        candidate.DisplayName.clear();
        if (aProbe.IsHiddenDirectory(candidate.CurrentPath))
            continue;
        // Names are tried in turn: the localized name through the probe, then the shell's display
        // name, then the definition's Name; a folder with none of them is left out.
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
