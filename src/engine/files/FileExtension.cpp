// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/FileExtension.h"

#include "engine/core/LangFile.h"

std::string_view RawExtension(std::string_view aName)
{
    const std::size_t dot = aName.rfind('.');
    // Only the last dot counts; one at index 0 (".bashrc") or at the very end ("name.") yields no
    // extension.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == aName.size())
        return {};
    return aName.substr(dot + 1);
}

std::string ExtensionOf(std::string_view aName) { return AsciiLower(RawExtension(aName)); }
