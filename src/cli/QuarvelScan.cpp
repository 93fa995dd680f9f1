// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan: the folder-size scanner on the command line. Results go to stdout, errors to
// stderr; exit 0 on success, 1 when PATH cannot be scanned, 2 for bad arguments.
#include "ExchangeCommands.h"
#include "PlatformReport.h"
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

constexpr const char* kUsage =
    "Usage: quarvel-scan [--min-size BYTES] [--top N] [--progress|--quiet] [--stats] PATH\n"
    "       quarvel-scan [--min-size BYTES] --list [--null] [--progress|--quiet] [--stats] PATH\n"
    "       quarvel-scan [--min-size BYTES] --largest N [--null] [--progress|--quiet] [--stats] PATH\n"
    "       quarvel-scan --unreadable [--null] [--progress|--quiet] [--stats] PATH\n"
    "       quarvel-scan [--min-size BYTES] --compare [--top N|--list [--null]] [--no-save] PATH\n"
    "       quarvel-scan --history PATH\n"
    "       quarvel-scan --export FILE [--quiet] PATH\n"
    "       quarvel-scan [--min-size BYTES] --import FILE [--top N|--list [--null]|--unreadable [--null]]\n"
    "                    [--quiet]\n"
    "       quarvel-scan --drives | --sysinfo | --version | --help\n"
    "\n"
    "Scans the folder PATH and prints its total size, then its N biggest direct subfolders\n"
    "(default 10), biggest first. Sizes count the files' apparent length. Symbolic links are not\n"
    "followed and other mounted file systems are not entered; hidden files count. Nothing is\n"
    "kept unless --save or --compare is given.\n"
    "\n"
    "Options:\n"
    "  --min-size BYTES  count only files bigger than BYTES (default 0: empty files do not count)\n"
    "  --top N           how many subfolders to show (default 10; 0 shows only the total)\n"
    "  --list            print every folder that holds a counted file, one per line, as\n"
    "                    BYTES<TAB>FOLDER: the folders above PATH up to its mount point first\n"
    "                    (they carry PATH's total), then PATH and every folder below it, each\n"
    "                    before the folders in it, sub-folders sorted by name\n"
    "  --largest N       print the N biggest counted files below PATH instead, one per line, as\n"
    "                    BYTES<TAB>FILE, biggest first; files of equal size nearer PATH\n"
    "                    first, then sorted by path; a file with several names (hard links)\n"
    "                    is listed once per name\n"
    "  --unreadable      print every folder below PATH that could not be read, wholly or in part\n"
    "                    (its files are missing from the totals), one per line, as\n"
    "                    FOLDER<TAB>REASON, sorted by path: REASON is the system's text for the\n"
    "                    error ('Permission denied'). Prints nothing when every folder was read\n"
    "  --null            with --list, --largest or --unreadable (alone it implies --list): end\n"
    "                    each line with a NUL byte instead of a newline, for names that hold\n"
    "                    newlines\n"
    "  --progress        show a live line on stderr while the scan runs (files and bytes found,\n"
    "                    time so far and, for a mount point, the share of the drive found and\n"
    "                    the time left), also when stderr is not a terminal; the line is cleared\n"
    "                    at the end. Without this option it is shown only when stderr is a\n"
    "                    terminal. The share is the files and folders found against the drive's\n"
    "                    inodes in use where its file system counts them, else the space the\n"
    "                    files found take on the drive (allocated blocks) against its used\n"
    "                    space; it stays below 100% until the scan ends\n"
    "  --quiet           no live line, and no notes about what the total leaves out (errors\n"
    "                    are still reported)\n"
    "  --stats           at the end, print on stderr how many files the scan saw and how many\n"
    "                    of them it counted (bigger than --min-size), how many folders it read\n"
    "                    and how many could not be read, and how long the scan took\n"
    "  --save            keep the finished scan in the scan history (its folder totals, for a\n"
    "                    later --compare)\n"
    "  --compare         compare the scan with the latest saved scan of PATH with the same\n"
    "                    --min-size: print the change of PATH's total, then the N biggest\n"
    "                    changes among its direct subfolders (--top N), biggest growth first,\n"
    "                    as CHANGE NOW FOLDER, with 'new' and 'gone' for folders that were not\n"
    "                    counted then or are not now; then save the scan (as --save). With no\n"
    "                    earlier scan, say so, print the scan as without --compare and save it\n"
    "  --no-save         with --compare: compare, but keep nothing\n"
    "  --compare --list  print every folder whose total changed, one per line, as\n"
    "                    DELTA<TAB>BYTES<TAB>FOLDER: DELTA the change in bytes (signed), BYTES\n"
    "                    the total now (0 for a folder that is gone); the folders of this scan in\n"
    "                    the order of --list, then those gone\n"
    "  --export FILE     write the scan of PATH to FILE ('-': standard output) in the JSON export\n"
    "                    format 1.2 that ncdu and gdu read ('ncdu -f FILE', 'gdu -f FILE'):\n"
    "                    every folder and file with its apparent size and its disk usage, hard\n"
    "                    links marked; folders that cannot be read are marked read_error, and\n"
    "                    other mounts (other file systems, and other mounts of the same one, as\n"
    "                    bind mounts) excluded (othfs), as a scan leaves them out. Nothing is\n"
    "                    kept in memory but the folders being read, so the largest trees can be\n"
    "                    exported. PATH is checked first (a link is refused); FILE is written\n"
    "                    anew beside itself and put in place when complete, so a failed export\n"
    "                    leaves it as it was; only a regular file (or a link to one) is replaced\n"
    "  --import FILE     read a scan from FILE ('-': standard input) instead of scanning: an\n"
    "                    export of quarvel-scan, 'ncdu -o' or 'gdu -o', also compressed with\n"
    "                    gzip or zstd; then print it as a scan (the total and --top N, or\n"
    "                    --list), counted as a scan counts: apparent sizes, each name once,\n"
    "                    links and special files empty, --min-size applied. The folders are\n"
    "                    those of the export, under its start; the disk is not read\n"
    "  --history         list the saved scans of PATH, newest first: when (UTC), the size limit\n"
    "                    and the total; PATH is not scanned (it may be gone)\n"
    "  --drives          print the drives that this computer has, as the program lists them\n"
    "  --sysinfo         print the system information that the program shows\n"
    "  --                end of options (for a PATH that begins with a dash)\n"
    "  --version         print the program's version\n"
    "  -h, --help        print this help\n"
    "\n"
    "PATH is resolved as the system resolves it: 'link/..' is the parent of the link's target,\n"
    "and a PATH that ends in '/' or '/.' is the folder a link there points to; only a last\n"
    "name without a trailing '/' is taken as a link and not followed.\n"
    "\n"
    "Folders below PATH that cannot be read are left out and counted in a note on stderr (the\n"
    "total is then a lower bound); --unreadable names them. With --import, --unreadable names the\n"
    "folders the export marks read_error (the first 1000 of the file), and a note on stderr\n"
    "counts those it does not name.\n"
    "\n"
    "The scan history lies in $XDG_DATA_HOME/Quarvel/history (~/.local/share/Quarvel/history\n"
    "when XDG_DATA_HOME is not set); it keeps the last 10 scans of each PATH and size limit and\n"
    "one a month for a year, at most 200 MB in all. Files there that are damaged or not the\n"
    "program's are passed over with a note on stderr.\n"
    "\n"
    "Exit status: 0 on success (also when some folders below PATH could not be read), 1 when\n"
    "PATH does not exist, is not a folder or cannot be examined or read (or the scan cannot\n"
    "finish, or cannot be saved), 2 for bad arguments.\n";

