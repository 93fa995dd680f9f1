// SPDX-License-Identifier: GPL-3.0-or-later
// Paths as strings, without touching the disk (so ".." undoes the name before it even where that
// name is a link).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// aPath taken as absolute (a relative path as if it began with "/"), with empty and "." components
// removed and ".." resolved by dropping the name before it (at the root it stays the root); no
// trailing separator; "/" for the root.
std::string LexicalCleanPath(std::string_view aPath);

// The current folder; "" if the system cannot tell.
std::string CurrentFolder();

// aPath with the current folder put before it when it is relative; aPath as given when it is
// absolute or empty, or when the current folder cannot be found.
std::string AbsolutePath(const std::string& aPath);

// AbsolutePath, then LexicalCleanPath; "" for an empty aPath or when the current folder cannot be
// found for a relative one.
std::string LexicalAbsolutePath(const std::string& aPath);

// aPath with the folders that lead to its last name resolved as the system resolves them (links
// followed, "." and ".." gone); the last name is kept as it is, link or not. A folder added to the
// list is keyed this way, so that its keys, and the paths collected for deletion, never pass
// through a link (the deleter refuses such paths). aPath cleaned as text when its folders cannot
// be resolved.
std::string ResolveLeadingFolders(const std::string& aPath);

// Whether two paths name the same entry by this platform's rule for names: byte for byte on Linux,
// where "Photos" and "photos" are two folders. A Windows backend ignores letter case there, as
// its file systems do.
bool IsSamePath(std::string_view aLeft, std::string_view aRight);

// The comparable key of any textual form of a folder path, without touching the disk: the long
// form, one trailing separator removed (a root keeps its own form, "/" on Linux). Unlike
// FolderKeyOf (FolderWalk.h) it neither makes a relative path absolute nor resolves "." and "..":
// it compares paths that are already keys or keys with a separator added.
std::string ComparableFolderKey(std::string_view aPath);
// aFolder joined with aName by exactly one separator (this platform's).
std::string ChildPath(std::string_view aFolder, std::string_view aName);
// Whether the key aInner lies below the folder key aFolder (by text: "/a/bc" is not below "/a/b"),
// aFolder itself not included.
bool KeyLiesBelow(std::string_view aInner, std::string_view aFolder);
// The last component of a path, a trailing separator removed first ("/" for the root itself).
std::string LastPathComponent(std::string_view aPath);

// The folder that holds aPath, by text: what comes before its last separator, without a trailing
// separator except at the root ("/" for "/x"; on Windows, where aPath is in long form and only "\"
// separates, the drive or share root keeps its own form, "\\?\C:\"). aNoParent when aPath has
// no separator (a bare name, or ""), or on Windows no root and no separator: "." where a bare
// name lies in the current folder, "" for a path relative to a folder of the caller's.
std::string ParentFolderOf(std::string_view aPath, std::string_view aNoParent);

// The library's path for one of our paths, and back. Our paths are UTF-8 (the raw bytes of the
// names on Linux); the library's UTF-8 forms keep Linux names byte for byte and become UTF-16 on
// Windows, where a path made from a plain std::string would be read in the ANSI code page.
inline std::filesystem::path ToFsPath(std::string_view aPath)
{
    return std::filesystem::path(std::u8string(aPath.begin(), aPath.end()));
}
inline std::string FromFsPath(const std::filesystem::path& aPath)
{
    const std::u8string text = aPath.u8string();
    return std::string(text.begin(), text.end());
}
