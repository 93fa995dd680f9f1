// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExchangeCommands.h"
#include "ScanPrinting.h"

#include "engine/core/TranslationSupport.h"
#include "engine/exchange/ExportFile.h"
#include "engine/exchange/ExportIndex.h"
#include "engine/exchange/NcduWriter.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/Platform.h"
#include "platform/SystemName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

namespace {

// The export on standard output: nothing there to keep or remove when it fails.
int ExportToStandardOutput(const TFileIndex& aIndex, const TScanRules& aRules, TExportCounts& aCounts)
{
    // The writer streams to stdout. Begin is given the program name, the version, the current time
    // in seconds, the computer's name and the rules before any entry is written.
    TNcduWriter writer(stdout);
    writer.Begin("quarvel", GetAppVersion(), static_cast<std::int64_t>(std::time(nullptr)), GetComputerName(), &aRules);
    // A write failure during the index walk arrives as std::system_error. Output already sent
    // cannot be taken back, so only the failure is reported.
    try {
        ExportIndex(aIndex, writer, aCounts);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "quarvel-scan: the export on standard output is incomplete: %s\n", e.what());
        return 1;
    }
    // errno is cleared so that a code left by earlier calls is not blamed for this failure. The
    // writer's own error code wins, then errno from fflush, and EIO is reported when neither gives
    // a code.
    errno = 0;
    if (!writer.Finish() || std::fflush(stdout) != 0) {
        const int code = writer.Error() != 0 ? writer.Error() : errno;
        std::fprintf(stderr, "quarvel-scan: cannot write to standard output: %s\n",
                     std::strerror(code != 0 ? code : EIO));
        return 1;
    }
    return 0;
}

// The scan the export is written from: every entry of the tree, kept by the walk (beyond aSpill's
// budget in a scratch file).
std::shared_ptr<TScanner> ScanToExport(const std::string& aPath, const TEntrySpillRule& aSpill,
                                       const TScanRules& aRules)
{
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->SpillFiles(aSpill);
    scanner->SetRules(aRules);
    scanner->Scan(aPath, 0, 0);
    // Success needs both Wait returning true and a file index. Otherwise the reason is the scan's
    // failure text if it failed, or a generic "did not finish".
    if (scanner->Wait() && scanner->Files()) {
        // Told even with --quiet: the memory bound asked for was not kept.
        const std::string& failure = scanner->Files()->Entries().SpillFailure();
        // A spill failure still counts as success: the scan is exported and only this warning is
        // added.
        if (!failure.empty())
            std::fprintf(stderr,
                         "quarvel-scan: no scratch file could be written (%s); the record stayed in memory, beyond "
                         "the memory limit\n",
                         Printable(failure).c_str());
        return scanner;
    }
    const std::string why =
        scanner->Failed() ? ScanFailedText(scanner->Failure()) : Translate("the scan did not finish");
    std::fprintf(stderr, "quarvel-scan: cannot export '%s': %s\n", Printable(aPath).c_str(), why.c_str());
    return nullptr;
}

} // namespace

int ExportCommand(const std::string& aPath, const std::string& aFile, std::optional<std::uint64_t> aMemoryLimit,
                  bool aQuiet, const TScanRules& aRules)
{
    // The counts are filled by whichever export path runs, and read at the end for the
    // unreadable-folder note.
    TExportCounts counts;
    std::string reason;
    // The folder and FILE are checked, and FILE's new file made, before anything is scanned or
    // written: a target that cannot be written costs no walk.
    if (!CanExportFolder(aPath, reason)) {
        std::fprintf(stderr, "quarvel-scan: cannot export '%s': %s\n", Printable(aPath).c_str(), reason.c_str());
        return 1;
    }
    std::unique_ptr<TExportTarget> target;
    // "-" opens no target, so target stays null, and that later selects the standard-output path.
    if (aFile != "-" && !(target = TExportTarget::Open(aFile, reason))) {
        std::fprintf(stderr, "quarvel-scan: cannot write '%s': %s\n", Printable(aFile).c_str(), reason.c_str());
        return 1;
    }
    const std::shared_ptr<TScanner> scanner = ScanToExport(aPath, ExportSpillRule(aFile, aMemoryLimit), aRules);
    if (!scanner)
        return 1;
    if (!target) {
        if (const int status = ExportToStandardOutput(*scanner->Files(), scanner->Rules(), counts); status != 0)
            return status;
    } else {
        // All three failure outcomes share one message and exit status 1; the reason text is the
        // one Write filled in.
        switch (target->Write(*scanner->Files(), scanner->Rules(), ExportCompressionOf(aFile), counts, reason)) {
        case TExportEnd::eeSaved: break;
        case TExportEnd::eeFolderFailed:
        case TExportEnd::eeCancelled:
        case TExportEnd::eeWriteFailed:
            std::fprintf(stderr, "quarvel-scan: cannot write '%s': %s; it is left as it was\n",
                         Printable(aFile).c_str(), reason.c_str());
            return 1;
        }
    }
    // Unreadable folders are not an error: the status stays 0, and aQuiet suppresses only this
    // note.
    if (!aQuiet && counts.Unreadable > 0)
        std::fprintf(stderr, "quarvel-scan: %llu folders could not be read (marked read_error)\n",
                     static_cast<unsigned long long>(counts.Unreadable));
    return 0;
}
