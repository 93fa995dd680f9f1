// SPDX-License-Identifier: GPL-3.0-or-later
// Known folders on Linux: the XDG user directories of ~/.config/user-dirs.dirs. Relocation
// rewrites that file atomically and, when asked, moves the contents (see FolderMove).
#include "platform/linux/KnownFoldersLinux.h"

#include "common/TranslationSupport.h"
#include "platform/linux/PosixPath.h"
#include "platform/linux/UserDirs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TXdgDir {
    const char* Guid;   // the XDG name
    const char* Name;   // English name, also the default folder name
    const char* Icon;   // icon-theme name
};

constexpr TXdgDir kXdgDirs[] = {
    {"DESKTOP", "Desktop", "user-desktop"},       {"DOWNLOAD", "Downloads", "folder-download"},
    {"TEMPLATES", "Templates", "folder-templates"}, {"PUBLICSHARE", "Public", "folder-publicshare"},
    {"DOCUMENTS", "Documents", "folder-documents"}, {"MUSIC", "Music", "folder-music"},
    {"PICTURES", "Pictures", "folder-pictures"},  {"VIDEOS", "Videos", "folder-videos"},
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

enum class TReadResult { rrOk, rrMissing, rrError };

TReadResult ReadText(const std::string& aPath, std::string& aText, int& aError)
{
    aText.clear();
    const int fd = ::open(aPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        aError = errno;
        return errno == ENOENT ? TReadResult::rrMissing : TReadResult::rrError;
    }
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            aError = errno;
            ::close(fd);
            return TReadResult::rrError;
        }
        if (n == 0)
            break;
        aText.append(buf, static_cast<std::size_t>(n));
        if (aText.size() > (1U << 20)) {
            ::close(fd);
            aError = EFBIG;
            return TReadResult::rrError;
        }
    }
    ::close(fd);
    return TReadResult::rrOk;
}

