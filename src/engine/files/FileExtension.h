// SPDX-License-Identifier: GPL-3.0-or-later
// A file's extension, as the type lists and the --type filter read it: what follows the last dot
// of a regular file's name when that dot is neither its first nor its last byte ("a.TAR.GZ" ->
// "gz", "a..b" -> "b"; ".bashrc", "name." and "README" have none). Only regular files have one:
// callers pass the names of regular files alone.
#pragma once

#include <string>
#include <string_view>

// The extension as it is written in the name; "" when there is none.
std::string_view RawExtension(std::string_view aName);
// The extension in lower case: ASCII letters are lowered, every other byte (letters beyond
// ASCII included, and bytes that are not UTF-8) stays as it is. "" when there is none.
std::string ExtensionOf(std::string_view aName);
