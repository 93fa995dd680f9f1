// SPDX-License-Identifier: GPL-3.0-or-later
// Paths as strings with Windows rules: both "\" and "/" separate names, a path begins with a root
// ("C:\", "\\server\share", "\\?\C:\", "\\?\UNC\server\share" or a lone "\"), and names are
// compared without regard to letter case, as the system's file systems compare them.
#include "platform/PathUtil.h"

#include "platform/LongPath.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <windows.h>

#include <vector>

namespace {

bool IsSeparator(char aChar) { return aChar == '\\' || aChar == '/'; }

bool IsDriveLetter(char aChar) { return (aChar >= 'A' && aChar <= 'Z') || (aChar >= 'a' && aChar <= 'z'); }

// The end of the next name that starts at aPos.
std::size_t NameEnd(std::string_view aPath, std::size_t aPos)
{
    while (aPos < aPath.size() && !IsSeparator(aPath[aPos]))
        ++aPos;
    return aPos;
}

// How a path begins: its root as it is written out (separators made "\") and where the names after
// it start. A root that is a folder of its own ("C:\", "\") ends in "\"; a share root
// ("\\server\share") does not, as the share is named without one.
struct TRoot {
    std::string Text;
    std::size_t Rest = 0;
    bool Absolute = false;
};

// "server\share" or "C:" or "Volume{...}" after a "\\" or "\\?\" start: aCount names.
std::size_t SkipNames(std::string_view aPath, std::size_t aPos, int aCount)
{
    for (int i = 0; i < aCount && aPos < aPath.size(); ++i) {
        aPos = NameEnd(aPath, aPos);
        if (i + 1 < aCount && aPos < aPath.size())
            ++aPos;
    }
    return aPos;
}

std::string Backslashed(std::string_view aText)
{
    std::string out(aText);
    for (char& c : out) {
        if (c == '/')
            c = '\\';
    }
    return out;
}

TRoot SplitRoot(std::string_view aPath)
{
    TRoot root;
    const std::size_t n = aPath.size();
    if (n >= 4 && IsSeparator(aPath[0]) && IsSeparator(aPath[1]) && (aPath[2] == '?' || aPath[2] == '.') &&
        IsSeparator(aPath[3])) {
        // "\\?\C:\", "\\?\UNC\server\share", "\\?\Volume{...}\", "\\.\device".
        std::size_t end = 4;
        const std::string_view first = aPath.substr(4, NameEnd(aPath, 4) - 4);
        const bool unc = first.size() == 3 && (first[0] == 'U' || first[0] == 'u') &&
            (first[1] == 'N' || first[1] == 'n') && (first[2] == 'C' || first[2] == 'c');
        end = SkipNames(aPath, 4, unc ? 3 : 1);
        root.Text = Backslashed(aPath.substr(0, end));
        if (!unc)
            root.Text += '\\';
        root.Rest = end;
        root.Absolute = true;
    } else if (n >= 2 && IsSeparator(aPath[0]) && IsSeparator(aPath[1])) {
        const std::size_t end = SkipNames(aPath, 2, 2);
        root.Text = Backslashed(aPath.substr(0, end));
        root.Rest = end;
        root.Absolute = true;
    } else if (n >= 2 && IsDriveLetter(aPath[0]) && aPath[1] == ':') {
        root.Text = std::string(aPath.substr(0, 2)) + '\\';
        root.Rest = 2;
        root.Absolute = n >= 3 && IsSeparator(aPath[2]);
    } else {
        root.Text.assign(1, '\\');
        root.Rest = 0;
    }
    return root;
}

bool IsAbsolute(std::string_view aPath) { return SplitRoot(aPath).Absolute; }

// The final path of an open folder, as the system resolves it ("\\?\C:\..." or "\\?\UNC\...").
std::string FinalPath(HANDLE aHandle)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetFinalPathNameByHandleW(aHandle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return {};
        if (n < buffer.size())
            return Narrow(std::wstring_view(buffer.data(), n));
        buffer.resize(n + 1);
    }
}

} // namespace

