// SPDX-License-Identifier: GPL-3.0-or-later
// What quarvel-scan prints: a scan's summary, lists, largest files, unreadable folders, notes and
// statistics, its live progress line, the history and comparisons; paths made safe for a terminal.
#pragma once

#include "engine/history/ScanComparison.h"
#include "engine/history/ScanHistory.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using TClock = std::chrono::steady_clock;

// A folder name for the terminal: control characters (which could move the cursor or change
// colours), C1 ones included, whether as UTF-8 or as stray bytes that some terminals take for
// them, are written as \xNN byte by byte; everything else, other invalid UTF-8 included, as it is.
std::string Printable(const std::string& aText);

// Every folder with its total, streamed in the tree's order: no list of all keys is built.
void PrintList(const TFolderTree& aFolders, bool aNull);

// The biggest files, one per line; names as raw bytes, like the folders of --list.
void PrintLargest(const std::vector<TLargeFile>& aFiles, std::size_t aCount, bool aNull);

// The folders that could not be read, one per line as FOLDER<TAB>REASON; names as raw bytes,
// like the folders of --list.
void PrintUnreadable(const std::vector<TUnreadableFolder>& aFolders, bool aNull);

void PrintSummary(const TFolderTree& aFolders, const std::string& aStartKey, const std::string& aShownPath,
                  std::size_t aTop);

// What the totals leave out, said once at the end; aNamed: the unreadable folders were printed.
void PrintNotes(const TScanner& aScanner, bool aNamed);

double SecondsSince(TClock::time_point aStart);

// Waits for the scan, showing what it has found so far about four times a second, and at least
// once, however soon the scan ends. aDrive: the drive when PATH is its mount point; its share
// found and the time left follow the drives screen's rule (FoundShare, TTimeLeftEstimate).
void WaitShowingProgress(const TScanner& aScanner, TClock::time_point aStart, std::optional<TDriveToFind> aDrive);

void PrintStats(const TScanner& aScanner, double aSeconds);

int PrintHistory(const TScanHistory& aHistory, const std::string& aKey, const std::string& aShownPath, bool aQuiet);

// The newest saved scan of aKey with aSizeLimit and the scan rules of fingerprint aRules, not dated in the future, that can be read; a
// damaged one is passed over (with a note) for the one before it.
std::shared_ptr<const TSavedScan> LatestSaved(const TScanHistory& aHistory, const std::string& aKey,
                                              std::int64_t aSizeLimit, std::uint64_t aRules, bool aQuiet);

// The change of the total, then the aTop biggest changes among the direct subfolders (by size of
// the change), biggest growth first.
void PrintComparison(const TScanComparison& aComparison, const std::string& aStartKey, const std::string& aShownPath,
                     std::size_t aTop);

// Every folder whose total changed, one per line, names as raw bytes like --list.
void PrintChangeList(const TScanComparison& aComparison, bool aNull);
