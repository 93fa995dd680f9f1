// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanPrinting.h"

#include "engine/exchange/ImportFile.h"
#include "engine/history/ScanComparison.h"
#include "engine/history/ScanHistory.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "engine/scan/TreeCounts.h"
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

// A folder name for the terminal: control characters (which could move the cursor or change
// colours), C1 ones included, whether as UTF-8 or as stray bytes that some terminals take for
// them, are written as \xNN byte by byte; everything else, other invalid UTF-8 included, as it is.
std::string Printable(const std::string& aText)
{
    std::string out;
    out.reserve(aText.size());
    const auto escape = [&out](unsigned char aByte) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, aByte == '\\' ? "\\\\" : "\\x%02x", aByte);
        out += escaped;
    };
    for (std::size_t i = 0; i < aText.size();) {
        const auto byte = static_cast<unsigned char>(aText[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7f || byte == '\\')
                escape(byte);
            else
                out += aText[i];
            ++i;
            continue;
        }
        const TUtf8Char ch = DecodeUtf8(aText, i);
        if (!ch.Valid) {
            if (byte <= 0x9f)
                escape(byte); // a stray C1 byte
            else
                out += aText[i];
            ++i;
        } else if (ch.CodePoint <= 0x9f) {
            escape(byte); // U+0080 to U+009F
            escape(static_cast<unsigned char>(aText[i + 1]));
            i += 2;
        } else {
            out.append(aText, i, ch.Length);
            i += ch.Length;
        }
    }
    return out;
}

// Every folder with its total, streamed in the tree's order: no list of all keys is built.
void PrintList(const TFolderTree& aFolders, bool aNull)
{
    const char end = aNull ? '\0' : '\n';
    aFolders.VisitFolders([end](std::string_view aKey, std::int64_t aTotal) {
        std::fprintf(stdout, "%lld\t", static_cast<long long>(aTotal));
        std::fwrite(aKey.data(), 1, aKey.size(), stdout);
        std::fputc(end, stdout);
    });
}

// The biggest files, one per line; names as raw bytes, like the folders of --list.
void PrintLargest(const std::vector<TLargeFile>& aFiles, std::size_t aCount, bool aNull)
{
    const char end = aNull ? '\0' : '\n';
    for (std::size_t i = 0; i < std::min(aCount, aFiles.size()); ++i) {
        std::fprintf(stdout, "%lld\t", static_cast<long long>(aFiles[i].Size));
        std::fwrite(aFiles[i].Path.data(), 1, aFiles[i].Path.size(), stdout);
        std::fputc(end, stdout);
    }
}

// The folders that could not be read, one per line as FOLDER<TAB>REASON; names as raw bytes,
// like the folders of --list.
void PrintUnreadable(const std::vector<TUnreadableFolder>& aFolders, bool aNull)
{
    const char end = aNull ? '\0' : '\n';
    for (const TUnreadableFolder& folder : aFolders) {
        std::fwrite(folder.Key.data(), 1, folder.Key.size(), stdout);
        std::fputc('\t', stdout);
        std::fwrite(folder.Reason.data(), 1, folder.Reason.size(), stdout);
        std::fputc(end, stdout);
    }
}