struct TOptions {
    std::int64_t FMinSize = 0;
    std::size_t FTop = 10;
    std::optional<std::size_t> FLargest;
    bool FList = false;
    bool FNull = false;
    bool FDrives = false;
    bool FSysInfo = false;
    bool FHelp = false;
    bool FVersion = false;
    bool FUnreadable = false;
    bool FProgress = false;
    bool FQuiet = false;
    bool FStats = false;
    bool FSave = false;
    bool FNoSave = false;
    bool FCompare = false;
    bool FHistory = false;
    bool FCountOptions = false; // --min-size or --top given
    std::optional<std::string> FExport;
    std::optional<std::string> FImport;
    std::optional<std::string> FPath;
};

int UsageError(const std::string& aMessage)
{
    std::fprintf(stderr, "quarvel-scan: %s\n", aMessage.c_str());
    std::fputs("Try 'quarvel-scan --help' for more information.\n", stderr);
    return 2;
}

template <typename T>
bool ParseNumber(std::string_view aText, T& aValue)
{
    if (aText.empty() || aText.front() < '0' || aText.front() > '9')
        return false; // no sign, no blanks
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), aValue);
    return error == std::errc() && end == aText.data() + aText.size();
}

// The options that only switch something on.
constexpr std::pair<std::string_view, bool TOptions::*> kSwitches[] = {
    {"--list", &TOptions::FList},       {"--null", &TOptions::FNull},         {"--drives", &TOptions::FDrives},
    {"--sysinfo", &TOptions::FSysInfo}, {"--progress", &TOptions::FProgress}, {"--quiet", &TOptions::FQuiet},
    {"--stats", &TOptions::FStats},     {"--save", &TOptions::FSave},         {"--no-save", &TOptions::FNoSave},
    {"--compare", &TOptions::FCompare}, {"--history", &TOptions::FHistory},   {"--help", &TOptions::FHelp},
    {"-h", &TOptions::FHelp},           {"--version", &TOptions::FVersion},   {"--unreadable", &TOptions::FUnreadable},
};