class TLinuxProbe : public IKnownFolderProbe {
public:
    bool IsHiddenDirectory(const std::string& aPath) const override
    {
        struct stat st {};
        if (::stat(aPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        const std::size_t slash = aPath.find_last_of('/');
        const std::string name = slash == std::string::npos ? aPath : aPath.substr(slash + 1);
        return !name.empty() && name[0] == '.';
    }
    std::string IndirectString(const std::string& aText) const override { return LoadIndirectString(aText); }
    std::string ShellDisplayName(const TKnownFolderInfo& aFolder) const override
    {
        const std::size_t slash = aFolder.CurrentPath.find_last_of('/');
        return slash == std::string::npos ? aFolder.CurrentPath : aFolder.CurrentPath.substr(slash + 1);
    }
};

TRelocateResult Failure(int aError, const std::string& aPath = {})
{
    TRelocateResult r;
    r.ErrorText = std::strerror(aError);
    if (!aPath.empty())
        r.ErrorText += ": " + aPath;
    return r;
}

// Creates aPath and its missing parents.
int MakeFolders(const std::string& aPath)
{
    std::size_t pos = 1;
    for (;;) {
        const std::size_t slash = aPath.find('/', pos);
        const std::string part = aPath.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    struct stat st {};
    if (::stat(aPath.c_str(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// The new user-dirs.dirs, written beside the real file (links to it followed) and flushed, so
// that putting it in place is one rename.
class TPendingFile {
public:
    ~TPendingFile()
    {
        if (!FTemp.empty())
            ::unlink(FTemp.c_str());
    }

    int Prepare(const std::string& aPath, const std::string& aText, mode_t aMode)
    {
        FTarget = aPath;
        if (std::unique_ptr<char, decltype(&std::free)> real(::realpath(aPath.c_str(), nullptr), &std::free); real)
            FTarget = real.get();
        const std::size_t slash = FTarget.find_last_of('/');
        const std::string dir = slash == 0 ? "/" : FTarget.substr(0, slash);
        if (const int e = MakeFolders(dir); e != 0)
            return e;
        std::string tmpl = FTarget + ".XXXXXX";
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0)
            return errno;
        FTemp = tmpl;
        int err = 0;
        for (std::size_t done = 0; done < aText.size() && err == 0;) {
            const ssize_t w = ::write(fd, aText.data() + done, aText.size() - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                err = w < 0 ? errno : ENOSPC;
            else
                done += static_cast<std::size_t>(w);
        }
        if (err == 0 && ::fchmod(fd, aMode) != 0)
            err = errno;
        if (err == 0 && ::fsync(fd) != 0)
            err = errno;
        if (::close(fd) != 0 && err == 0)
            err = errno;
        return err;
    }

    int Commit()
    {
        if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
            return errno;
        FTemp.clear();
        const std::size_t slash = FTarget.find_last_of('/');
        TFd dir(::open(slash == 0 ? "/" : FTarget.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.Valid())
            ::fsync(dir.Get());
        return 0;
    }

private:
    std::string FTarget;
    std::string FTemp;
};

} // namespace

std::vector<TKnownFolderInfo> GetAllKnownFolders()
{
    std::vector<TKnownFolderInfo> all;
    for (const TXdgDir& d : kXdgDirs)
        all.push_back(MakeInfo(d));
    return all;
}

bool IsUserAdmin() { return ::geteuid() == 0; }

std::string LoadIndirectString(const std::string& aText) { return aText.empty() ? std::string() : Translate(aText); }

std::vector<TKnownFolderInfo> GetRedirectableFolders()
{
    try {
        const std::string home = HomeFolder();
        std::string text;
        int err = 0;
        const std::string file = UserDirsFilePath();
        if (home.empty() || file.empty() || ReadText(file, text, err) != TReadResult::rrOk)
            return {};
        const std::vector<TUserDirsEntry> entries = ParseUserDirs(text, home);
        std::vector<TKnownFolderCandidate> candidates;
        for (const TKnownFolderInfo& folder : GetAllKnownFolders()) {
            TKnownFolderCandidate c;
            c.Folder = folder;
            c.RedirectionCapabilities = krcRedirectable;
            c.Folder.CurrentPath = UserDirPath(entries, folder.GUID);
            // A folder set to the home folder itself is switched off by the desktop's convention.
            c.PathRead = !c.Folder.CurrentPath.empty() && c.Folder.CurrentPath != home;
            candidates.push_back(std::move(c));
        }
        return SelectRedirectableFolders(candidates, IsUserAdmin(), TLinuxProbe());
    } catch (...) {
        return {};
    }
}

TRelocateResult RelocateKnownFolderWithFlags(const std::string& aGuid, std::uint32_t aFlags, const std::string& aNewPath)
{
    return RelocateUserDir(aGuid, aFlags, aNewPath, TMoveOptions());
}

TRelocateResult RelocateUserDir(const std::string& aGuid, std::uint32_t aFlags, const std::string& aNewPath,
                                const TMoveOptions& aMoveOptions)
{
    try {
        bool known = false;
        for (const TXdgDir& d : kXdgDirs)
            known = known || aGuid == d.Guid;
        if (!known)
            return Failure(EINVAL, aGuid);
        if (aNewPath.empty() || aNewPath[0] != '/' || aNewPath.find('\n') != std::string::npos ||
            aNewPath.find('\r') != std::string::npos)
            return Failure(EINVAL, aNewPath);
        const std::string target = LexicalCleanPath(aNewPath);
        const std::string home = HomeFolder();
        const std::string file = UserDirsFilePath();
        if (home.empty() || file.empty())
            return Failure(ENOENT, "HOME");

        std::string text;
        int err = 0;
        const TReadResult read = ReadText(file, text, err);
        if (read == TReadResult::rrError)
            return Failure(err, file);
        struct stat fileStat {};
        const mode_t mode = ::stat(file.c_str(), &fileStat) == 0 ? (fileStat.st_mode & 07777) : 0644;
        const std::string current = UserDirPath(ParseUserDirs(text, home), aGuid);

        const bool copy = (aFlags & krfCopyContents) != 0;
        TMoveOptions options = aMoveOptions;
        options.DeleteSource = options.DeleteSource && (aFlags & krfDeleteSourceContents) != 0;
        struct stat currentStat {};
        const bool haveContents = copy && !current.empty() && current != home &&
                                  ::stat(current.c_str(), &currentStat) == 0 && S_ISDIR(currentStat.st_mode);

        if (!current.empty() && IsSameOrInside(target, current) && IsSameOrInside(current, target))
            return {true, {}}; // already there
        if (haveContents && IsSameOrInside(target, current)) {
            TRelocateResult r;
            r.ErrorText = Translate("The new location lies inside the folder that is moved.");
            return r;
        }
        if (haveContents) {
            if (const TMoveResult check = CheckFolderMove(current, target, options); check.Error != 0)
                return TRelocateResult{false, check.Text()};
        }

        TPendingFile pending;
        if (const int e = pending.Prepare(file, SetUserDirInText(text, aGuid, target, home), mode); e != 0)
            return Failure(e, file);
        if (const int e = MakeFolders(target); e != 0)
            return Failure(e, target);
        if (haveContents) {
            if (const TMoveResult moved = MoveFolderContents(current, target, options); moved.Error != 0)
                return TRelocateResult{false, moved.Text()};
        }
        if (const int e = pending.Commit(); e != 0)
            return Failure(e, file);
        if (haveContents && options.DeleteSource)
            ::rmdir(current.c_str()); // the emptied old folder; kept if anything stayed behind
        return {true, {}};
    } catch (const std::bad_alloc&) {
        return Failure(ENOMEM);
    }
}
