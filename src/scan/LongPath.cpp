// SPDX-License-Identifier: GPL-3.0-or-later
// The platform-neutral half: the Windows prefix rules as string operations.
#include "scan/LongPath.h"

namespace winpath {

std::string AddLongPathPrefix(std::string_view aPath)
{
    if (aPath.starts_with(kLongPrefix))
        return std::string(aPath);
    return std::string(kLongPrefix) + std::string(aPath);
}

std::string RemoveLongPathPrefix(std::string_view aPath)
{
    if (aPath.starts_with(kLongPrefix))
        aPath.remove_prefix(kLongPrefix.size());
    return std::string(aPath);
}

} // namespace winpath