bool TakesValue(std::string_view aName)
{
    return aName == "--min-size" || aName == "--top" || aName == "--largest" || aName == "--export" ||
        aName == "--import";
}

// An option given with its value (TakesValue). Returns the exit status to end with, or nothing.
std::optional<int> TakeValue(std::string_view aName, std::string_view aValue, TOptions& aOptions)
{
    aOptions.FCountOptions = aOptions.FCountOptions || aName == "--min-size" || aName == "--top";
    if (aName == "--min-size") {
        if (!ParseNumber(aValue, aOptions.FMinSize))
            return UsageError("--min-size needs a whole number of bytes from 0 to 9223372036854775807, not '" +
                              std::string(aValue) + "'");
    } else if (aName == "--top") {
        if (!ParseNumber(aValue, aOptions.FTop))
            return UsageError("--top needs a whole number from 0, not '" + std::string(aValue) + "'");
    } else if (aName == "--largest") {
        std::size_t count = 0;
        if (!ParseNumber(aValue, count))
            return UsageError("--largest needs a whole number from 0, not '" + std::string(aValue) + "'");
        aOptions.FLargest = count;
    } else if (aName == "--export") {
        aOptions.FExport = std::string(aValue);
    } else {
        aOptions.FImport = std::string(aValue);
    }
    return std::nullopt;
}

