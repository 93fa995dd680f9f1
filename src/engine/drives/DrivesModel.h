// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen without its widgets: the entries of the list (drives, added folders, saved
// scans opened from files) with their scans, the rules for adding, scanning and removing them,
// and what an entry's detail line and drop-down menu say. The screen draws what this decides and
// keeps only the widgets and the texts of the current language.
#pragma once

#include "engine/core/AppTypes.h"
#include "engine/core/BusyBar.h"
#include "engine/drives/DriveEntries.h"
#include "engine/drives/ScanKeeping.h"
#include "engine/exchange/ImportFile.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "engine/scan/TreeCounts.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One entry of the list.
struct TDriveEntry {
    TScanItemInfo Info;
    std::string PathText; // an added folder's or a saved scan's path, shown after it (cut first)
    // The running scan: when it started and when its detail line was last written, its estimate.
    double ScanStart = 0;
    double DetailWritten = 0;
    TTimeLeftEstimate Estimate;
    std::string BarText; // under the busy bar in place of "Scanning...", when not empty
    TBusyBarPosition Busy;
    bool ReturnToResults = false; // a rescan for the results screen: back there when it finishes
    // The counts of the whole scan once a folder of it was scanned again (the refreshed scanner
    // knows the counts of that folder's walk only).
    std::optional<TScanProgress> ScanCounts;
    // The finished scan against the one kept before it, once the history has told.
    std::optional<TScanGrowth> Growth;
    // A saved scan whose file does not say which scan rules it was made with: it is compared with
    // no other scan, and kept in no history.
    bool RulesUnknown = false;
    // The files and folders of the finished scan's record (engine/scan/TreeCounts.h), counted
    // once for the record they were counted from.
    std::shared_ptr<const TFileIndex> CountedRecord;
    TTreeCount RecordCounts;
    // While a saved scan's file is read: set to stop the reading.
    std::shared_ptr<std::atomic<bool>> OpenStop;

    // A saved scan, or a file being read as one: shown, never acted on.
    bool IsSaved() const;
};

// What an entry's detail line says, after its caption.
struct TEntryDetail {
    std::optional<std::string> Counts; // nothing: the entry's own words (a drive's size and kind, a file's name)
    std::string CountsShort;           // the counts of a finished scan without their folders, for a narrow line
    std::optional<TScanGrowth> Growth; // said after the counts
    std::string Warning;               // unreadable folders, or why the last scan failed
    std::string WarningShort;          // the number of unreadable folders, where the line is narrow
};

// What the drop-down menu offers for an entry (null: the entry is gone, nothing is enabled). A
// saved scan offers "Scan this folder here" in place of rescanning, opening and showing info.
struct TEntryMenu {
    bool Saved = false;
    bool Rescan = false;
    bool ScanHere = false;
    bool Remove = false;
    bool OpenAndInfo = false;
    bool SaveScan = false;
};
TEntryMenu MenuOf(const TDriveEntry* aEntry);

// The file name "Save Scan..." suggests: the folder's last part and the day, "home-2026-12-13.json"
// ("root-..." for "/"). aIsoDay: YYYY-MM-DD.
std::string SuggestedScanFileName(const std::string& aPath, const std::string& aIsoDay);

// How a folder the user picked was taken.
enum class TFolderAdded : std::uint8_t {
    faNew,          // a new entry at the end of the list
    faListed,       // the folder is in the list already
    faListedAsDrive // the folder is a drive in the list
};

class TDrivesModel {
public:
    // The running scans' progress (TScanner::Progress), a steady clock in seconds, and the counts
    // of a finished scan's record of every file (CountBelowStart).
    struct TSources {
        std::function<TScanProgress(const TScanner&)> Progress;
        std::function<double()> Seconds;
        std::function<TTreeCount(const TFileIndex&)> RecordCounts;
    };
    explicit TDrivesModel(TSources aSources);
    // Nobody can see a running scan once the list is gone: it is stopped rather than left walking
    // the disk, and a file being read stops being read. A finished scanner is left alone (the
    // results screen may still show it).
    ~TDrivesModel();
    TDrivesModel(const TDrivesModel&) = delete;
    TDrivesModel& operator=(const TDrivesModel&) = delete;

    std::size_t Count() const { return FEntries.size(); }
    TDriveEntry& At(std::size_t aIndex) const { return *FEntries.at(aIndex); }
    // Whether aEntry is still in the list (and, with aStop, still reads the file it was read for).
    bool Holds(const TDriveEntry* aEntry, const std::shared_ptr<std::atomic<bool>>& aStop = {}) const;
    // The entry of aPath made here (aSavedFrom empty) or opened from the file aSavedFrom.
    TDriveEntry* Find(const std::string& aPath, const std::string& aSavedFrom = {}) const;
    // The entry of a saved scan opened (or being read) from aFile.
    TDriveEntry* FindSavedScan(const std::string& aFile) const;

    // A drive, unless a listed entry has its path already (null then).
    TDriveEntry* AddDrive(const TDriveInfo& aDrive);
    // A picked folder (its leading links resolved as the platform does): a new entry, or the one
    // that lists it already.
    TDriveEntry& AddFolder(const std::string& aPicked, TFolderAdded& aHow);
    // The entry of a saved scan's file while it is read ("Opening..."): busy, with a stop flag.
    TDriveEntry& AddSavedScan(const std::string& aFile);
    // The file of aEntry was read: the entry now shows that scan, which the next tick finishes.
    void SavedScanOpened(TDriveEntry& aEntry, TOpenedScan aOpened);
    // Removes aEntry; the path it was added with can be added again.
    void Remove(const TDriveEntry* aEntry);

    // Starts aScanner's scan on the entry (BeginScan), its detail line and bar from the start.
    void StartScan(TDriveEntry& aEntry, std::shared_ptr<TScanner> aScanner);
    // The cancel button. A saved scan's file being read stops being read; true: the entry has
    // nothing left to show and goes (Remove).
    bool Cancel(TDriveEntry& aEntry);
    // The entry whose scan "Rescan" on the results screen means: the first made here with exactly
    // aItem's path; none for a saved scan.
    TDriveEntry* RescanTarget(const TScanItemInfo& aItem) const;
    // A folder of a finished scan was scanned again on the results screen: the entry of that scan
    // (null if none) now holds the new scanner, keeps the whole scan's counts, and its growth since
    // the kept scan follows the new total.
    TDriveEntry* Refreshed(const TScanItemInfo& aItem);
    // Every entry no longer takes the user back to the results when its rescan ends.
    void ForgetReturns();
    bool AnyScanning() const;

    // One tick of the progress timer for an entry: its state (TickEntry), its busy bar moved, and
    // in aDetailDue whether its detail line is due to be written again.
    TTickResult Tick(TDriveEntry& aEntry, bool& aDetailDue);
    // What the entry's detail line says now (for a running scan: fed to its estimate, once per
    // refresh).
    TEntryDetail DetailOf(TDriveEntry& aEntry);
    // The figures of the entry's finished scan as a whole (the first scan's, after a refresh), as
    // its walk (or its file) gave them: every entry that is not a folder among the files.
    TScanProgress ScanCounts(const TDriveEntry& aEntry) const;
    // What its detail line counts: its files, folders and unreadable folders as every screen counts
    // them (TreeCounts.h) from its record of every file, the rest as ScanCounts.
    TScanProgress ShownCounts(TDriveEntry& aEntry) const;

private:
    TSources FSources;
    std::vector<std::unique_ptr<TDriveEntry>> FEntries;
    std::vector<std::string> FPaths; // as added; a duplicate is refused by the platform's rule
};
