// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan: the folder-size scanner on the command line. Results go to stdout, errors to
// stderr; exit 0 on success, 1 when PATH cannot be scanned, 2 for bad arguments.
#include "ExchangeCommands.h"
#include "FileQueries.h"
#include "PlatformReport.h"
#include "ScanOptions.h"
#include "ScanPrinting.h"
#include "engine/exchange/ImportFile.h"
#include "engine/history/ScanComparison.h"
#include "engine/history/ScanHistory.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/Drives.h"
#include "platform/FolderWalk.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// --import: the export read in and printed as a scan would be.
int ImportAndPrint(const TOptions& aOptions)
{
    // ImportScanFile applies --min-size while reading, so the folders printed below already leave
    // out the small files. On failure it fills error, and the run ends with status 1 before
    // anything reaches stdout.
    std::string error;
    const std::optional<TImportedScan> scan = ImportScanFile(*aOptions.FImport, aOptions.FMinSize, error);
    if (!scan) {
        std::fprintf(stderr, "quarvel-scan: cannot import %s\n", Printable(error).c_str());
        return 1;
    }
    if (aOptions.FUnreadable) {
        std::vector<TUnreadableFolder> folders;
        // The export gives no reason text for a folder, so each named folder gets the fixed reason
        // kUnreadableWhenSaved.
        for (const std::string& key : scan->UnreadableFolders)
            folders.push_back({key, kUnreadableWhenSaved});
        // Sorted by key, so the output is in path order, as --unreadable prints after a real scan.
        std::sort(folders.begin(), folders.end(),
                  [](const TUnreadableFolder& a, const TUnreadableFolder& b) { return a.Key < b.Key; });
        PrintUnreadable(folders, aOptions.FNull);
        // The export may count more unreadable folders than it names. For example, 1500 marked and
        // 1000 named gives a note of 500 more.
        if (!aOptions.FQuiet && scan->Unreadable > folders.size())
            std::fprintf(stderr, "quarvel-scan: the export marks %llu more folders as unreadable\n",
                         static_cast<unsigned long long>(scan->Unreadable - folders.size()));
    } else if (aOptions.FList) {
        PrintList(scan->Folders, aOptions.FNull);
    } else {
        // There is no disk path behind an import, so the export's root serves both as the start
        // key and as the shown path.
        PrintSummary(scan->Folders, scan->RootPath, scan->RootPath, aOptions.FTop);
    }
    // With --unreadable the list itself already tells of these folders, so this note is given only
    // for the other outputs.
    if (!aOptions.FQuiet && !aOptions.FUnreadable && scan->Unreadable > 0)
        std::fprintf(stderr, "quarvel-scan: the export marks %llu folders as unreadable; the total is a lower bound\n",
                     static_cast<unsigned long long>(scan->Unreadable));
    // Flushing before the notes makes a failed write to stdout (a full disk or a closed pipe) end
    // with status 1. Notes are printed only after the result is written.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("quarvel-scan: cannot write the result\n", stderr);
        return 1;
    }
    if (!aOptions.FQuiet) // a total that reached the largest figure, times that are no calendar time
        for (const std::string& note : ImportedScanNotes(*scan))
            std::fprintf(stderr, "quarvel-scan: %s\n", Printable(note).c_str());
    return 0;
}

// Whether PATH can be scanned (or exported): the exit status to end with when not, with its
// message; a link is scanned as the empty folder it stands for, with a note.
std::optional<int> CheckStartFolder(const std::string& aPath, const TOptions& aOptions)
{
    std::string reason;
    // StartPathOf turns PATH into the form that ExamineStartFolder classifies. The reason string
    // is filled only for the kinds that print it.
    switch (ExamineStartFolder(StartPathOf(aPath), reason)) {
    case TStartKind::skFolder: break;
    case TStartKind::skLink:
        if (aOptions.FExport) {
            // An export of nothing would say the folder is empty: refused before FILE is touched.
            std::fprintf(stderr, "quarvel-scan: cannot export '%s': it is a symbolic link; links are not followed\n",
                         Printable(aPath).c_str());
            return 1;
        }
        if (!aOptions.FQuiet)
            std::fprintf(stderr,
                         "quarvel-scan: '%s' is a symbolic link; links are not followed, so nothing is counted\n",
                         Printable(aPath).c_str());
        // A link falls through to nullopt, so main goes on and scans it, counting nothing.
        break;
    case TStartKind::skMissing:
        std::fprintf(stderr, "quarvel-scan: cannot scan '%s': %s\n", Printable(aPath).c_str(), reason.c_str());
        return 1;
    case TStartKind::skNotFolder:
        std::fprintf(stderr, "quarvel-scan: cannot scan '%s': it is not a folder\n", Printable(aPath).c_str());
        return 1;
    case TStartKind::skUnreadable:
    // Both kinds print the same message, with the system's reason.
    case TStartKind::skNoSearch:
        std::fprintf(stderr, "quarvel-scan: cannot read the folder '%s': %s\n", Printable(aPath).c_str(),
                     reason.c_str());
        return 1;
    case TStartKind::skUnexamined:
        std::fprintf(stderr, "quarvel-scan: cannot examine '%s': %s\n", Printable(aPath).c_str(), reason.c_str());
        return 1;
    }
    // nullopt tells main to go on with the scan.
    return std::nullopt;
}

