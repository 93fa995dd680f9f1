// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/ResultsHeader.h"

#include "engine/core/TranslationSupport.h"
#include "engine/results/ResultsModel.h"
#include "engine/scan/ScanProgressText.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "platform/StringUtil.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The words of a cause, untranslated (the translation keys).
const char* CauseText(TGapCause aCause)
{
    // The untranslated key of each cause; gcFullLengths has no phrase because its note is a
    // sentence of its own.
    switch (aCause) {
    case TGapCause::gcMetadata:
        return "space the file system keeps for itself (folders, journal, the unused ends of blocks)";
    case TGapCause::gcUnreadable: return "folders that could not be read";
    case TGapCause::gcSizeLimit: return "files at or below the size limit, which were not counted";
    case TGapCause::gcMountsInside: return "files hidden under folders where other drives are mounted";
    case TGapCause::gcFullLengths: break;
    }
    return "";
}

} // namespace

bool GapWorthSaying(std::int64_t aFound, std::int64_t aUsed)
{
    // An unknown used space is never a gap.
    if (aUsed < 0)
        return false;
    // A negative found counts as 0.
    const std::int64_t found = std::max<std::int64_t>(aFound, 0);
    // Both figures are at least 0 here, so the difference cannot overflow.
    const std::int64_t gap = found > aUsed ? found - aUsed : aUsed - found;
    const std::int64_t larger = std::max(found, aUsed);
    // Both tests must hold. Example: found 900 MiB, used 1000 MiB: gap 100 MiB, over 16 MiB and
    // over 5% of 1000 (50 MiB), so worth saying; found 990 MiB gives 10 MiB, below the floor.
    return gap > kGapFloor && static_cast<double>(gap) > kGapWorthSaying * static_cast<double>(larger);
}

TResultsHeader DecideResultsHeader(const TTotalsFacts& aFacts)
{
    TResultsHeader header;
    // The lower-bound line holds at any folder, a drive's root or not.
    if (aFacts.Unreadable != 0)
        header.LowerBound =
            ReplaceAll(Translate("%s: the sizes shown are lower bounds"), "%s", UnreadableText(aFacts.Unreadable));
    // Used space is shown only at a drive's root and only when known; without it no gap is
    // weighed.
    header.ShowUsed = aFacts.AtDriveRoot && aFacts.DriveUsed >= 0;
    if (!header.ShowUsed || !GapWorthSaying(aFacts.Found, aFacts.DriveUsed))
        return header;
    header.GapWorthSaying = true;
    // Finding more has one cause only; none of the causes of finding less are named.
    if (aFacts.Found > aFacts.DriveUsed) {
        header.Causes = {TGapCause::gcFullLengths};
        header.Note =
            Translate("The scan found more than the drive has in use: sparse and compressed files count at their "
                      "full length, and a hard-linked file in each folder that lists it.");
        return header;
    }
    if (aFacts.Unreadable != 0)
        header.Causes.push_back(TGapCause::gcUnreadable);
    if (aFacts.FileSizeLimit > 0)
        header.Causes.push_back(TGapCause::gcSizeLimit);
    if (aFacts.MountsInside != 0)
        header.Causes.push_back(TGapCause::gcMountsInside);
    // The file system's own data is always named, and last.
    header.Causes.push_back(TGapCause::gcMetadata); // always some, the more so with many small files
    std::string causes;
    for (const TGapCause cause : header.Causes)
        causes += (causes.empty() ? "" : "; ") + Translate(CauseText(cause));
    header.Note =
        ReplaceAll(Translate("The scan found less than the drive has in use. Likely causes: %s."), "%s", causes);
    return header;
}

std::size_t CountMountsInside(const std::string& aRoot, const std::vector<TDriveInfo>& aDrives)
{
    // The root with one trailing separator, so that "/mnt" is no prefix of "/mntx".
    std::string prefix = ComparableFolderKey(aRoot);
    if (prefix.empty() || prefix.back() != kPathDelim)
        prefix += kPathDelim;
    return static_cast<std::size_t>(std::count_if(aDrives.begin(), aDrives.end(), [&prefix](const TDriveInfo& aDrive) {
        const std::string key = ComparableFolderKey(aDrive.Path);
        // Strictly longer than the prefix: the root itself, or a drive whose key equals the
        // prefix, is not counted.
        return key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
    }));
}
