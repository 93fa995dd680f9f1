// SPDX-License-Identifier: GPL-3.0-or-later
// Long paths, the reparse-point test and the file-system redirection switch.
// On Linux a path has no long form (the prefix functions return their input), a "reparse point"
// is a symbolic link or a directory on another device than its parent, and there is no redirection.
#pragma once

#include <string>
#include <string_view>

std::string AddLongPathPrefix(std::string_view aPath);
std::string RemoveLongPathPrefix(std::string_view aPath);

// True if the path's attributes can be read and mark it as a link or mount point; false otherwise.
bool IsReparsePoint(const std::string& aPath);

// Per-thread switch; always used in pairs around file-system work on worker threads.
void DisableFsRedirection();
void RestoreFsRedirection();

// The Windows rules as plain string operations ("\\?\" prefix), used by the Windows backend.
namespace winpath {
inline constexpr std::string_view kLongPrefix = "\\\\?\\";
std::string AddLongPathPrefix(std::string_view aPath);
std::string RemoveLongPathPrefix(std::string_view aPath);
} // namespace winpath