std::string LexicalCleanPath(std::string_view aPath)
{
    const TRoot root = SplitRoot(aPath);
    std::vector<std::string_view> names;
    std::size_t pos = root.Rest;
    while (pos < aPath.size()) {
        const std::size_t end = NameEnd(aPath, pos);
        const std::string_view name = aPath.substr(pos, end - pos);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        pos = end + 1;
    }
    std::string out = root.Text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (out.back() != '\\')
            out += '\\';
        out += names[i];
    }
    return out;
}

std::string CurrentFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (n == 0)
            return {};
        if (n < buffer.size())
            return Narrow(std::wstring_view(buffer.data(), n));
        buffer.resize(n + 1);
    }
}

std::string AbsolutePath(const std::string& aPath)
{
    if (aPath.empty() || IsAbsolute(aPath))
        return aPath;
    const bool driveRelative = aPath.size() >= 2 && IsDriveLetter(aPath[0]) && aPath[1] == ':';
    if (driveRelative) {
        // "C:name": relative to that drive's own current folder, which only the system knows.
        const std::wstring full = FullPathName(Widen(aPath));
        return full.empty() ? aPath : Narrow(full);
    }
    const std::string cwd = CurrentFolder();
    if (cwd.empty())
        return aPath;
    if (IsSeparator(aPath[0])) {
        // "\name": from the root of the current folder's drive or share.
        const TRoot root = SplitRoot(cwd);
        std::string base = root.Text;
        while (!base.empty() && base.back() == '\\')
            base.pop_back();
        return base + aPath;
    }
    return cwd + (IsSeparator(cwd.back()) ? "" : "\\") + aPath;
}

std::string LexicalAbsolutePath(const std::string& aPath)
{
    const std::string absolute = AbsolutePath(aPath);
    return absolute.empty() || !IsAbsolute(absolute) ? std::string() : LexicalCleanPath(absolute);
}

bool IsSamePath(std::string_view aLeft, std::string_view aRight)
{
    // The long form and the short one name the same entry, and so do "/" and "\".
    const std::wstring left = Widen(Backslashed(RemoveLongPathPrefix(aLeft)));
    const std::wstring right = Widen(Backslashed(RemoveLongPathPrefix(aRight)));
    if (left.size() > 0x7fffffff || right.size() > 0x7fffffff)
        return left == right;
    return ::CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                  static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

std::string ResolveLeadingFolders(const std::string& aPath)
{
    const std::string clean = LexicalAbsolutePath(aPath);
    if (clean.empty())
        return clean;
    const TRoot root = SplitRoot(clean);
    if (root.Rest >= clean.size() || clean.size() <= root.Text.size())
        return clean; // a root has no folders before it
    const std::size_t cut = clean.rfind('\\');
    const std::string parent = cut < root.Text.size() ? root.Text : clean.substr(0, cut);
    const std::string name = clean.substr(cut + 1);

    const std::wstring wideParent = Widen(AddLongPathPrefix(parent));
    HANDLE h =
        ::CreateFileW(wideParent.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return clean;
    std::string resolved = FinalPath(h);
    ::CloseHandle(h);
    if (resolved.empty())
        return clean;
    // Back in the form the caller used: long only when it came long.
    const std::string given = Backslashed(aPath.substr(0, 4));
    if (given != "\\\\?\\")
        resolved = RemoveLongPathPrefix(resolved);
    if (resolved.back() != '\\')
        resolved += '\\';
    return resolved + name;
}

std::string ParentFolderOf(std::string_view aPath, std::string_view aNoParent)
{
    const std::size_t root = LongRootLength(aPath);
    const std::size_t slash = aPath.find_last_of('\\');
    if (slash == std::string_view::npos || slash < root)
        return root > 0 ? std::string(aPath.substr(0, root)) : std::string(aNoParent);
    return std::string(aPath.substr(0, slash + 1 == root ? root : slash));
}