// Whether the options given go together, once all are read; the last word on --null and --list.
std::optional<int> CheckCombination(TOptions& aOptions)
{
    if (aOptions.FDrives || aOptions.FSysInfo) {
        if (aOptions.FPath || aOptions.FList || aOptions.FNull || aOptions.FLargest || aOptions.FUnreadable)
            return UsageError("--drives and --sysinfo take no PATH");
        return std::nullopt;
    }
    if (aOptions.FHistory &&
        (aOptions.FCompare || aOptions.FSave || aOptions.FNoSave || aOptions.FList || aOptions.FNull ||
         aOptions.FLargest || aOptions.FUnreadable))
        return UsageError("--history takes no other option but PATH");
    if (aOptions.FExport &&
        (aOptions.FHistory || aOptions.FCompare || aOptions.FSave || aOptions.FNoSave || aOptions.FList ||
         aOptions.FNull || aOptions.FLargest || aOptions.FStats || aOptions.FProgress || aOptions.FCountOptions ||
         aOptions.FUnreadable))
        return UsageError("--export takes no other option but --quiet (it writes every file)");
    if (aOptions.FImport) {
        if (aOptions.FExport || aOptions.FHistory || aOptions.FCompare || aOptions.FSave || aOptions.FNoSave ||
            aOptions.FLargest || aOptions.FStats || aOptions.FProgress)
            return UsageError("--import goes only with --min-size, --top, --list, --unreadable, --null and --quiet");
        if (aOptions.FPath)
            return UsageError("--import takes no PATH");
        if (aOptions.FList && aOptions.FUnreadable)
            return UsageError("--list and --unreadable exclude each other");
        if (aOptions.FNull && !aOptions.FUnreadable)
            aOptions.FList = true;
        return std::nullopt;
    }
    if (aOptions.FUnreadable && (aOptions.FList || aOptions.FLargest || aOptions.FCompare))
        return UsageError("--unreadable goes with neither --list, --largest nor --compare");
    if (aOptions.FCompare && aOptions.FLargest)
        return UsageError("--compare and --largest exclude each other");
    if (aOptions.FNoSave && !aOptions.FCompare)
        return UsageError("--no-save goes with --compare");
    if (aOptions.FNoSave && aOptions.FSave)
        return UsageError("--save and --no-save exclude each other");
    if (aOptions.FList && aOptions.FLargest)
        return UsageError("--list and --largest exclude each other");
    if (aOptions.FNull && !aOptions.FLargest && !aOptions.FUnreadable)
        aOptions.FList = true;
    if (aOptions.FProgress && aOptions.FQuiet)
        return UsageError("--progress and --quiet exclude each other");
    if (!aOptions.FPath)
        return UsageError("no PATH given");
    return std::nullopt;
}

// Returns the exit status to end with, or nothing to go on.
std::optional<int> ParseArguments(int aArgc, char** aArgv, TOptions& aOptions)
{
    bool endOfOptions = false;
    for (int i = 1; i < aArgc; ++i) {
        std::string_view arg = aArgv[i];
        if (endOfOptions || arg.empty() || arg.front() != '-' || arg == "-") {
            if (aOptions.FPath)
                return UsageError("only one PATH may be given");
            aOptions.FPath = std::string(arg);
            continue;
        }
        if (arg == "--") {
            endOfOptions = true;
            continue;
        }
        // "--name=value" or "--name value"
        std::string_view name = arg;
        std::optional<std::string_view> value;
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (TakesValue(name)) {
            if (!value && i + 1 >= aArgc)
                return UsageError("option '" + std::string(name) + "' needs a value");
            if (const std::optional<int> end = TakeValue(name, value ? *value : aArgv[++i], aOptions))
                return end;
            continue;
        }
        if (value)
            return UsageError("option '" + std::string(name) + "' takes no value");
        const auto* known = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                         [name](const auto& aSwitch) { return aSwitch.first == name; });
        if (known == std::end(kSwitches))
            return UsageError("unknown option '" + std::string(arg) + "'");
        aOptions.*(known->second) = true;
    }
    if (aOptions.FHelp) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (aOptions.FVersion) {
        std::printf("quarvel-scan %s\n", GetAppVersion().c_str());
        return 0;
    }
    return CheckCombination(aOptions);
}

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

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point aStart) { return std::chrono::duration<double>(TClock::now() - aStart).count(); }

