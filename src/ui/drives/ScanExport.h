// SPDX-License-Identifier: GPL-3.0-or-later
// "Save Scan...": a finished scan written out as an export (the JSON format that quarvel-scan
// --export writes and other disk tools read), from the scan's record of every file, on a worker
// thread, while a modal dialog shows how far it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QString;
class TScanner;
class QWidget;

// Writes the scan aScanner of aFolder to aFile while a dialog over aParent's window shows the
// files written out of aExpectedFiles (the scan's file count; 0: not known) and offers "Cancel".
// The tree is written as the scan found it; a scan kept without its record of every file (one
// read back from the history) has its folder scanned again first. The export goes to a temporary
// file beside aFile that replaces aFile only once it is complete and on disk (a link at aFile is
// followed; a name ending in ".gz" or ".zst" is written compressed); a cancelled or failed save
// removes it and leaves an existing aFile as it was. A failure is logged and told in a message box
// naming the file and the reason; a save that had to mark unreadable folders says so. A finished
// save is logged. True only when aFile is in place: the caller confirms it with ScanSavedNotice.
bool SaveScanExport(QWidget* aParent, const std::shared_ptr<const TScanner>& aScanner, const std::string& aFolder,
                    const std::string& aFile, std::uint64_t aExpectedFiles);

// The short notice that confirms a finished save to aFile, in the interface language.
QString ScanSavedNotice(const std::string& aFile);

// For tests: called on the worker thread each time the walk reports its progress, before it
// looks for a cancel (empty: nothing). Set it before SaveScanExport, not during one.
void SetScanExportProgressHook(std::function<void()> aHook);
