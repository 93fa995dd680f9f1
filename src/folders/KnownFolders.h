// SPDX-License-Identifier: GPL-3.0-or-later
// The user's known folders (Documents, Downloads, Pictures and the like): which ones can be moved,
// under which name, and moving one. On Linux these are the XDG user directories.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Definition categories.
inline constexpr std::uint32_t kfcVirtual = 1;
inline constexpr std::uint32_t kfcFixed = 2;
inline constexpr std::uint32_t kfcCommon = 3;  // all users
inline constexpr std::uint32_t kfcPerUser = 4;

// Definition flag: the folder is a file stream, not a directory.
inline constexpr std::uint32_t kffStream = 0x10;
// Redirection capability: redirectable, with no restriction.
inline constexpr std::uint32_t krcRedirectable = 1;

// Relocation flags: the system's own interface, copy the contents, delete them at the source.
inline constexpr std::uint32_t krfWithUi = 0x20;
inline constexpr std::uint32_t krfCopyContents = 0x200;
inline constexpr std::uint32_t krfDeleteSourceContents = 0x400;

struct TKnownFolderDef {
    std::uint32_t Category = 0;
    std::string Name;          // non-localised name, e.g. "Documents"
    std::string Description;
    std::string RelativePath;  // relative to the home folder by default
    std::string ParsingName;   // Linux: the key in user-dirs.dirs, e.g. "XDG_DOCUMENTS_DIR"
    std::string LocalizedName; // Linux: the English display name (a translation key)
    std::string Icon;          // Linux: icon-theme name, e.g. "folder-documents"
    std::uint32_t Attributes = 0;
    std::uint32_t Flags = 0;
    std::string TypeID;
};

struct TKnownFolderInfo {
    TKnownFolderDef Definition;
    std::string DisplayName;
    std::string CurrentPath;
    std::string GUID; // the folder's identifier; Linux: the XDG name, e.g. "DOCUMENTS"
};

// Every known folder the system defines, with Definition and GUID (DisplayName, CurrentPath empty).
std::vector<TKnownFolderInfo> GetAllKnownFolders();

// The folders the user may move, with display name and current path. Unordered.
std::vector<TKnownFolderInfo> GetRedirectableFolders();

// Whether the process runs with administrator rights (Linux: effective user id 0).
bool IsUserAdmin();

// The text an indirect name reference names (Linux: the translated display name), or "".
std::string LoadIndirectString(const std::string& aText);

// 0x20, or 0x620 with the contents moved.
std::uint32_t RelocationFlags(bool aMoveContents);

struct TRelocateResult {
    bool Success = false;
    std::string ErrorText; // the system's text for the failure (may be empty)
};

// Moves the folder aGuid to aNewPath: with the contents (aMoveContents) or leaving them where
// they are. A refusal or failure leaves every file in at least one place.
TRelocateResult RelocateKnownFolder(const std::string& aGuid, bool aMoveContents, const std::string& aNewPath);
TRelocateResult RelocateKnownFolderWithFlags(const std::string& aGuid, std::uint32_t aFlags, const std::string& aNewPath);

// Display order of the default folders screen: by DisplayName, then CurrentPath, both compared by
// character code (capitals before small letters).
void SortKnownFolders(std::vector<TKnownFolderInfo>& aFolders);

// The name a row shows: DisplayName, or the last component of CurrentPath when that is empty.
std::string KnownFolderCaption(const TKnownFolderInfo& aFolder);

// aTemplate with its first "%s" replaced by aName (taken literally), followed by one blank.
std::string FormatContentsLabel(const std::string& aTemplate, const std::string& aName);

// ---- The portable selection, fed by the platform (also used by tests) ----

// What the platform found out about one known folder.
struct TKnownFolderCandidate {
    TKnownFolderInfo Folder;             // Definition and GUID
    bool Opens = true;
    std::uint32_t RedirectionCapabilities = 0;
    bool PathRead = false;               // Folder.CurrentPath holds the path
};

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
