// SPDX-License-Identifier: GPL-3.0-or-later
// The path helpers that work on text alone, with this platform's separator.
#include "platform/PathUtil.h"

#include "platform/LongPath.h"
#include "platform/Platform.h"

namespace {

bool EndsWithDelim(std::string_view aPath) { return !aPath.empty() && aPath.back() == kPathDelim; }

// A root keeps its separator: "/" on Linux, "C:\" on Windows (where the key drops it).
bool IsBareRoot(std::string_view aPath) { return aPath.size() == 1 && aPath[0] == kPathDelim; }

} // namespace

std::string ComparableFolderKey(std::string_view aPath)
{
    std::string key = AddLongPathPrefix(aPath);
    if (EndsWithDelim(key) && !IsBareRoot(key))
        key.pop_back();
    return key;
}

std::string ChildPath(std::string_view aFolder, std::string_view aName)
{
    std::string path(aFolder);
    if (!EndsWithDelim(path))
        path += kPathDelim;
    path.append(aName);
    return path;
}

bool KeyLiesBelow(std::string_view aInner, std::string_view aFolder)
{
    if (aFolder.empty() || aInner.size() <= aFolder.size() || aInner.substr(0, aFolder.size()) != aFolder)
        return false;
    return EndsWithDelim(aFolder) || aInner[aFolder.size()] == kPathDelim;
}

std::string LastPathComponent(std::string_view aPath)
{
    if (IsBareRoot(aPath))
        return std::string(aPath);
    if (EndsWithDelim(aPath))
        aPath.remove_suffix(1);
    const auto slash = aPath.rfind(kPathDelim);
    return std::string(slash == std::string_view::npos ? aPath : aPath.substr(slash + 1));
}
