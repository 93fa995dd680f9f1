// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PathUtil.h"

#include <cerrno>
#include <cstdlib>
#include <unistd.h>
#include <vector>

std::string LexicalCleanPath(std::string_view aPath)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < aPath.size()) {
        std::size_t end = aPath.find('/', pos);
        if (end == std::string_view::npos)
            end = aPath.size();
        const std::string_view part = aPath.substr(pos, end - pos);
        if (part == "..") {
            out.resize(out.empty() ? 0 : out.rfind('/'));
        } else if (!part.empty() && part != ".") {
            out += '/';
            out += part;
        }
        pos = end + 1;
    }
    return out.empty() ? "/" : out;
}

// Splits at each slash and drops empty and "." parts; ".." cuts back to the slash before the last
// kept part and stops at the root. The result always starts with a slash, even for a relative
// input: "a/./b/../c" gives "/a/c", and empty or "/.." gives "/".
std::string ParentFolderOf(std::string_view aPath, std::string_view aNoParent)
{
    // Trailing slashes are not trimmed: "a/b/" gives "a/b", "/x" gives "/", and a bare name gives
    // aNoParent.
    const std::size_t slash = aPath.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(aNoParent);
    return slash == 0 ? std::string("/") : std::string(aPath.substr(0, slash));
}

std::string CurrentFolder()
{
    std::vector<char> cwd(4096);
    // The buffer doubles while getcwd reports ERANGE; any other failure gives an empty string.
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        cwd.resize(cwd.size() * 2);
    }
    return cwd.data();
}

std::string AbsolutePath(const std::string& aPath)
{
    if (aPath.empty() || aPath[0] == '/')
        return aPath;
    const std::string cwd = CurrentFolder();
    // When the current folder cannot be read, the relative path comes back unchanged.
    return cwd.empty() ? aPath : cwd + "/" + aPath;
}

std::string LexicalAbsolutePath(const std::string& aPath)
{
    const std::string absolute = AbsolutePath(aPath);
    // Refusing a non-absolute path matters because LexicalCleanPath would silently root it at "/".
    return absolute.empty() || absolute[0] != '/' ? std::string() : LexicalCleanPath(absolute);
}

// Byte-for-byte comparison: no case folding and no cleaning, so callers pass already-cleaned
// paths.
bool IsSamePath(std::string_view aLeft, std::string_view aRight) { return aLeft == aRight; }

std::string ResolveLeadingFolders(const std::string& aPath)
{
    std::string clean = LexicalAbsolutePath(aPath);
    if (clean.empty() || clean == "/")
        return clean;
    const std::size_t slash = clean.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : clean.substr(0, slash);
    // Only the folders are resolved, so a link in the last component stays as named. If realpath
    // fails, for example because a folder does not exist, the cleaned path is returned.
    char* real = ::realpath(parent.c_str(), nullptr);
    if (real == nullptr)
        return clean;
    std::string resolved = real;
    std::free(real);
    // realpath of the root gives "/", which already ends in a slash, so none is added.
    if (resolved.back() != '/')
        resolved += '/';
    return resolved + clean.substr(slash + 1);
}
