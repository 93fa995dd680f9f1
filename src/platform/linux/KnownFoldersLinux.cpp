// SPDX-License-Identifier: GPL-3.0-or-later
// Known folders on Linux: the XDG user directories of ~/.config/user-dirs.dirs. Relocation
// rewrites that file atomically and, when asked, moves the contents (see FolderMove).
#include "platform/linux/KnownFoldersLinux.h"

#include "platform/FileUtil.h"
#include "platform/PathUtil.h"
#include "platform/linux/PosixPath.h"
#include "platform/linux/UserDirs.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kUserDirsLimit = 1U << 20;

struct TXdgDir {
    const char* Guid; // the XDG name
    const char* Name; // English name, also the default folder name
    const char* Icon; // icon-theme name
};

constexpr TXdgDir kXdgDirs[] = {
    {"DESKTOP", "Desktop", "user-desktop"},         {"DOWNLOAD", "Downloads", "folder-download"},
    {"TEMPLATES", "Templates", "folder-templates"}, {"PUBLICSHARE", "Public", "folder-publicshare"},
    {"DOCUMENTS", "Documents", "folder-documents"}, {"MUSIC", "Music", "folder-music"},
    {"PICTURES", "Pictures", "folder-pictures"},    {"VIDEOS", "Videos", "folder-videos"},
};

TKnownFolderInfo MakeInfo(const TXdgDir& aDir)
{
    TKnownFolderInfo info;
    info.GUID = aDir.Guid;
    info.Definition.Category = kfcPerUser;
    info.Definition.Name = aDir.Name;
    info.Definition.RelativePath = aDir.Name;
    info.Definition.ParsingName = std::string("XDG_") + aDir.Guid + "_DIR";
    info.Definition.LocalizedName = aDir.Name;
    info.Definition.Icon = aDir.Icon;
    return info;
}

