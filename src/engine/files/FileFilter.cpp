// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/FileFilter.h"

#include "engine/core/LangFile.h"
#include "engine/files/FileExtension.h"

#include <algorithm>

TFileFilter::TFileFilter(const TFileFilterRules& aRules, std::int64_t aNow)
    : FLargerThan(aRules.LargerThan),
      FTypes(aRules.Types)
{
    // Ages are whole seconds: older than S and a part means at least S + 1 seconds old, which is
    // "more than S"; newer than S and a part means at most S seconds old, "less than S + 1".
    if (aRules.OlderThan)
        FChangedBefore = aNow - aRules.OlderThan->Seconds;
    if (aRules.NewerThan)
        FChangedAfter = aNow - aRules.NewerThan->Seconds - (aRules.NewerThan->Fraction ? 1 : 0);
}

bool TFileFilter::Accepts(std::int64_t aSize, std::int64_t aModified, std::string_view aName) const
{
    if (FLargerThan && aSize <= *FLargerThan)
        return false;
    if (FChangedBefore && aModified >= *FChangedBefore)
        return false;
    if (FChangedAfter && aModified <= *FChangedAfter)
        return false;
    if (FTypes.empty())
        return true;
    const std::string_view extension = RawExtension(aName);
    return !extension.empty() && std::any_of(FTypes.begin(), FTypes.end(), [extension](const std::string& aType) {
        return SameTextAscii(extension, aType);
    });
}
