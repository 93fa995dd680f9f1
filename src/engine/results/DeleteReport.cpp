// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/DeleteReport.h"

#include "engine/core/AppLog.h"
#include "engine/core/TranslationSupport.h"
#include "engine/scan/FormatSize.h"
#include "platform/FileUtil.h"
#include "platform/StringUtil.h"

#include <iterator>
#include <string_view>

namespace {

// Returns aEnglish unchanged when aTranslate is false, so the same table serves both the log
// (English) and the user (translated).
std::string Text(const char* aEnglish, bool aTranslate) { return aTranslate ? Translate(aEnglish) : aEnglish; }

// The reason's words for each kind of failure, in the order of TDeleteFailureKind.
constexpr const char* kKindTexts[] = {
    "could not be deleted",                                    // shown text
    "folder could not be read",                                // shown text
    "folder was moved or replaced during the run; left alone", // shown text
    "was collected as a file and is a folder now; left alone", // shown text
    "was collected as a folder and is a file now; left alone", // shown text
    "is a symbolic link now; left alone",                      // shown text
    "another drive is mounted here; left alone",               // shown text
    "could not be reached",                                    // shown text
    "there is no trash on its drive; left in place",           // shown text
    "could not be moved to the trash; left in place",          // shown text
};
// Ties the table's length to the enum's last member, so adding a kind without a text fails to
// compile; the order of the entries must still match the enum by hand.
static_assert(std::size(kKindTexts) == static_cast<std::size_t>(TDeleteFailureKind::dfTrash) + 1);

// English only, as it is used just for log entries; any mode other than dmTrash reads as
// "permanently".
const char* ModeText(TDeleteMode aMode) { return aMode == TDeleteMode::dmTrash ? "to the trash" : "permanently"; }

} // namespace

std::string DescribeDeleteFailure(const TDeleteFailure& aFailure, bool aTranslate)
{
    // The kind's numeric value is the index into kKindTexts, so every kind up to dfTrash has
    // exactly one text.
    std::string text = Text(kKindTexts[static_cast<std::size_t>(aFailure.Kind)], aTranslate);
    // A nonzero Code appends ": " and TFileError's own text for that number; a Code of 0 adds
    // nothing.
    if (aFailure.Code != 0)
        text += ": " + TFileError{aFailure.Code, {}}.Text();
    return text;
}

std::string DeleteOutcomeText(TDeleteEnd aEnd, const TDeleteCounters& aCounters)
{
    // deNotRun falls through with deCompleted, so a run that never finished is worded from its
    // counters like a completed one.
    switch (aEnd) {
    case TDeleteEnd::deStopped: return Translate("Stopped");
    case TDeleteEnd::deAborted: return Translate("Ended early: not enough memory");
    case TDeleteEnd::deNotRun:
    case TDeleteEnd::deCompleted: break;
    }
    // For example, FErrors 3 gives "Completed with errors: " followed by 3 as FormatCount writes
    // it.
    if (aCounters.FErrors == 0)
        return Translate("Operation completed");
    return FillPlaceholders(Translate("Completed with errors: %s"),
                            {FormatCount(static_cast<std::uint64_t>(aCounters.FErrors))});
}

// The descriptions here are translated (true), unlike those in LogDeleteResult.
std::string DeleteFailureDetails(const std::vector<TDeleteFailure>& aFailures, std::int64_t aDropped)
{
    std::string text;
    for (const TDeleteFailure& failure : aFailures)
        text += failure.Path + ": " + DescribeDeleteFailure(failure, true) + "\n";
    // Dropped failures are counted by KeepFailure beyond kMaxKeptDeleteFailures; only their number
    // is listed.
    if (aDropped > 0)
        text += FillPlaceholders(Translate("%s more failures were left out of this list."),
                                 {FormatCount(static_cast<std::uint64_t>(aDropped))}) +
            "\n";
    return text;
}

void LogDeleteRequest(const std::vector<TDeleteItem>& aItems, TDeleteMode aMode)
{
    // A single log entry whose items follow the header on "\r\n  " indented lines, each marked
    // folder or file as it was collected.
    std::string entry = std::string("Deletion started (") + ModeText(aMode) + "), " + std::to_string(aItems.size()) +
        " collected items:";
    for (const TDeleteItem& item : aItems)
        entry += std::string("\r\n  ") + (item.IsFolder ? "folder " : "file ") + item.Path;
    AppLog().WriteLog(entry, TLogLevel::All);
}

void LogDeleteResult(TDeleteMode aMode, TDeleteEnd aEnd, const TDeleteCounters& aCounters,
                     const std::vector<TDeleteFailure>& aFailures, std::int64_t aDropped)
{
    const TDeleteCounters& c = aCounters;
    const char* outcome = "completed";
    switch (aEnd) {
    case TDeleteEnd::deStopped: outcome = "stopped by the user"; break;
    case TDeleteEnd::deAborted: outcome = "ended early: not enough memory"; break;
    case TDeleteEnd::deNotRun:
    // A stopped run keeps its own wording even when it had errors; only completed or never-run
    // runs look at FErrors.
    case TDeleteEnd::deCompleted: outcome = c.FErrors == 0 ? "completed" : "completed with errors"; break;
    }
    std::string entry = std::string("Deletion ") + ModeText(aMode) + " " + outcome + ": " + std::to_string(c.FTotal) +
        (aMode == TDeleteMode::dmTrash ? " items" : " files") + ", " + std::to_string(c.FSuccess) + " done, " +
        std::to_string(c.FErrors) + " errors, " + std::to_string(c.FBytes) + " bytes";
    for (const TDeleteFailure& failure : aFailures)
        entry += "\r\n  " + failure.Path + ": " + DescribeDeleteFailure(failure, false);
    if (aDropped > 0)
        entry += "\r\n  ... and " + std::to_string(aDropped) + " more failures";
    // Warnings when anything failed or memory ran out; a clean run, and a stop without errors, log
    // at All.
    AppLog().WriteLog(entry, c.FErrors > 0 || aEnd == TDeleteEnd::deAborted ? TLogLevel::Warnings : TLogLevel::All);
}

void LogDeleteNotStarted(const std::string& aReason)
{
    // Logged at Errors, the highest of the three levels used in this file.
    AppLog().WriteLog("Deletion could not be started: " + aReason, TLogLevel::Errors);
}
