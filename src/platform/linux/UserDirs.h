// SPDX-License-Identifier: GPL-3.0-or-later
// The XDG user-directories file (~/.config/user-dirs.dirs): lines XDG_<NAME>_DIR="$HOME/..." or
// XDG_<NAME>_DIR="/absolute/path", read the way the desktop's own look-up reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TUserDirsEntry {
    std::string Name;     // e.g. "DOCUMENTS"
    std::string Path;     // absolute, with $HOME replaced, without a trailing separator
    std::size_t Line = 0; // 0-based line number of the definition
};

// Every definition in file order; a later definition of a name overrides an earlier one.
std::vector<TUserDirsEntry> ParseUserDirs(std::string_view aText, const std::string& aHome);

// The path the file gives for aName (the last definition), or "" if it has none.
std::string UserDirPath(const std::vector<TUserDirsEntry>& aEntries, const std::string& aName);

// One definition line (without the line break): "$HOME/..." when aPath lies in aHome.
// Returns "" for a path that cannot be written (not absolute, or with a line break).
std::string FormatUserDirsLine(const std::string& aName, const std::string& aPath, const std::string& aHome);

// The file text with aName set to aPath: the line of its last definition is replaced, or the line
// is appended. Every other line stays as it was.
std::string SetUserDirInText(std::string_view aText, const std::string& aName, const std::string& aPath,
                             const std::string& aHome);

// The user's home folder ($HOME, else the password database), without a trailing separator.
std::string HomeFolder();
// $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs.
std::string UserDirsFilePath();