// One line on stderr that is written over in place ("\r", then blanks over what is left of the
// previous text, so that it works on a terminal and in a file alike).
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
    const TScanProgress counts = aScanner.Progress();
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.2f s", aSeconds);
    const std::string text = "quarvel-scan: " + FilesText(counts.FFiles) + " seen, " + FormatCount(counts.FCounted) +
        " counted, " + FoldersText(counts.FFolders) + ", " + FormatCount(counts.FUnreadable) + " unreadable folders, " +
        (aSeconds < 60 ? std::string(elapsed) : ElapsedText(static_cast<std::int64_t>(aSeconds))) + "\n";
    std::fputs(text.c_str(), stderr);
}

// aText right-aligned in aColumns characters (not bytes: the minus sign takes three).
std::string PadLeft(const std::string& aText, std::size_t aColumns)
{
    const std::size_t columns = CountUtf8Chars(aText);
    return columns >= aColumns ? aText : std::string(aColumns - columns, ' ') + aText;
}

std::size_t Widest(const std::vector<std::string>& aTexts)
{
    std::size_t width = 0;
    for (const std::string& text : aTexts)
        width = std::max(width, CountUtf8Chars(text));
    return width;
}

// Seconds since 1970 (UTC) as "2024-05-01 10:00:00 UTC".
std::string UtcText(std::int64_t aTime)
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
void PrintSkipped(const std::vector<THistorySkipped>& aSkipped, const std::string& aFolder, bool aQuiet)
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
        std::fprintf(stdout, "%s  %s  %s%s\n", UtcText(scans[i].Time).c_str(), limit.c_str(),
                     PadLeft(totals[i], totalWidth).c_str(), scans[i].FutureDated ? "  (dated in the future)" : "");
    }
    return 0;
}

// The newest saved scan of aKey with aSizeLimit, not dated in the future, that can be read; a
// damaged one is passed over (with a note) for the one before it.
std::shared_ptr<const TSavedScan> LatestSaved(const TScanHistory& aHistory, const std::string& aKey,
                                              std::int64_t aSizeLimit, bool aQuiet)
{
    std::vector<THistorySkipped> skipped;
    std::shared_ptr<const TSavedScan> found;
    for (const TSavedScanInfo& info : aHistory.List(aKey, &skipped)) {
        if (info.SizeLimit != aSizeLimit || info.FutureDated) // never later than a scan made now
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

// --import: the export read in and printed as a scan would be.
int ImportAndPrint(const TOptions& aOptions)
{
    std::string error;
    const std::optional<TImportedScan> scan = ImportScanFile(*aOptions.FImport, aOptions.FMinSize, error);
    if (!scan) {
        std::fprintf(stderr, "quarvel-scan: cannot import %s\n", Printable(error).c_str());
        return 1;
    }
    if (aOptions.FUnreadable) {
        std::vector<TUnreadableFolder> folders;
        for (const std::string& key : scan->UnreadableFolders)
            folders.push_back({key, kUnreadableWhenSaved});
        std::sort(folders.begin(), folders.end(),
                  [](const TUnreadableFolder& a, const TUnreadableFolder& b) { return a.Key < b.Key; });
        PrintUnreadable(folders, aOptions.FNull);
        if (!aOptions.FQuiet && scan->Unreadable > folders.size())
            std::fprintf(stderr, "quarvel-scan: the export marks %llu more folders as unreadable\n",
                         static_cast<unsigned long long>(scan->Unreadable - folders.size()));
    } else if (aOptions.FList) {
        PrintList(scan->Folders, aOptions.FNull);
    } else {
        PrintSummary(scan->Folders, scan->RootPath, scan->RootPath, aOptions.FTop);
    }
    if (!aOptions.FQuiet && !aOptions.FUnreadable && scan->Unreadable > 0)
        std::fprintf(stderr, "quarvel-scan: the export marks %llu folders as unreadable; the total is a lower bound\n",
                     static_cast<unsigned long long>(scan->Unreadable));
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("quarvel-scan: cannot write the result\n", stderr);
        return 1;
    }
    return 0;
}

// Whether PATH can be scanned (or exported): the exit status to end with when not, with its
// message; a link is scanned as the empty folder it stands for, with a note.
std::optional<int> CheckStartFolder(const std::string& aPath, const TOptions& aOptions)
{
    std::string reason;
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
        break;
    case TStartKind::skMissing:
        std::fprintf(stderr, "quarvel-scan: cannot scan '%s': %s\n", Printable(aPath).c_str(), reason.c_str());
        return 1;
    case TStartKind::skNotFolder:
        std::fprintf(stderr, "quarvel-scan: cannot scan '%s': it is not a folder\n", Printable(aPath).c_str());
        return 1;
    case TStartKind::skUnreadable:
    case TStartKind::skNoSearch:
        std::fprintf(stderr, "quarvel-scan: cannot read the folder '%s': %s\n", Printable(aPath).c_str(),
                     reason.c_str());
        return 1;
    case TStartKind::skUnexamined:
        std::fprintf(stderr, "quarvel-scan: cannot examine '%s': %s\n", Printable(aPath).c_str(), reason.c_str());
        return 1;
    }
    return std::nullopt;
}

