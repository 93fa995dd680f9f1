// SPDX-License-Identifier: GPL-3.0-or-later
// The user's known folders (Documents, Downloads, Pictures and the like): which ones can be moved,
// under which name, and moving one. On Linux these are the XDG user directories.
#pragma once

#include "platform/KnownFolderFacts.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The folders the user may move, with display name and current path. Unordered.
std::vector<TKnownFolderInfo> GetRedirectableFolders();

// The text an indirect name reference names (Linux: the translated display name), or "".
std::string LoadIndirectString(const std::string& aText);

// 0x20, or 0x620 with the contents moved.
std::uint32_t RelocationFlags(bool aMoveContents);

// Moves the folder aGuid to aNewPath: with the contents (aMoveContents) or leaving them where
// they are. A refusal or failure leaves every file in at least one place. The request, the outcome
// and every failure with its path and reason go to the log. Translates nothing, so it may run on
// any thread; RelocateMessage (folders/RelocateMessage.h) gives the user's text of the outcome.
// aProgress is told, on the moving thread, how many bytes of the contents are in the new place
// (see TMoveProgress).
TRelocateResult RelocateKnownFolder(const std::string& aGuid, bool aMoveContents, const std::string& aNewPath,
                                    const TMoveProgress& aProgress = {});
TRelocateResult RelocateKnownFolderWithFlags(const std::string& aGuid, std::uint32_t aFlags,
                                             const std::string& aNewPath, const TMoveProgress& aProgress = {});

// The platform's move of a known folder (MoveKnownFolder), or a stand-in.
using TKnownFolderMove = std::function<TRelocateResult(const std::string& aGuid, std::uint32_t aFlags,
                                                       const std::string& aNewPath, const TMoveProgress& aProgress)>;
// RelocateKnownFolderWithFlags with the move done by aMove (tests hand in the platform's move with
// their hooks).
TRelocateResult RelocateAndLog(const TKnownFolderMove& aMove, const std::string& aGuid, std::uint32_t aFlags,
                               const std::string& aNewPath, const TMoveProgress& aProgress = {});

// Display order of the default folders screen: by DisplayName, then CurrentPath, both compared by
// character code (capitals before small letters).
void SortKnownFolders(std::vector<TKnownFolderInfo>& aFolders);

// The name a row shows: DisplayName, or the last component of CurrentPath when that is empty.
std::string KnownFolderCaption(const TKnownFolderInfo& aFolder);

// aTemplate with its first "%s" replaced by aName (taken literally), followed by one blank.
std::string FormatContentsLabel(const std::string& aTemplate, const std::string& aName);

// ---- The selection, fed by the platform (also used by tests) ----

class IKnownFolderProbe {
public:
    virtual ~IKnownFolderProbe() = default;
    virtual bool IsHiddenDirectory(const std::string& aPath) const = 0; // existing and hidden
    virtual std::string IndirectString(const std::string& aText) const = 0;
    virtual std::string ShellDisplayName(const TKnownFolderInfo& aFolder) const = 0;
};

// Category 4, or 3 for an administrator; not a stream; capabilities exactly 1; path read; not a
// hidden directory; a display name found. Folders sharing one path give one entry: the one with
// more of LocalizedName, Icon, Name and ParsingName set, the first on a tie.
std::vector<TKnownFolderInfo> SelectRedirectableFolders(const std::vector<TKnownFolderCandidate>& aCandidates,
                                                        bool aIsAdmin, const IKnownFolderProbe& aProbe);