// Scans PATH, with live progress on a terminal (or with --progress); null, with the reason told,
// when the scan could not finish.
std::shared_ptr<TScanner> ScanStart(const std::string& aPath, const std::string& aStartKey, const TOptions& aOptions,
                                    const TScanRules& aRules, TClock::time_point aStart)
{
    // --progress shows the live line even when stderr is not a terminal. Without it, the line
    // appears only on a terminal and never with --quiet. ParseArguments refuses --progress
    // together with --quiet.
    const bool live = aOptions.FProgress || (!aOptions.FQuiet && ::isatty(STDERR_FILENO) == 1);
    // A share of the drive means something only when PATH is a whole drive; it follows every file
    // seen, counted or not.
    std::optional<TDriveToFind> drive;
    if (live) {
        // A share is computed only when PATH is itself the mount point of its drive and the drive
        // reports some used space or inodes. Otherwise the share would have nothing to be measured
        // against.
        const TDriveInfo info = FindDrive(aStartKey);
        if (info.Path == aStartKey && (info.UsedSpace > 0 || info.UsedInodes > 0))
            drive = TDriveToFind{info.UsedSpace, info.UsedInodes};
    }
    // Disk usage and the rules are set before Scan, which is followed by the waits, so they are in
    // force for the whole scan.
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    if (aOptions.FDiskUsage)
        scanner->MeasureDiskUsage();
    scanner->SetRules(aRules);
    // Without --largest, the scanner still keeps its default number of biggest files,
    // kLargestFiles.
    scanner->Scan(aPath, aOptions.FMinSize, aOptions.FLargest.value_or(TScanner::kLargestFiles));
    if (live)
        WaitShowingProgress(*scanner, aStart, drive);
    // Wait returns true only for a finished scan. The three messages below tell apart running out
    // of descriptors, another failure and a scan that did not finish.
    if (scanner->Wait())
        return scanner;
    if (scanner->Failure() == TScanner::TFailure::sfNoDescriptors)
        std::fprintf(stderr, "quarvel-scan: the scan of '%s' ran out of file descriptors; no total is given\n",
                     Printable(aPath).c_str());
    else if (scanner->Failed())
        std::fprintf(stderr, "quarvel-scan: %s ('%s'); no total is given\n", ScanFailedText(scanner->Failure()).c_str(),
                     Printable(aPath).c_str());
    else
        std::fprintf(stderr, "quarvel-scan: the scan of '%s' did not finish\n", Printable(aPath).c_str());
    return nullptr;
}