bool IsDirectory(const std::string& aPath)
{
    struct stat st {};
    return ::stat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder a user directory is in: the file's entry, else the desktop's default ($HOME/Music,
// ...) when that folder exists, else "".
std::string PathInEffect(const std::vector<TUserDirsEntry>& aEntries, const TXdgDir& aDir, const std::string& aHome)
{
    for (const TUserDirsEntry& e : aEntries)
        if (e.Name == aDir.Guid)
            return UserDirPath(aEntries, aDir.Guid);
    const std::string fallback = aHome + "/" + aDir.Name;
    return IsDirectory(fallback) ? fallback : std::string();
}

// The file text with every folder that is in effect by default written out, so that the file
// names what the program showed (other programs do not apply the defaults to a file that exists).
std::string WithDefaultsInEffect(std::string aText, const std::string& aHome)
{
    const std::vector<TUserDirsEntry> entries = ParseUserDirs(aText, aHome);
    for (const TXdgDir& d : kXdgDirs) {
        const bool named =
            std::any_of(entries.begin(), entries.end(), [&](const TUserDirsEntry& e) { return e.Name == d.Guid; });
        if (const std::string path = PathInEffect(entries, d, aHome); !named && !path.empty())
            aText = SetUserDirInText(aText, d.Guid, path, aHome);
    }
    return aText;
}

// The folders of aPath that do not exist yet, outermost first.
std::vector<std::string> MissingFolders(const std::string& aPath)
{
    std::vector<std::string> missing;
    for (std::string path = aPath; path.size() > 1;) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT)
            break;
        missing.insert(missing.begin(), path);
        const std::size_t slash = path.find_last_of('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
    return missing;
}

// Removes those of aFolders (outermost first) that are empty, innermost first.
void RemoveEmptyFolders(const std::vector<std::string>& aFolders)
{
    for (auto folder = aFolders.rbegin(); folder != aFolders.rend(); ++folder)
        ::rmdir(folder->c_str());
}

TRelocateOutcome RefusalOf(TMoveFailure aFailure)
{
    switch (aFailure) {
    case TMoveFailure::mfClash: return TRelocateOutcome::roClash;
    case TMoveFailure::mfMountInside: return TRelocateOutcome::roMountInside;
    default: return TRelocateOutcome::roSystemError;
    }
}

std::vector<TRelocateItem> Items(const std::vector<TMoveItem>& aItems)
{
    std::vector<TRelocateItem> items;
    items.reserve(aItems.size());
    for (const TMoveItem& item : aItems)
        items.push_back({item.Path, item.Error});
    return items;
}

} // namespace

std::vector<TKnownFolderInfo> GetAllKnownFolders()
{
    std::vector<TKnownFolderInfo> all;
    for (const TXdgDir& d : kXdgDirs)
        all.push_back(MakeInfo(d));
    return all;
}

bool IsUserAdmin() { return ::geteuid() == 0; }

bool IsHiddenDirectory(const std::string& aPath)
{
    struct stat st {};
    if (::stat(aPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const std::size_t slash = aPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? aPath : aPath.substr(slash + 1);
    return !name.empty() && name[0] == '.';
}

std::string ShellDisplayName(const TKnownFolderInfo& aFolder)
{
    const std::size_t slash = aFolder.CurrentPath.find_last_of('/');
    return slash == std::string::npos ? aFolder.CurrentPath : aFolder.CurrentPath.substr(slash + 1);
}

std::vector<TKnownFolderCandidate> ReadKnownFolderCandidates(std::string& aError)
{
    aError.clear();
    try {
        const std::string home = HomeFolder();
        const std::string file = UserDirsFilePath();
        if (home.empty() || file.empty())
            return {};
        // Without the file, or without a folder's entry, the desktop's defaults apply.
        std::string text;
        if (const TFileError e = ReadSmallFile(file, text, kUserDirsLimit); e && e.Code != ENOENT) {
            aError = e.Text();
            return {};
        }
        const std::vector<TUserDirsEntry> entries = ParseUserDirs(text, home);
        std::vector<TKnownFolderCandidate> candidates;
        for (const TXdgDir& d : kXdgDirs) {
            TKnownFolderCandidate c;
            c.Folder = MakeInfo(d);
            c.RedirectionCapabilities = krcRedirectable;
            c.Folder.CurrentPath = PathInEffect(entries, d, home);
            // A folder set to the home folder itself is switched off by the desktop's convention.
            c.PathRead = !c.Folder.CurrentPath.empty() && c.Folder.CurrentPath != home;
            candidates.push_back(std::move(c));
        }
        return candidates;
    } catch (const std::exception& e) {
        aError = e.what();
        return {};
    }
}

namespace {

// The part of a move's request that is not valid (an unknown folder, or a new place that is not
// an absolute path of one line), or null.
const std::string* InvalidRequestPart(const std::string& aGuid, const std::string& aNewPath)
{
    if (std::none_of(std::begin(kXdgDirs), std::end(kXdgDirs), [&aGuid](const TXdgDir& d) { return aGuid == d.Guid; }))
        return &aGuid;
    if (aNewPath.empty() || aNewPath[0] != '/' || aNewPath.find('\n') != std::string::npos ||
        aNewPath.find('\r') != std::string::npos)
        return &aNewPath;
    return nullptr;
}

// Where the folder aGuid is now, as the user-dirs file's entries and the defaults say.
std::string CurrentPlace(const std::vector<TUserDirsEntry>& aEntries, const std::string& aGuid,
                         const std::string& aHome)
{
    for (const TXdgDir& d : kXdgDirs)
        if (aGuid == d.Guid)
            return PathInEffect(aEntries, d, aHome);
    return {};
}

// What a move taken back left in the new place.
void TakeBackReport(const TUndoReport& aUndo, TRelocateResult& aResult)
{
    aResult.OnlyInNewPlace = Items(aUndo.OnlyInTarget);
    aResult.CopiesInNewPlace = Items(aUndo.CopiesInTarget);
}

} // namespace

TRelocateResult MoveKnownFolder(const std::string& aGuid, std::uint32_t aFlags, const std::string& aNewPath,
                                const TMoveProgress& aProgress)
{
    TMoveOptions options;
    options.Progress = aProgress;
    return RelocateUserDir(aGuid, aFlags, aNewPath, options);
}

TRelocateResult RelocateUserDir(const std::string& aGuid, std::uint32_t aFlags, const std::string& aNewPath,
                                const TMoveOptions& aMoveOptions)
{
    TRelocateResult result;
    result.NewPlace = aNewPath;
    const auto outcome = [&result](TRelocateOutcome aOutcome, int aError = 0, const std::string& aPath = {}) {
        result.Outcome = aOutcome;
        result.Error = aError;
        result.Path = aPath;
        return result;
    };
    try {
        if (const std::string* invalid = InvalidRequestPart(aGuid, aNewPath))
            return outcome(TRelocateOutcome::roSystemError, EINVAL, *invalid);
        const std::string target = LexicalCleanPath(aNewPath);
        result.NewPlace = target;
        const std::string home = HomeFolder();
        const std::string file = UserDirsFilePath();
        if (home.empty() || file.empty())
            return outcome(TRelocateOutcome::roSystemError, ENOENT, "HOME");

        std::string text;
        if (const TFileError e = ReadSmallFile(file, text, kUserDirsLimit); e && e.Code != ENOENT)
            return outcome(TRelocateOutcome::roSystemError, e.Code, file);
        const std::vector<TUserDirsEntry> entries = ParseUserDirs(text, home);
        const std::string current = CurrentPlace(entries, aGuid, home);
        result.OldPlace = current;

        const bool copy = (aFlags & krfCopyContents) != 0;
        TMoveOptions options = aMoveOptions;
        options.DeleteSource = options.DeleteSource && (aFlags & krfDeleteSourceContents) != 0;
        struct stat currentStat {};
        const bool haveContents = copy && !current.empty() && current != home &&
            ::stat(current.c_str(), &currentStat) == 0 && S_ISDIR(currentStat.st_mode);

        if (!current.empty() && IsSameOrInside(target, current) && IsSameOrInside(current, target))
            return outcome(TRelocateOutcome::roMoved); // already there
        if (haveContents && IsSameOrInside(target, current))
            return outcome(TRelocateOutcome::roTargetInside, 0, target);
        // Everything that would refuse the move is found before anything changes.
        TFolderMove move(current, target, options);
        if (haveContents) {
            if (const TMoveResult check = move.Check())
                return outcome(RefusalOf(check.Failure), check.Error, check.Path);
        }

        // The new file is written and flushed first and put in place only after everything has
        // moved, so that a failed move leaves the old definition.
        TPendingFile pending;
        if (const TFileError e =
                pending.Prepare(file, SetUserDirInText(WithDefaultsInEffect(text, home), aGuid, target, home)))
            return outcome(TRelocateOutcome::roSystemError, e.Code, e.Path);
        const std::vector<std::string> made = MissingFolders(target);
        if (const TFileError e = CreateFolders(target)) {
            RemoveEmptyFolders(made);
            return outcome(TRelocateOutcome::roSystemError, e.Code, target);
        }
        TMoveResult moved;
        if (haveContents)
            moved = move.Move();
        const TFileError committed = moved ? TFileError{} : pending.Commit();
        if (moved || committed) {
            // Taken back: the settings still name the old place, so everything belongs there.
            const TUndoReport undo = move.Undo();
            RemoveEmptyFolders(made);
            if (!haveContents)
                return outcome(TRelocateOutcome::roSystemError, committed.Code, committed.Path);
            TakeBackReport(undo, result);
            return outcome(undo.Complete() ? TRelocateOutcome::roUndone : TRelocateOutcome::roUndoFailed,
                           moved ? moved.Error : committed.Code, moved ? moved.Path : committed.Path);
        }
        if (haveContents) {
            result.LeftInOldPlace = Items(move.Finish());
            if (options.DeleteSource)
                ::rmdir(current.c_str()); // the emptied old folder; kept if anything stayed behind
        }
        return outcome(result.LeftInOldPlace.empty() ? TRelocateOutcome::roMoved
                                                     : TRelocateOutcome::roMovedSourcesLeft);
    } catch (const std::bad_alloc&) {
        return outcome(TRelocateOutcome::roSystemError, ENOMEM);
    }
}
