// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/ScanProgressText.h"

#include "platform/LongPath.h"
#include "platform/StringUtil.h"

#include "engine/core/TranslationSupport.h"
#include "engine/scan/FormatSize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

// The singular has its own translated phrase instead of the plural with 1 filled in, so a language
// whose singular differs gets its own wording; any other count, 0 included, takes the plural.
std::string FilesText(std::uint64_t aFiles)
{
    return aFiles == 1 ? Translate("1 file") : FillPlaceholders(Translate("%s files"), {FormatCount(aFiles)});
}

std::string FoldersText(std::uint64_t aFolders)
{
    return aFolders == 1 ? Translate("1 folder") : FillPlaceholders(Translate("%s folders"), {FormatCount(aFolders)});
}

std::string ScanFilesText(const TScanProgress& aProgress)
{
    // A size limit of 0 or below means no limit: every file seen counts, so only FFiles is shown
    // and FCounted is not read.
    if (aProgress.FSizeLimit <= 0)
        return FilesText(aProgress.FFiles);
    const std::string counted = FormatCount(aProgress.FCounted);
    // The phrase is chosen by the files seen, not by those counted: "of 1 file" needs its own
    // singular, while the counted part is always filled in as a number.
    return aProgress.FFiles == 1
        ? FillPlaceholders(Translate("%s of 1 file counted"), {counted})
        : FillPlaceholders(Translate("%s of %s files counted"), {counted, FormatCount(aProgress.FFiles)});
}

std::string FoundSoFarText(const TScanProgress& aProgress)
{
    return ScanFilesText(aProgress) + ", " + FormatSize(aProgress.FBytes);
}

std::string ScanFailedText(TScanner::TFailure aFailure)
{
    // sfNone, and any value outside the listed ones, falls through to the empty return below.
    switch (aFailure) {
    case TScanner::TFailure::sfNone: break;
    case TScanner::TFailure::sfNoDescriptors: return Translate("Scan failed: no file handles left");
    case TScanner::TFailure::sfNoMemory: return Translate("Scan failed: not enough memory");
    case TScanner::TFailure::sfNoThread: return Translate("Scan failed: no thread could be started");
    case TScanner::TFailure::sfStartExcluded:
        return Translate("Scan refused: a scan rule leaves out the folder itself");
    case TScanner::TFailure::sfWayBarred: return Translate("The folder was not scanned again");
    }
    return {};
}

std::string WayBarredText(const TScanner::TWayBarred& aBarred)
{
    // The key may carry the long-path prefix, which the user never typed, so it is removed before
    // the path is shown.
    const std::string place = RemoveLongPathPrefix(aBarred.Key);
    std::string what;
    switch (aBarred.Bar) {
    // wbNone returns at once, without the closing advice; every other bar ends with the same
    // sentence about scanning again.
    case TWayBar::wbNone: return {};
    case TWayBar::wbLink:
        what = FillPlaceholders(Translate("%s is now a link, and links are not followed."), {place});
        break;
    case TWayBar::wbNotFolder: what = FillPlaceholders(Translate("%s is no longer a folder."), {place}); break;
    case TWayBar::wbGone: what = FillPlaceholders(Translate("%s is no longer there."), {place}); break;
    case TWayBar::wbOtherMount:
        what = FillPlaceholders(Translate("%s now lies on another file system."), {place});
        break;
    case TWayBar::wbUnreadable:
        // Only wbUnreadable shows aBarred.Reason, as a second placeholder.
        what = FillPlaceholders(Translate("%s cannot be opened: %s"), {place, aBarred.Reason});
        break;
    }
    return what + " " + Translate("Scan the whole folder again to see what changed.");
}

std::string UnreadableText(std::uint64_t aUnreadable)
{
    // Empty text for none lets a caller join the result without testing the count first.
    if (aUnreadable == 0)
        return {};
    if (aUnreadable == 1)
        return Translate("1 folder could not be read");
    return FillPlaceholders(Translate("%s folders could not be read"), {FormatCount(aUnreadable)});
}

std::string ScanCountsText(const TScanProgress& aProgress)
{
    // Unread folders take the place of the folder count, so the line never names both: 10 files in
    // 3 folders with 2 unread reads "10 files, 2 folders could not be read".
    if (aProgress.FUnreadable != 0)
        return ScanFilesText(aProgress) + ", " + UnreadableText(aProgress.FUnreadable);
    // One phrase for "in N folders": a language may need another form of the word after "in".
    if (aProgress.FFolders == 1)
        return FillPlaceholders(Translate("%s in 1 folder"), {ScanFilesText(aProgress)});
    return FillPlaceholders(Translate("%s in %s folders"), {ScanFilesText(aProgress), FormatCount(aProgress.FFolders)});
}

