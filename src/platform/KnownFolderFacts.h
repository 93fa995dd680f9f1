// SPDX-License-Identifier: GPL-3.0-or-later
// The user's known folders as the system defines them (Linux: the XDG user directories), the
// facts the engine's selection needs (folders/KnownFolders.h), and moving one. Backends: linux/, windows/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Definition categories.
inline constexpr std::uint32_t kfcVirtual = 1;
inline constexpr std::uint32_t kfcFixed = 2;
inline constexpr std::uint32_t kfcCommon = 3; // all users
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
    std::string Name; // non-localised name, e.g. "Documents"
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

// What the platform found out about one known folder.
struct TKnownFolderCandidate {
    TKnownFolderInfo Folder; // Definition and GUID
    bool Opens = true;
    std::uint32_t RedirectionCapabilities = 0;
    bool PathRead = false; // Folder.CurrentPath holds the path
};

// Every known folder the system defines, with Definition and GUID (DisplayName, CurrentPath empty).
std::vector<TKnownFolderInfo> GetAllKnownFolders();

// Whether the process runs with administrator rights (Linux: effective user id 0).
bool IsUserAdmin();

// What the platform read about each known folder, for the engine's selection. A failure to read
// the system's list (not a missing list, which gives nothing) gives nothing and its reason in aError.
std::vector<TKnownFolderCandidate> ReadKnownFolderCandidates(std::string& aError);

// An existing directory whose name marks it hidden.
bool IsHiddenDirectory(const std::string& aPath);
// The name the desktop shows for aFolder's current path (Linux: the last path component).
std::string ShellDisplayName(const TKnownFolderInfo& aFolder);

// What came of a move. The platform hands up codes and paths only; the engine turns them into the
// user's text (folders/RelocateMessage.h) on the user-interface thread and writes the log.
enum class TRelocateOutcome : std::uint8_t {
    roMoved,            // the folder is in its new place (or was there already)
    roMovedSourcesLeft, // moved, but the items of LeftInOldPlace could not be removed from the old place
    roTargetInside,     // refused: the new place lies inside the folder whose contents move
    roMountInside,      // refused: Path is the mount point of another drive inside the folder
    roClash,            // refused: Path, an item in the new place, stands where a moved item would go
    roSystemError,      // failed before anything moved (Error or SystemText, at Path); nothing changed
    roUndone,           // failed half-way (Error at Path); everything is back in its old place
    roUndoFailed,       // failed half-way (Error at Path), and not everything could be put back
};

// An item of a move that is not where the rest of it is, and the system's reason (errno).
struct TRelocateItem {
    std::string Path;
    int Error = 0;
};

struct TRelocateResult {
    TRelocateOutcome Outcome = TRelocateOutcome::roSystemError;
    int Error = 0;          // errno-style number of the failure; 0 when SystemText says it
    std::string Path;       // what the outcome concerns (see the outcomes)
    std::string SystemText; // the system's own text of a failure that has no errno (Windows)
    std::string OldPlace;   // the folder's place before the move, where known
    std::string NewPlace;   // the place asked for
    // roUndoFailed: moved items that could not be put back (only in the new place) ...
    std::vector<TRelocateItem> OnlyInNewPlace;
    // ... and copies that could not be removed from the new place (the originals are complete in the
    // old place). Everything else is in the old place.
    std::vector<TRelocateItem> CopiesInNewPlace;
    // roMovedSourcesLeft: items whose complete copy is in the new place but which could not be removed
    // from the old place.
    std::vector<TRelocateItem> LeftInOldPlace;

    bool Succeeded() const
    {
        return Outcome == TRelocateOutcome::roMoved || Outcome == TRelocateOutcome::roMovedSourcesLeft;
    }
};

// Told how far a move of a folder's contents has come: the bytes of its files that are in their
// new place, of all its files' bytes. Called on the moving thread and often (between pieces of a
// file), so it must be quick; it is never called for a move without the contents.
using TMoveProgress = std::function<void(std::uint64_t aBytesDone, std::uint64_t aBytesTotal)>;

// Moves the folder aGuid to aNewPath with the relocation flags aFlags (see RelocationFlags in
// folders/KnownFolders.h). A refusal or failure leaves every file in at least one place; on Linux a
// failure half-way is undone, and a folder with another drive mounted inside it is not moved.
// aProgress follows the contents on Linux; on Windows the system shows the progress in a window of
// its own and aProgress is not called.
TRelocateResult MoveKnownFolder(const std::string& aGuid, std::uint32_t aFlags, const std::string& aNewPath,
                                const TMoveProgress& aProgress = {});
