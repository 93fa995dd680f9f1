// SPDX-License-Identifier: GPL-3.0-or-later
// What a drives-list entry does and shows, without any widget: the minimum-file-size steps, the
// state changes of one entry, and the geometry and colours of its bar. The drives screen only
// shows what these functions decide.
#pragma once

#include "engine/core/AppTypes.h"
#include "engine/core/BusyBar.h"
#include "engine/scan/ScanProgressText.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// ---- Minimum file size ------------------------------------------------------------------------

struct TFileSizeStep {
    std::string_view Caption; // English text, translated where it is shown
    std::uint32_t Colour;     // 0xAARRGGBB of the caption
    std::int64_t Limit;       // bytes; a file counts only if it is larger
};

inline constexpr int kFileSizeStepCount = 6;

// The step of a track-bar position; positions outside 0..5 are clamped to the nearest step.
const TFileSizeStep& GetFileSizeStep(int aPosition);

// ---- Entry states -----------------------------------------------------------------------------

// Starts a new scan on the record: in progress, bar at the start, aScanner in place of the
// previous scanner. A previous scanner that is still walking is stopped, since nobody will read
// its result; one that has finished is left as it is (a results view may still hold it).
void BeginScan(TScanItemInfo& aItem, std::shared_ptr<TScanner> aScanner);

// The cancel button: stops the record's scanner (if any) and makes the entry ready again. The
// stopped scanner stays in the record until the next BeginScan replaces it.
void CancelScan(TScanItemInfo& aItem);

enum class TTickResult : std::uint8_t {
    trNothing,      // neither scanning nor just finished
    trScanFinished, // the scanner reported done: the entry is now isScanDone
    trBusyMoved,    // still scanning: the busy index moved one step
    trScanFailed,   // the scan could not finish (no file handles left): the entry is ready again
};

// One tick of the progress timer for one entry. A finished scanner wins over a cancel that came
// after it finished but before this tick.
TTickResult TickEntry(TScanItemInfo& aItem);

// "View" shows the results: only a finished entry with its scanner.
bool CanShowResults(const TScanItemInfo& aItem);
// "Rescan" in the drop-down menu.
bool CanRescan(const TScanItemInfo& aItem);
// "Remove from list": only added folders, and never while they scan (their drop-down button is
// hidden then; this also guards a menu that was opened before the scan started).
bool CanRemove(const TScanItemInfo& aItem);

// Which parts of an entry are visible, and the English caption of its button.
struct TEntryLook {
    bool ScanVisible = true;        // "Scan"/"View" with the drop-down button
    bool CancelVisible = false;     // "Cancel"
    bool ProgressVisible = false;   // the bar and its text
    bool Busy = false;              // the bar is the busy bar (else the used-space bar)
    std::string_view ButtonCaption; // "Scan", "View" or "Cancel"
};
TEntryLook GetEntryLook(const TScanItemInfo& aItem);

// ---- Detail line of a scan ------------------------------------------------------------------

// What a scan of the entry can be measured against: a drive's used space and inodes in use (see
// FoundShare for the rule); nothing for a folder, or a drive that reports neither. The share
// follows every file the scan sees, counted or not, so any size limit (aFileSizeLimit) will do.
std::optional<TDriveToFind> UsedSpaceToFind(const TScanItemInfo& aItem, std::int64_t aFileSizeLimit);

// How often the detail line of a scanning entry is written again (the bar moves every tick).
inline constexpr double kDetailRefreshSeconds = 0.25;

// What a scanning entry says: in its detail line "1 234 567 files, 83.2 GB" (FoundSoFarText), for
// a drive followed by ", 45% found" (FoundShare, as aEstimate shows it: at most 99%, never going
// back); under its busy bar, once aEstimate has one, "about 40 s left" (else BarText is empty, and
// the bar says "Scanning..."). The detail line is too narrow for both. aElapsed: seconds since the
// scan started; aEstimate (one per scan) is fed here, once per refresh.
struct TScanningTexts {
    std::string Detail;
    std::string BarText;
};
TScanningTexts ScanningTexts(const TScanProgress& aProgress, std::optional<TDriveToFind> aDrive, double aElapsed,
                             TTimeLeftEstimate& aEstimate);

// ---- Bars -------------------------------------------------------------------------------------

// Used part of a drive as df's Use% counts it, aUsed / (aUsed + aAvailable), 0..1 (0 for a drive
// with neither).
float UsedSpaceRatio(std::int64_t aUsed, std::int64_t aAvailable);

// The used-space bar: from the left edge to the used part, rounded to whole units.
TBarMargins UsedSpaceBarMargins(float aRatio, float aTrackWidth);

// Green up to 80 % used, orange above 80 %, red above 90 %.
TBarColours UsedSpaceColours(float aRatio);