void PrintSummary(const TFolderTree& aFolders, const std::string& aStartKey, const std::string& aShownPath,
                  std::size_t aTop)
{
    const std::int64_t total = aFolders.FolderSize(aStartKey).value_or(0);
    std::vector<std::pair<std::string_view, std::int64_t>> subFolders = aFolders.SubFolders(aStartKey);
    const std::size_t shown = std::min(aTop, subFolders.size());
    std::partial_sort(
        subFolders.begin(), subFolders.begin() + static_cast<std::ptrdiff_t>(shown), subFolders.end(),
        [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    subFolders.resize(shown);

    std::vector<std::string> sizes{FormatSize(total)};
    for (const auto& folder : subFolders)
        sizes.push_back(FormatSize(folder.second));
    std::size_t width = 0;
    for (const std::string& size : sizes)
        width = std::max(width, size.size());
    const int column = static_cast<int>(width);
    std::fprintf(stdout, "%*s  %s\n", column, sizes[0].c_str(), Printable(aShownPath).c_str());
    for (std::size_t i = 0; i < subFolders.size(); ++i)
        std::fprintf(stdout, "%*s    %s\n", column, sizes[i + 1].c_str(),
                     Printable(std::string(subFolders[i].first)).c_str());
}

// What the totals leave out, said once at the end; aNamed: the unreadable folders were printed.
void PrintNotes(const TScanner& aScanner, bool aNamed)
{
    const std::uint64_t unreadable = aNamed ? 0 : aScanner.UnreadableFolders();
    if (unreadable == 1)
        std::fputs("quarvel-scan: 1 folder could not be read; the total is a lower bound\n", stderr);
    else if (unreadable > 1)
        std::fprintf(stderr, "quarvel-scan: %llu folders could not be read; the total is a lower bound\n",
                     static_cast<unsigned long long>(unreadable));
    if (aScanner.Folders().Saturated())
        std::fputs("quarvel-scan: a total reached 9223372036854775807 bytes, the largest that can be counted; "
                   "the true size is larger\n",
                   stderr);
}

double SecondsSince(TClock::time_point aStart) { return std::chrono::duration<double>(TClock::now() - aStart).count(); }

// One line on stderr that is written over in place ("\r", then blanks over what is left of the
// previous text, so that it works on a terminal and in a file alike).
namespace {

class TLiveLine {
public:
    void Show(std::string aText)
    {
        // A line wider than the terminal would wrap, and "\r" would no longer reach its start.
        winsize size{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
            aText = FitColumns(aText, size.ws_col - 1u);
        const std::size_t width = Columns(aText);
        std::string line = "\r" + aText;
        if (width < FWidth)
            line.append(FWidth - width, ' ');
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        FWidth = width;
    }
    void Clear()
    {
        if (FWidth == 0)
            return;
        std::fputs(("\r" + std::string(FWidth, ' ') + "\r").c_str(), stderr);
        std::fflush(stderr);
        FWidth = 0;
    }

private:
    // Characters, not bytes (the text holds no wide characters: digits, letters and units).
    static std::size_t Columns(const std::string& aText) { return CountUtf8Chars(aText); }
    static std::string FitColumns(const std::string& aText, std::size_t aColumns)
    {
        return aText.substr(0, Utf8PrefixLength(aText, aColumns));
    }
    std::size_t FWidth = 0;
};

} // namespace

// Waits for the scan, showing what it has found so far about four times a second, and at least
// once, however soon the scan ends. aDrive: the drive when PATH is its mount point; its share
// found and the time left follow the drives screen's rule (FoundShare, TTimeLeftEstimate).
void WaitShowingProgress(const TScanner& aScanner, TClock::time_point aStart, std::optional<TDriveToFind> aDrive)
{
    TLiveLine line;
    TTimeLeftEstimate estimate;
    auto next = TClock::now();
    for (bool idle = false; !idle;) {
        idle = aScanner.Idle();
        if (idle || TClock::now() >= next) {
            const TScanProgress progress = aScanner.Progress();
            const double elapsed = SecondsSince(aStart);
            std::string text =
                "quarvel-scan: " + FoundSoFarText(progress) + ", " + ElapsedText(static_cast<std::int64_t>(elapsed));
            if (const std::optional<double> share = aDrive ? FoundShare(progress, *aDrive) : std::nullopt) {
                estimate.Update(elapsed, *share);
                text += ", " + UsedShareText(estimate.SharePercent().value_or(0));
                if (const std::optional<std::int64_t> left = estimate.SecondsLeft())
                    text += ", " + TimeLeftText(*left);
            }
            line.Show(text);
            next += std::chrono::milliseconds(250);
        }
        if (!idle)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    line.Clear();
}

void PrintStats(const TScanner& aScanner, double aSeconds)
{
    const TScanProgress progress = aScanner.Progress();
    // The files and folders below PATH as every screen counts them (engine/scan/TreeCounts.h).
    const TTreeCount counts = aScanner.Files() ? CountBelowStart(*aScanner.Files()) : TTreeCount{};
    const std::uint64_t unreadable = aScanner.Files() ? counts.Unreadable : progress.FUnreadable;
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f s", aSeconds);
    const std::string text = "quarvel-scan: " + FilesText(counts.Files) + " seen, " + FormatCount(progress.FCounted) +
        " counted, " + FoldersText(counts.Folders) + ", " + FormatCount(unreadable) + " unreadable folders, " +
        (aSeconds < 60 ? std::string(elapsed) : ElapsedText(static_cast<std::int64_t>(aSeconds)));
    std::string index;
    if (const auto& files = aScanner.Files(); files && files->EntryCount() > 0) {
        char perEntry[32];
        std::snprintf(perEntry, sizeof perEntry, "%.1f",
                      static_cast<double>(files->Bytes()) / static_cast<double>(files->EntryCount()));
        index = ", index " + FormatCount(files->Bytes() / 1024) + " KiB (" + perEntry + " bytes an entry)";
    }
    std::fputs((text + index + "\n").c_str(), stderr);
}

// aText right-aligned in aColumns characters (not bytes: the minus sign takes three).
static std::string PadLeft(const std::string& aText, std::size_t aColumns)
{
    const std::size_t columns = CountUtf8Chars(aText);
    return columns >= aColumns ? aText : std::string(aColumns - columns, ' ') + aText;
}

static std::size_t Widest(const std::vector<std::string>& aTexts)
{
    std::size_t width = 0;
    for (const std::string& text : aTexts)
        width = std::max(width, CountUtf8Chars(text));
    return width;
}

// Seconds since 1970 (UTC) as "2024-05-01 10:00:00 UTC".
static std::string UtcText(std::int64_t aTime)
{
    using namespace std::chrono;
    const sys_seconds time{seconds{aTime}};
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02lld:%02lld:%02lld UTC", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long long>(clock.hours().count()), static_cast<long long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    return text;
}

// Notes about the files of the history that were passed over.
static void PrintSkipped(const std::vector<THistorySkipped>& aSkipped, const std::string& aFolder, bool aQuiet)
{
    if (aQuiet)
        return;
    for (const THistorySkipped& file : aSkipped)
        std::fprintf(stderr, "quarvel-scan: passed over '%s' in the scan history: %s\n",
                     Printable(aFolder + "/" + file.FileName).c_str(), file.Reason.c_str());
}

int PrintHistory(const TScanHistory& aHistory, const std::string& aKey, const std::string& aShownPath, bool aQuiet)
{
    std::vector<THistorySkipped> skipped;
    const std::vector<TSavedScanInfo> scans = aHistory.List(aKey, &skipped);
    PrintSkipped(skipped, aHistory.Folder(), aQuiet);
    if (scans.empty()) {
        if (!aQuiet)
            std::fprintf(stderr, "quarvel-scan: no saved scan of '%s'\n", Printable(aShownPath).c_str());
        return 0;
    }
    std::vector<std::string> limits;
    std::vector<std::string> totals;
    for (const TSavedScanInfo& scan : scans) {
        limits.push_back("--min-size " + std::to_string(scan.SizeLimit));
        totals.push_back(FormatSize(scan.Total.value_or(0)));
    }
    const std::size_t limitWidth = Widest(limits);
    const std::size_t totalWidth = Widest(totals);
    for (std::size_t i = 0; i < scans.size(); ++i) {
        std::string limit = limits[i];
        limit.resize(std::max(limitWidth, limit.size()), ' ');
        char rules[40] = "";
        if (scans[i].Rules != 0)
            std::snprintf(rules, sizeof rules, "  rules %016llx", static_cast<unsigned long long>(scans[i].Rules));
        std::fprintf(stdout, "%s  %s  %s%s%s\n", UtcText(scans[i].Time).c_str(), limit.c_str(),
                     PadLeft(totals[i], totalWidth).c_str(), rules,
                     scans[i].FutureDated ? "  (dated in the future)" : "");
    }
    return 0;
}

// The newest saved scan of aKey with aSizeLimit and the scan rules of fingerprint aRules, not dated in the future, that can be read; a
// damaged one is passed over (with a note) for the one before it.
std::shared_ptr<const TSavedScan> LatestSaved(const TScanHistory& aHistory, const std::string& aKey,
                                              std::int64_t aSizeLimit, std::uint64_t aRules, bool aQuiet)
{
    std::vector<THistorySkipped> skipped;
    std::shared_ptr<const TSavedScan> found;
    for (const TSavedScanInfo& info : aHistory.List(aKey, &skipped)) {
        // Another size limit or other rules count other files; one dated ahead is never later than
        // a scan made now.
        if (info.SizeLimit != aSizeLimit || info.Rules != aRules || info.FutureDated)
            continue;
        std::string error;
        found = aHistory.Load(info, error);
        if (found)
            break;
        skipped.push_back({info.FileName, error});
    }
    PrintSkipped(skipped, aHistory.Folder(), aQuiet);
    return found;
}

// Every folder whose total changed, one per line, names as raw bytes like --list.
void PrintChangeList(const TScanComparison& aComparison, bool aNull)
{
    const char end = aNull ? '\0' : '\n';
    aComparison.VisitChanges([end](std::string_view aKey, const TFolderChange& aChange) {
        std::fprintf(stdout, "%lld\t%lld\t", static_cast<long long>(aChange.Delta()),
                     static_cast<long long>(aChange.Now.value_or(0)));
        std::fwrite(aKey.data(), 1, aKey.size(), stdout);
        std::fputc(end, stdout);
    });
}

// The change of the total, then the aTop biggest changes among the direct subfolders (by size of
// the change), biggest growth first.
void PrintComparison(const TScanComparison& aComparison, const std::string& aStartKey, const std::string& aShownPath,
                     std::size_t aTop)
{
    std::vector<std::pair<std::string_view, TFolderChange>> changes = aComparison.SubFolderChanges(aStartKey);
    std::erase_if(changes, [](const auto& aEntry) { return !aEntry.second.Changed(); });
    const auto magnitude = [](const TFolderChange& aChange) {
        const std::int64_t delta = aChange.Delta();
        return delta == INT64_MIN ? INT64_MAX : std::abs(delta);
    };
    const std::size_t shown = std::min(aTop, changes.size());
    std::partial_sort(changes.begin(), changes.begin() + static_cast<std::ptrdiff_t>(shown), changes.end(),
                      [&](const auto& a, const auto& b) {
                          const std::int64_t ma = magnitude(a.second);
                          const std::int64_t mb = magnitude(b.second);
                          return ma != mb ? ma > mb : a.first < b.first;
                      });
    changes.resize(shown);
    std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
        const std::int64_t da = a.second.Delta();
        const std::int64_t db = b.second.Delta();
        return da != db ? da > db : a.first < b.first;
    });

    const TFolderChange total = aComparison.Change(aStartKey);
    std::vector<std::string> deltas{FormatSignedSize(total.Delta())};
    std::vector<std::string> sizes{FormatSize(total.Now.value_or(0))};
    for (const auto& [name, change] : changes) {
        deltas.push_back(FormatSignedSize(change.Delta()));
        sizes.push_back(change.IsGone() ? "gone" : FormatSize(change.Now.value_or(0)));
    }
    const std::size_t deltaWidth = Widest(deltas);
    const std::size_t sizeWidth = Widest(sizes);
    const TSavedScanInfo& then = aComparison.Then();
    std::fprintf(stdout, "Since the scan of %s (%s then):\n", UtcText(then.Time).c_str(),
                 FormatSize(then.Total.value_or(0)).c_str());
    std::fprintf(stdout, "%s  %s  %s\n", PadLeft(deltas[0], deltaWidth).c_str(), PadLeft(sizes[0], sizeWidth).c_str(),
                 Printable(aShownPath).c_str());
    for (std::size_t i = 0; i < changes.size(); ++i)
        std::fprintf(stdout, "%s  %s    %s%s\n", PadLeft(deltas[i + 1], deltaWidth).c_str(),
                     PadLeft(sizes[i + 1], sizeWidth).c_str(), Printable(std::string(changes[i].first)).c_str(),
                     changes[i].second.IsNew() ? " (new)" : "");
}
