// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PosixPath.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

TFd& TFd::operator=(TFd&& aOther) noexcept
{
    // Guards self-move, which would otherwise close the descriptor it is about to keep.
    if (this != &aOther) {
        if (FFd >= 0)
            ::close(FFd);
        FFd = aOther.Release();
    }
    return *this;
}

TFd::~TFd()
{
    if (FFd >= 0)
        ::close(FFd);
}

namespace {

// Used for the final directory: a real read descriptor, unlike the O_PATH handles used to pass
// through leading folders.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Leading folders are only passed through: search permission is all they need (a home folder of
// mode 711 cannot be listed, but a path through it works).
constexpr int kPassFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens the directory that holds everything of aPath before aEnd, component by component.
TFd OpenPrefix(const std::string& aPath, std::size_t aEnd)
{
    // Only aPath[0, aEnd) is walked. For "/a/b/c" with aEnd 4, it opens "/", then "a", then "b".
    // When aEnd is 0 it returns "/" or ".".
    const bool absolute = !aPath.empty() && aPath[0] == '/';
    TFd dir(::open(absolute ? "/" : ".", kPassFlags));
    std::size_t pos = absolute ? 1 : 0;
    while (dir.Valid() && pos < aEnd) {
        std::size_t next = aPath.find('/', pos);
        if (next == std::string::npos || next > aEnd)
            next = aEnd;
        // Empty components from doubled slashes are skipped, so "a//b" walks the same as "a/b".
        if (next > pos) {
            const std::string name = aPath.substr(pos, next - pos);
            // When an openat fails, dir becomes invalid, the loop stops and errno stays as openat
            // left it.
            dir = TFd(::openat(dir.Get(), name.c_str(), kPassFlags));
        }
        pos = next + 1;
    }
    return dir;
}

} // namespace

TParentDir OpenParentDir(const std::string& aPath)
{
    TParentDir result;
    if (aPath.empty()) {
        errno = ENOENT;
        return result;
    }
    std::size_t end = aPath.size();
    while (end > 1 && aPath[end - 1] == '/')
        --end; // "a/b/" names b
    // "/" or "///" is the root itself, which has no parent to open, so the root is opened
    // directly.
    if (end == 1 && aPath[0] == '/') {
        result.FDir = TFd(::open("/", kDirFlags));
        result.FName.assign(1, '/');
        return result;
    }
    // For "a/b/" end is 3, the slash found is at 1, the name is "b" and the prefix "a" is opened.
    // For a bare "x" the prefix is empty and the current directory is used.
    const std::size_t slash = aPath.rfind('/', end - 1);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    result.FName = aPath.substr(nameStart, end - nameStart);
    result.FDir = OpenPrefix(aPath, nameStart == 0 ? 0 : nameStart - 1);
    return result;
}

TFd OpenDirectory(const std::string& aPath, int aExtraFlags)
{
    TParentDir parent = OpenParentDir(aPath);
    if (!parent.Valid())
        return TFd();
    // The root's name "/" is not a name inside a folder, so it is opened directly.
    if (parent.Name() == "/")
        return TFd(::open("/", kDirFlags | aExtraFlags));
    return TFd(::openat(parent.Fd(), parent.Name().c_str(), kDirFlags | aExtraFlags));
}

std::vector<std::string> SplitPath(std::string_view aPath)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < aPath.size()) {
        std::size_t slash = aPath.find('/', pos);
        if (slash == std::string_view::npos)
            slash = aPath.size();
        if (slash > pos)
            parts.emplace_back(aPath.substr(pos, slash - pos));
        pos = slash + 1;
    }
    return parts;
}