// Prints what the options ask of a finished scan and saves it to the history when asked; the
// exit status.
int ReportScan(const TScanner& aScanner, const std::shared_ptr<TScanner>& aShared, const std::string& aPath,
               const std::string& aStartKey, const TOptions& aOptions)
{
    TScanHistory history;
    std::shared_ptr<const TSavedScan> saved;
    // A saved scan is taken as comparable only with the same start key, the same --min-size and
    // the same rules fingerprint.
    if (aOptions.FCompare) {
        saved =
            LatestSaved(history, aScanner.StartKey(), aOptions.FMinSize, aScanner.RulesFingerprint(), aOptions.FQuiet);
        if (!saved && !aOptions.FQuiet)
            std::fprintf(stderr,
                         "quarvel-scan: no earlier scan of '%s' with this size limit and these scan rules to compare "
                         "with%s\n",
                         Printable(aPath).c_str(), aOptions.FNoSave ? "" : "; this one is saved for the next time");
    }
    if (saved) {
        // The comparison takes the folders through the shared pointer, so it can keep the scan's
        // data alive for as long as it needs them.
        const TScanComparison comparison(TScanComparison::FoldersOf(aShared), saved);
        if (aOptions.FList)
            PrintChangeList(comparison, aOptions.FNull);
        else
            PrintComparison(comparison, aScanner.StartKey(), aPath, aOptions.FTop);
    } else if (aOptions.FList) {
        if (!aOptions.FCompare)
            PrintList(aScanner.Folders(), aOptions.FNull);
    } else if (aOptions.FLargest) {
        PrintLargest(aScanner.LargestFiles(), *aOptions.FLargest, aOptions.FNull);
    } else if (aOptions.FUnreadable) {
        // The largest size_t value asks for every unreadable folder, with no cut-off.
        PrintUnreadable(aScanner.UnreadableList(std::numeric_limits<std::size_t>::max()), aOptions.FNull);
    } else {
        PrintSummary(aScanner.Folders(), aStartKey, aPath, aOptions.FTop);
    }
    // FUnreadable is passed so that the notes can leave out what the printed list already says.
    if (!aOptions.FQuiet)
        PrintNotes(aScanner, aOptions.FUnreadable);
    int status = 0;
    // --compare saves unless --no-save is given. A failed save turns the status to 1 even though
    // the result has already been printed.
    if (aOptions.FSave || (aOptions.FCompare && !aOptions.FNoSave)) {
        std::string error;
        if (!history.Save(aScanner, TScanHistory::NowUtcSeconds(), error)) {
            std::fprintf(stderr, "quarvel-scan: cannot save the scan to the history: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    TOptions options;
    // A status here means help, version or a usage error (2), and the program ends with it.
    if (const std::optional<int> status = ParseArguments(argc, argv, options))
        return *status;
    if (options.FDrives || options.FSysInfo) {
        int status = 0;
        if (options.FDrives)
            status = PrintDrives(stdout);
        if (options.FSysInfo && status == 0)
            status = PrintSysInfo(stdout);
        return status;
    }
    // Import must come before FPath is read, since ParseArguments refuses a PATH with --import.
    if (options.FImport)
        return ImportAndPrint(options);

    // Every remaining mode has passed the "no PATH given" checks in ParseArguments, so FPath is
    // set here.
    const std::string& path = *options.FPath;
    const std::string startKey = FolderKeyOf(path);
    // History is listed before the start folder is checked, so the saved scans of a PATH that is
    // gone can still be listed.
    if (options.FHistory)
        return PrintHistory(TScanHistory(), startKey, path, options.FQuiet);
    if (const std::optional<int> refused = CheckStartFolder(path, options))
        return *refused;
    const TScanRules rules = ScanRulesOf(options);
    // Refused when the rules leave out PATH itself, because the scan would count nothing.
    if (const std::optional<TScanRule> excluding = rules.ExcludingStart(startKey)) {
        std::fprintf(stderr, "quarvel-scan: %s\n", StartExcludedText(Printable(path), *excluding).c_str());
        return 1;
    }
    // Export runs after the start-folder check, so a link is refused before FILE is touched.
    if (options.FExport)
        return ExportCommand(path, *options.FExport, options.FMemoryLimit, options.FQuiet, rules);

    // The same start time feeds the live line's elapsed time and the --stats duration.
    const TClock::time_point start = TClock::now();
    const std::shared_ptr<TScanner> scanner = ScanStart(path, startKey, options, rules, start);
    if (!scanner)
        return 1;
    const bool query = options.FFind || options.FTypes || options.FAges;
    // At most one of --find, --types and --ages is set (CheckFileQuery). Any of them replaces the
    // usual report.
    const int status = query ? RunFileQuery(*scanner, options) : ReportScan(*scanner, scanner, path, startKey, options);
    // Stats are printed whatever the status of the report or query.
    if (options.FStats)
        PrintStats(*scanner, SecondsSince(start));
    // A final flush catches write errors that happened after the last output call.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("quarvel-scan: cannot write the result\n", stderr);
        return 1;
    }
    return status;
}
