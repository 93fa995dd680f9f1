// SPDX-License-Identifier: GPL-3.0-or-later
// One folder's direct entries, as the results view needs them: its subfolders, or its files with
// their sizes. Backends: linux/, windows/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class TListWhat : std::uint8_t {
    lwFolders, // only the subfolders (size 0)
    lwFiles,   // only the entries that are not folders, with their sizes
};

// Calls aEntry for every entry of the folder aPath ("." and ".." left out, hidden entries
// included) of the kind asked for, in the order the file system lists them. Symbolic links are
// never followed: a link, like any special file, is a file of size 0; a regular file's size is its
// length. Entries that vanish while listed are skipped. Returns false when aPath cannot be opened
// as a folder (gone, no folder, a link, no permission); nothing is reported then.
bool ListFolder(const std::string& aPath, TListWhat aWhat,
                const std::function<void(std::string_view aName, std::int64_t aSize)>& aEntry);