std::optional<double> FoundShare(const TScanProgress& aProgress, const TDriveToFind& aDrive)
{
    // Inodes win whenever the drive reports them: 50 000 files and folders found against 200 000
    // inodes in use gives 0.25. The result may pass 1.
    if (aDrive.FUsedInodes > 0)
        return static_cast<double>(aProgress.Inodes()) / static_cast<double>(aDrive.FUsedInodes);
    if (aDrive.FUsedSpace > 0)
        return static_cast<double>(std::max<std::int64_t>(aProgress.FAllocated, 0)) /
            static_cast<double>(aDrive.FUsedSpace);
    return std::nullopt;
}

std::string UsedShareText(int aPercent) { return FillPlaceholders(Translate("%s% found"), {std::to_string(aPercent)}); }

std::string TimeLeftText(std::int64_t aSeconds)
{
    // Under ten seconds no number is given at all.
    if (aSeconds < 10)
        return Translate("a few seconds left");
    // (aSeconds + 4) / 5 * 5 rounds up to a multiple of five: 41 gives 45, 40 stays 40.
    if (aSeconds < 60) // in steps of five seconds, rounded up
        return FillPlaceholders(Translate("about %s s left"), {std::to_string((aSeconds + 4) / 5 * 5)});
    // Adding 30 rounds to the nearest minute: 89 s gives 1 min, 90 s gives 2.
    if (aSeconds < 3600)
        return FillPlaceholders(Translate("about %s min left"), {std::to_string((aSeconds + 30) / 60)});
    // Hours round to the nearest too: 5399 s gives 1 h, 5400 s gives 2.
    return FillPlaceholders(Translate("about %s h left"), {std::to_string((aSeconds + 1800) / 3600)});
}

std::string ElapsedText(std::int64_t aSeconds)
{
    // A negative time shows as "0 s".
    aSeconds = std::max<std::int64_t>(aSeconds, 0);
    char text[48];
    // %02lld pads seconds and minutes to two digits: 185 gives "3 min 05 s", 3720 gives "1 h 02
    // min".
    if (aSeconds < 60)
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(aSeconds));
    else if (aSeconds < 3600)
        std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(aSeconds / 60),
                      static_cast<long long>(aSeconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(aSeconds / 3600),
                      static_cast<long long>(aSeconds / 60 % 60));
    return text;
}

void TTimeLeftEstimate::Update(double aElapsed, double aShare)
{
    // Any finite share raises the share shown, even before kFirstAfter; clamped to 0..1, so 1.3
    // counts as 1, and 0.4 after 0.5 leaves 0.5.
    if (std::isfinite(aShare))
        FShareShown = std::max(FShareShown, std::clamp(aShare, 0.0, 1.0));
    // The tests are negated so that NaN, which fails every comparison, is turned away too; a share
    // of 1% or less gives no rate.
    if (!(aElapsed >= kFirstAfter) || !(aShare > 0.01) || !std::isfinite(aElapsed) || !std::isfinite(aShare))
        return;
    // A share above 1 is cut to 1, giving 0 seconds left rather than a negative figure; 0.25 found
    // after 20 s gives raw = 20 * 0.75 / 0.25 = 60 s.
    const double share = std::min(aShare, 1.0);
    // At the rate so far, what is still to be found takes this long.
    const double raw = aElapsed * (1.0 - share) / share;
    // An average over the last few seconds of updates (four a second): a burst of small folders
    // or a slow one moves it gently.
    constexpr double kWeight = 0.1;
    // The first raw figure is taken as it is; each later one moves the average a tenth of the way:
    // smoothed 60 and raw 40 give 58.
    FSmoothed = FSmoothed < 0 ? raw : FSmoothed + kWeight * (raw - FSmoothed);
    // The shown figure only falls: if the smoothed one rises from 58 to 62, 58 stays.
    FShown = FShown < 0 ? FSmoothed : std::min(FShown, FSmoothed);
}

std::optional<int> TTimeLeftEstimate::SharePercent() const
{
    if (FShareShown < 0)
        return std::nullopt;
    // The share is cut, not rounded: 0.996 gives 99, and 1 gives 100, which kRunningPercentMax
    // lowers to 99.
    return std::min(static_cast<int>(FShareShown * 100), kRunningPercentMax);
}

std::optional<std::int64_t> TTimeLeftEstimate::SecondsLeft() const
{
    if (FShown < 0)
        return std::nullopt;
    // llround rounds halves away from zero: 12.5 gives 13; FShown is never negative, since raw is
    // not for a share of at most 1.
    return std::llround(FShown);
}
