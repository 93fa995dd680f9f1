// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WalkShared.h"

#include <algorithm>

// Empty for a key no longer than the root or one without aSeparator; otherwise the key up to its
// last separator, never shorter than the root.
std::string ParentKeyOf(const std::string& aKey, std::size_t aRootLength, char aSeparator)
{
    const std::size_t cut = aKey.rfind(aSeparator);
    if (aKey.size() <= aRootLength || cut == std::string::npos)
        return {};
    // With root "/" (length 1), "/x" gives "/", since max lifts the cut from 0 to 1.
    return aKey.substr(0, std::max(cut, aRootLength));
}
