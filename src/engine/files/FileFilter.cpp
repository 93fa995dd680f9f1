// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/FileFilter.h"

#include "engine/core/LangFile.h"
#include "engine/files/FileExtension.h"

#include <algorithm>

namespace {

// Both bounds of a kind narrow the span: the later start, the earlier end.
void NarrowFrom(std::optional<std::int64_t>& aFrom, std::int64_t aSecond)
{
    aFrom = aFrom ? std::max(*aFrom, aSecond) : aSecond;
}

void NarrowBefore(std::optional<std::int64_t>& aBefore, std::int64_t aSecond)
{
    aBefore = aBefore ? std::min(*aBefore, aSecond) : aSecond;
}

} // namespace

TFileFilter::TFileFilter(const TFileFilterRules& aRules, std::int64_t aNow)
    : FLargerThan(aRules.LargerThan),
      FChangedFrom(aRules.ChangedFrom),
      FChangedBefore(aRules.ChangedBefore),
      FCategory(aRules.Category),
      FTypes(aRules.Types),
      FRegularOnly(aRules.RegularFilesOnly || aRules.Category || !aRules.Types.empty())
{
    // Ages are whole seconds: older than S and a part means at least S + 1 seconds old, which is
    // "more than S"; newer than S and a part means at most S seconds old, "less than S + 1".
    if (aRules.OlderThan)
        NarrowBefore(FChangedBefore, aNow - aRules.OlderThan->Seconds);
    if (aRules.NewerThan)
        NarrowFrom(FChangedFrom, aNow - aRules.NewerThan->Seconds - (aRules.NewerThan->Fraction ? 1 : 0) + 1);
}

bool TFileFilter::Accepts(std::int64_t aSize, std::int64_t aModified, std::string_view aName) const
{
    if (FLargerThan && aSize <= *FLargerThan)
        return false;
    if (FChangedFrom && aModified < *FChangedFrom)
        return false;
    if (FChangedBefore && aModified >= *FChangedBefore)
        return false;
    if (!FRegularOnly)
        return true;
    if (aName.empty())
        return false; // a link or a special file
    const std::string_view extension = RawExtension(aName);
    if (FCategory && CategoryOfWritten(extension) != *FCategory)
        return false;
    return FTypes.empty() || std::any_of(FTypes.begin(), FTypes.end(), [extension](const std::string& aType) {
               return SameTextAscii(extension, aType);
           });
}