// Scans PATH, with live progress on a terminal (or with --progress); null, with the reason told,
// when the scan could not finish.
std::shared_ptr<TScanner> ScanStart(const std::string& aPath, const std::string& aStartKey, const TOptions& aOptions,
                                    TClock::time_point aStart)
{
    const bool live = aOptions.FProgress || (!aOptions.FQuiet && ::isatty(STDERR_FILENO) == 1);
    // A share of the drive means something only when PATH is a whole drive; it follows every file
    // seen, counted or not.
    std::optional<TDriveToFind> drive;
    if (live) {
        const TDriveInfo info = FindDrive(aStartKey);
        if (info.Path == aStartKey && (info.UsedSpace > 0 || info.UsedInodes > 0))
            drive = TDriveToFind{info.UsedSpace, info.UsedInodes};
    }
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aPath, aOptions.FMinSize, aOptions.FLargest.value_or(TScanner::kLargestFiles));
    if (live)
        WaitShowingProgress(*scanner, aStart, drive);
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
    if (aOptions.FCompare) {
        saved = LatestSaved(history, aScanner.StartKey(), aOptions.FMinSize, aOptions.FQuiet);
        if (!saved && !aOptions.FQuiet)
            std::fprintf(stderr, "quarvel-scan: no earlier scan of '%s' with this size limit to compare with%s\n",
                         Printable(aPath).c_str(), aOptions.FNoSave ? "" : "; this one is saved for the next time");
    }
    if (saved) {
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
        PrintUnreadable(aScanner.UnreadableList(std::numeric_limits<std::size_t>::max()), aOptions.FNull);
    } else {
        PrintSummary(aScanner.Folders(), aStartKey, aPath, aOptions.FTop);
    }
    if (!aOptions.FQuiet)
        PrintNotes(aScanner, aOptions.FUnreadable);
    int status = 0;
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
    if (options.FImport)
        return ImportAndPrint(options);

    const std::string& path = *options.FPath;
    const std::string startKey = FolderKeyOf(path);
    if (options.FHistory)
        return PrintHistory(TScanHistory(), startKey, path, options.FQuiet);
    if (const std::optional<int> refused = CheckStartFolder(path, options))
        return *refused;
    if (options.FExport)
        return ExportCommand(path, *options.FExport, options.FQuiet);

    const TClock::time_point start = TClock::now();
    const std::shared_ptr<TScanner> scanner = ScanStart(path, startKey, options, start);
    if (!scanner)
        return 1;
    const int status = ReportScan(*scanner, scanner, path, startKey, options);
    if (options.FStats)
        PrintStats(*scanner, SecondsSince(start));
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("quarvel-scan: cannot write the result\n", stderr);
        return 1;
    }
    return status;
}
