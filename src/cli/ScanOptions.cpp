// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanOptions.h"

#include "engine/app/AppSettings.h"
#include "engine/files/FilterValues.h"
#include "platform/FileUtil.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// Printed to stdout by --help. It describes the combinations that CheckCombination and
// CheckFileQuery enforce and the output formats, so it must change with them.
constexpr const char* kUsage =
    "Usage: quarvel-scan [--min-size BYTES] [--top N] [--progress|--quiet] [--stats] PATH\n"
    "       quarvel-scan [--min-size BYTES] --list [--null] [--progress|--quiet] [--stats] PATH\n"
    "       quarvel-scan [--min-size BYTES] --largest N [--null] [--progress|--quiet] [--stats] PATH\n"
    "       quarvel-scan --unreadable [--null] [--progress|--quiet] [--stats] PATH\n"
    "       quarvel-scan --find PATTERN [--regex] [--whole-path] [-i] [--larger-than SIZE]\n"
    "                    [--older-than DAYS] [--newer-than DAYS] [--type EXT[,EXT]] [--top N]\n"
    "                    [--null] PATH\n"
    "       quarvel-scan --types [--categories] [--top N|--list] PATH\n"
    "       quarvel-scan --ages [--list] PATH\n"
    "       quarvel-scan [--min-size BYTES] --compare [--top N|--list [--null]] [--no-save] PATH\n"
    "       quarvel-scan --history PATH\n"
    "       quarvel-scan --export FILE [--memory-limit SIZE] [--quiet] PATH\n"
    "       quarvel-scan [--min-size BYTES] --import FILE [--top N|--list [--null]|--unreadable [--null]]\n"
    "                    [--quiet]\n"
    "       quarvel-scan --drives | --sysinfo | --version | --help\n"
    "\n"
    "Every command that scans PATH (also --export, --find, --types and --ages) takes the scan\n"
    "rules: [--exclude PATTERN]... [-X FILE] [--exclude-caches] [--exclude-hidden]\n"
    "[-x | --cross-file-systems] [--rules | --no-rules]\n"
    "\n"
    "Scans the folder PATH and prints its total size, then its N biggest direct subfolders\n"
    "(default 10), biggest first. Sizes count the files' apparent length. Symbolic links are not\n"
    "followed and other mounted file systems are not entered; hidden files count (the scan rules\n"
    "below change that). Nothing is kept unless --save or --compare is given.\n"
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
    "  --find PATTERN    print every entry below PATH that is not a folder (each name of a file\n"
    "                    with several names) whose name matches the shell PATTERN as find -name\n"
    "                    matches it ('*', '?', '[...]'; a leading dot is not special), one per\n"
    "                    line as BYTES<TAB>PATH, biggest first, equal sizes by path; links and\n"
    "                    special files count 0 bytes. All of them, or the first N with --top N\n"
    "  --regex           PATTERN is an extended regular expression that must match the whole name\n"
    "  --whole-path      match the path below PATH ('photos/2023/a.jpg') instead of the name\n"
    "  -i                match without regard to case\n"
    "  --larger-than SIZE  only files bigger than SIZE (bytes, or with K, M, G, T: powers of 1024)\n"
    "  --older-than DAYS   only files last changed more than DAYS days ago (a decimal number)\n"
    "  --newer-than DAYS   only files last changed less than DAYS days ago\n"
    "  --type EXT[,EXT]    only regular files with one of these extensions (any case)\n"
    "  --types           print, per extension, the regular files below PATH: size, files and\n"
    "                    share, biggest first (--top N rows; default 10). The extension is what\n"
    "                    follows the last dot of the name when that dot is neither its first nor\n"
    "                    its last character, in lower case. With --list: BYTES<TAB>FILES<TAB>EXT\n"
    "                    for every extension (empty for none)\n"
    "  --categories      with --types: grouped into pictures, videos, music, documents, archives,\n"
    "                    code, programs and libraries, and other\n"
    "  --ages            print the regular files below PATH by when they last changed: the last\n"
    "                    twelve months one by one, then by year, in local time. With --list:\n"
    "                    BYTES<TAB>FILES<TAB>YYYY-MM for every month that has files\n"
    "  --disk-usage      count the space files take on the drive instead of their length, as du\n"
    "                    does: folders' own space too, and a file with several names once\n"
    "  --null            with --list, --largest, --unreadable or --find (alone it implies --list): end\n"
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
    "  --stats           at the end, print on stderr how many files the scan saw below PATH\n"
    "                    (regular files, as find -type f lists them) and how many of them it\n"
    "                    counted (bigger than --min-size), how many folders lie below PATH (as\n"
    "                    find -mindepth 1 -type d lists them) and how many could not be read,\n"
    "                    and how long the scan took\n"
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
    "                    bind mounts) excluded (othfs), as a scan leaves them out. The record\n"
    "                    of every file stays in memory up to half of the memory free (or\n"
    "                    --memory-limit); the rest goes to a scratch file beside FILE (for '-',\n"
    "                    in TMPDIR or /var/tmp) that vanishes with the program, so trees larger\n"
    "                    than memory can be exported. PATH is checked first (a link is\n"
    "                    refused); FILE is written anew beside itself and put in place when\n"
    "                    complete, so a failed export leaves it as it was; only a regular file\n"
    "                    (or a link to one) is replaced. A FILE whose name ends in .gz is\n"
    "                    written compressed with gzip, one ending in .zst with zstd\n"
    "  --memory-limit SIZE  with --export: keep at most SIZE of the record of every file in\n"
    "                    memory (bytes, or with K, M, G, T); the folders always stay there\n"
    "  --import FILE     read a scan from FILE ('-': standard input) instead of scanning: an\n"
    "                    export of quarvel-scan, 'ncdu -o' or 'gdu -o', also compressed with\n"
    "                    gzip or zstd; then print it as a scan (the total and --top N, or\n"
    "                    --list), counted as a scan counts: apparent sizes, each name once,\n"
    "                    links and special files empty, --min-size applied. The folders are\n"
    "                    those of the export, under its start; the disk is not read\n"
    "  --history         list the saved scans of PATH, newest first: when (UTC), the size limit\n"
    "                    and the total, and the fingerprint of the scan rules it was made with\n"
    "                    if any; PATH is not scanned (it may be gone)\n"
    "\n"
    "Scan rules (what the scan leaves out: it is not counted, not in the totals, the biggest\n"
    "files, --find, --types or --ages; an export marks it excluded, as ncdu does):\n"
    "  --exclude PATTERN   leave out every file and folder whose path, or any part of its path\n"
    "                    after a '/', matches the shell PATTERN, as ncdu's --exclude does: '*'\n"
    "                    and '?' match '/' too, so 'node_modules' and '*.o' leave out such names\n"
    "                    anywhere, 'build/tmp' a folder tmp in a folder build, '/srv/cache' that\n"
    "                    path alone. A folder left out is not entered. May be given many times\n"
    "  -X, --exclude-from FILE  --exclude for every line of FILE (a CR at the end of a line and\n"
    "                    empty lines are passed over)\n"
    "  --exclude-caches  leave out folders that hold a file CACHEDIR.TAG starting with the\n"
    "                    signature that marks a cache folder\n"
    "  --exclude-hidden  leave out files and folders whose names start with '.'\n"
    "  -x, --one-file-system  stay on the file system of PATH: other mounts are not entered\n"
    "                    (the default)\n"
    "  --cross-file-systems  enter other file systems mounted below PATH; the kernel's pseudo\n"
    "                    file systems (proc, sysfs, ...) are never entered. The last of -x and\n"
    "                    this option wins\n"
    "  --rules           apply the program's saved scan rules too (those turned on)\n"
    "  --no-rules        apply only the rules given here (the default, so that a script gives\n"
    "                    the same result whatever the program's settings)\n"
    "A scan is compared (--compare) only with saved scans made with the same rules. A PATH that\n"
    "the rules leave out itself is refused.\n"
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

// Parses a whole decimal number of type T, all of aText or nothing. For example, "12" gives 12,
// while "12k", " 12", "+12" and "-1" fail, and a value too large for T fails as out of range.
template <typename T>
bool ParseNumber(std::string_view aText, T& aValue)
{
    // std::from_chars accepts a leading '-' for signed types, so demanding a digit first is what
    // keeps negative numbers out.
    if (aText.empty() || aText.front() < '0' || aText.front() > '9')
        return false; // no sign, no blanks
    const auto [end, error] = std::from_chars(aText.data(), aText.data() + aText.size(), aValue);
    // Both conditions are needed: no range error, and nothing left over after the digits.
    return error == std::errc() && end == aText.data() + aText.size();
}

// The options that only switch something on.
constexpr std::pair<std::string_view, bool TOptions::*> kSwitches[] = {
    {"--list", &TOptions::FList},
    {"--null", &TOptions::FNull},
    {"--drives", &TOptions::FDrives},
    {"--sysinfo", &TOptions::FSysInfo},
    {"--progress", &TOptions::FProgress},
    {"--quiet", &TOptions::FQuiet},
    {"--stats", &TOptions::FStats},
    {"--save", &TOptions::FSave},
    {"--no-save", &TOptions::FNoSave},
    {"--compare", &TOptions::FCompare},
    {"--history", &TOptions::FHistory},
    {"--help", &TOptions::FHelp},
    {"-h", &TOptions::FHelp},
    {"--version", &TOptions::FVersion},
    {"--unreadable", &TOptions::FUnreadable},
    {"--regex", &TOptions::FRegex},
    {"--whole-path", &TOptions::FWholePath},
    {"-i", &TOptions::FIgnoreCase},
    {"--types", &TOptions::FTypes},
    {"--categories", &TOptions::FCategories},
    {"--ages", &TOptions::FAges},
    {"--disk-usage", &TOptions::FDiskUsage},
    {"--exclude-caches", &TOptions::FExcludeCaches},
    {"--exclude-hidden", &TOptions::FExcludeHidden},
};

// The scan-rule switches of which the last given wins; false for another name.
bool TakeRuleSwitch(std::string_view aName, TOptions& aOptions)
{
    // Each name overwrites the same field, so on "-x --cross-file-systems" the later one wins. The
    // singular "--cross-file-system" is accepted as well.
    if (aName == "-x" || aName == "--one-file-system")
        aOptions.FCrossFileSystems = false;
    else if (aName == "--cross-file-systems" || aName == "--cross-file-system")
        aOptions.FCrossFileSystems = true;
    else if (aName == "--rules" || aName == "--no-rules")
        aOptions.FSavedRules = aName == "--rules";
    else
        return false;
    // Even --no-rules and -x, which only restate the defaults, count as rule options. They are
    // therefore refused with --import, --history, --drives and --sysinfo.
    aOptions.FRuleOptions = true;
    return true;
}

// -X FILE: a pattern a line; the exit status to end with when FILE cannot be read.
std::optional<int> TakeExcludeFile(std::string_view aFile, TOptions& aOptions)
{
    // 16u << 20 is 16 MiB. An EFBIG code from ReadSmallFile is reported as this limit, and any
    // other code as the system's text.
    constexpr std::size_t kMaxBytes = 16u << 20;
    std::string text;
    const std::string file(aFile);
    if (const TFileError error = ReadSmallFile(file, text, kMaxBytes)) {
        const std::string why = error.Code == EFBIG ? "it is larger than 16 MiB" : std::strerror(error.Code);
        return UsageError("--exclude-from: cannot read " + file + ": " + why);
    }
    std::size_t from = 0;
    // The line number advances for every line, empty ones included, so an error names the line as
    // an editor shows it.
    for (std::size_t number = 1; from < text.size(); ++number) {
        std::size_t end = text.find('\n', from);
        // A last line without a final newline is still taken.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        // Every trailing CR goes, so a file with CRLF line ends gives the same patterns. For
        // example, "a\r\r" becomes "a".
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        // For the last line, end is text.size(), so from passes the end and the loop stops.
        from = end + 1;
        // A line that is empty, or was only CRs, is passed over without a pattern.
        if (line.empty())
            continue;
        // Each pattern is checked before it is stored. The first bad line ends parsing with status
        // 2, naming the file and the line.
        if (const std::optional<std::string> problem = PatternProblem(line))
            return UsageError("--exclude-from: " + file + ", line " + std::to_string(number) + ": " + *problem);
        // FExcludes also holds the patterns of earlier --exclude and -X options. The cap is
        // checked before the push, so the count never exceeds kMaxScanPatterns through a file.
        if (aOptions.FExcludes.size() == kMaxScanPatterns)
            return UsageError("--exclude-from: " + file + " holds more than " + std::to_string(kMaxScanPatterns) +
                              " patterns, more than a scan applies at once");
        aOptions.FExcludes.push_back(std::move(line));
    }
    return std::nullopt;
}

// Names that take a value, either after '=' or as the next argument. TakeValue's last branch takes
// any name listed here that it does not match before as --import, so a new name needs its own
// branch there.
bool TakesValue(std::string_view aName)
{
    return aName == "--min-size" || aName == "--top" || aName == "--largest" || aName == "--export" ||
        aName == "--import" || aName == "--find" || aName == "--larger-than" || aName == "--older-than" ||
        aName == "--newer-than" || aName == "--type" || aName == "--memory-limit" || aName == "--exclude" ||
        aName == "-X" || aName == "--exclude-from";
}

// A filter of --find given with its value: the exit status to end with when it is no such value.
std::optional<int> TakeFilter(std::string_view aName, std::string_view aValue, TOptions& aOptions)
{
    std::string error;
    // Set for any filter, so CheckFileQuery can refuse the filters when --find is not given.
    aOptions.FFiltered = true;
    if (aName == "--larger-than") {
        // The optional is assigned and then tested. ParseSize fills error when it returns nothing.
        if (!(aOptions.FFilter.LargerThan = ParseSize(aValue, error)))
            return UsageError("--larger-than: " + error);
    } else if (aName == "--type") {
        const auto types = ParseExtensions(aValue, error);
        if (!types)
            return UsageError("--type: " + error);
        // A later --type replaces the extensions of an earlier one rather than adding to them.
        aOptions.FFilter.Types = *types;
    } else {
        // Only --older-than and --newer-than reach this branch, since TakeValue sends just the
        // four filter names here.
        const std::optional<TDayLimit> days = ParseDays(aValue, error);
        if (!days)
            return UsageError(std::string(aName) + ": " + error);
        (aName == "--older-than" ? aOptions.FFilter.OlderThan : aOptions.FFilter.NewerThan) = days;
    }
    return std::nullopt;
}

// An option given with its value (TakesValue). Returns the exit status to end with, or nothing.
std::optional<int> TakeValue(std::string_view aName, std::string_view aValue, TOptions& aOptions)
{
    // Both flags only ever turn true. FCountOptions lets --export refuse --min-size and --top, and
    // FTopGiven records whether --top was given at all.
    aOptions.FCountOptions = aOptions.FCountOptions || aName == "--min-size" || aName == "--top";
    aOptions.FTopGiven = aOptions.FTopGiven || aName == "--top";
    if (aName == "--larger-than" || aName == "--older-than" || aName == "--newer-than" || aName == "--type")
        return TakeFilter(aName, aValue, aOptions);
    // All three forms count as scan rules, -X and --exclude-from as well as --exclude.
    if (aName == "--exclude" || aName == "-X" || aName == "--exclude-from") {
        aOptions.FRuleOptions = true;
        if (aName != "--exclude")
            return TakeExcludeFile(aValue, aOptions);
        // The pattern is stored unchecked here. CheckCombination checks all the rules together
        // through ScanRulesOf(...).Problem().
        aOptions.FExcludes.emplace_back(aValue);
    } else if (aName == "--find") {
        // A later --find replaces an earlier one. Syntax, case and whole-path are filled in by
        // CheckFileQuery, because --regex, -i and --whole-path may come after --find.
        aOptions.FFind = TNameQuery{.Pattern = std::string(aValue)};
    } else if (aName == "--min-size") {
        // Only plain digits are accepted, so "--min-size 1K" is refused, unlike --larger-than.
        if (!ParseNumber(aValue, aOptions.FMinSize))
            return UsageError("--min-size needs a whole number of bytes from 0 to 9223372036854775807, not '" +
                              std::string(aValue) + "'");
    } else if (aName == "--top") {
        if (!ParseNumber(aValue, aOptions.FTop))
            return UsageError("--top needs a whole number from 0, not '" + std::string(aValue) + "'");
    } else if (aName == "--largest") {
        // Parsed into a local first, so FLargest stays empty on bad input. Once set, even to 0, it
        // selects the --largest output in ReportScan.
        std::size_t count = 0;
        if (!ParseNumber(aValue, count))
            return UsageError("--largest needs a whole number from 0, not '" + std::string(aValue) + "'");
        aOptions.FLargest = count;
    } else if (aName == "--export") {
        aOptions.FExport = std::string(aValue);
    } else if (aName == "--memory-limit") {
        std::string error;
        const std::optional<std::int64_t> limit = ParseSize(aValue, error);
        if (!limit)
            return UsageError("--memory-limit: " + error);
        // The parsed size is stored as an unsigned 64-bit number of bytes.
        aOptions.FMemoryLimit = static_cast<std::uint64_t>(*limit);
    } else {
        // Reached by --import, the only TakesValue name not matched above.
        aOptions.FImport = std::string(aValue);
    }
    return std::nullopt;
}

// Whether the questions about files (--find, --types, --ages) and their options go together.
std::optional<int> CheckFileQuery(TOptions& aOptions)
{
    // The number of file-query modes given. More than one is refused just below.
    const int queries = (aOptions.FFind ? 1 : 0) + (aOptions.FTypes ? 1 : 0) + (aOptions.FAges ? 1 : 0);
    if (queries > 1)
        return UsageError("--find, --types and --ages exclude each other");
    // These modifiers only shape --find, so without it they are refused rather than ignored.
    if (!aOptions.FFind && (aOptions.FRegex || aOptions.FWholePath || aOptions.FIgnoreCase || aOptions.FFiltered))
        return UsageError("--regex, --whole-path, -i, --larger-than, --older-than, --newer-than and --type go with "
                          "--find");
    if (aOptions.FCategories && !aOptions.FTypes)
        return UsageError("--categories goes with --types");
    // --disk-usage is refused with the modes that read or write saved or exported scans.
    if (aOptions.FDiskUsage &&
        (aOptions.FImport || aOptions.FExport || aOptions.FCompare || aOptions.FSave || aOptions.FHistory))
        return UsageError("--disk-usage goes with neither --import, --export, --compare, --save nor --history");
    // Without a query, the checks below do not apply, and CheckCombination goes on with its own.
    if (queries == 0)
        return std::nullopt;
    // FMinSize starts at 0, so an explicit "--min-size 0" passes here.
    if (aOptions.FMinSize != 0)
        return UsageError("--min-size goes not with --find, --types or --ages (--find has --larger-than)");
    if (aOptions.FImport || aOptions.FExport || aOptions.FCompare || aOptions.FSave || aOptions.FHistory ||
        aOptions.FLargest || aOptions.FUnreadable || aOptions.FDrives || aOptions.FSysInfo)
        return UsageError("--find, --types and --ages go with neither --import, --export, --compare, --save, "
                          "--history, --largest nor --unreadable");
    // --find prints one record a line already, so --list is refused with it. --null stays allowed
    // with --find.
    if (aOptions.FFind && aOptions.FList)
        return UsageError("--find prints a list already; --null ends its records with NUL");
    // For --types and --ages, --null shapes only the --list output.
    if (aOptions.FNull && !aOptions.FFind && !aOptions.FList)
        return UsageError("--null goes with --find or --list");
    if (aOptions.FFind) {
        // The matcher is built here, once all arguments are read, so that --regex, -i and
        // --whole-path apply wherever they stood on the line. A pattern that does not compile,
        // such as a bad regular expression, ends with status 2.
        aOptions.FFind->Syntax = aOptions.FRegex ? TPatternSyntax::psRegex : TPatternSyntax::psShell;
        aOptions.FFind->IgnoreCase = aOptions.FIgnoreCase;
        aOptions.FFind->WholePath = aOptions.FWholePath;
        std::string error;
        aOptions.FFindMatcher = TNameMatcher::Create(*aOptions.FFind, error);
        if (!aOptions.FFindMatcher)
            return UsageError("--find: " + error);
    }
    // Every file query scans PATH, so it needs one.
    if (!aOptions.FPath)
        return UsageError("no PATH given");
    return std::nullopt;
}

// Whether the options given go together, once all are read; the last word on --null and --list.
std::optional<int> CheckCombination(TOptions& aOptions)
{
    // Scan rules need a scan of PATH. Each mode named here reads no folder tree.
    if (aOptions.FRuleOptions && (aOptions.FImport || aOptions.FHistory || aOptions.FDrives || aOptions.FSysInfo))
        return UsageError("the scan rules (--exclude, -X, --exclude-caches, --exclude-hidden, -x, "
                          "--cross-file-systems, --rules, --no-rules) go with a scan of PATH, not with --import, "
                          "--history, --drives or --sysinfo");
    // With --rules, building the rules also reads the program's saved scan rules, so a problem in
    // them is reported here as a usage error.
    if (aOptions.FRuleOptions)
        if (const std::optional<std::string> problem = ScanRulesOf(aOptions).Problem())
            return UsageError("--exclude: " + *problem);
    // CheckFileQuery returns nothing both for a valid query and when no query is given. It is the
    // branch below that tells the two apart.
    if (const std::optional<int> refused = CheckFileQuery(aOptions))
        return refused;
    // A query skips every later check except --progress against --quiet. --top, for example, stays
    // allowed with --find.
    if (aOptions.FFind || aOptions.FTypes || aOptions.FAges) {
        if (aOptions.FProgress && aOptions.FQuiet)
            return UsageError("--progress and --quiet exclude each other");
        return std::nullopt;
    }
    if (aOptions.FDrives || aOptions.FSysInfo) {
        // Options that shape a scan's output are refused. Others, such as --top, are passed over.
        if (aOptions.FPath || aOptions.FList || aOptions.FNull || aOptions.FLargest || aOptions.FUnreadable)
            return UsageError("--drives and --sysinfo take no PATH");
        return std::nullopt;
    }
    // --history only lists saved scans, so options that shape a scan or save one are refused.
    if (aOptions.FHistory &&
        (aOptions.FCompare || aOptions.FSave || aOptions.FNoSave || aOptions.FList || aOptions.FNull ||
         aOptions.FLargest || aOptions.FUnreadable))
        return UsageError("--history takes no other option but PATH");
    // The limit concerns only the export's scratch records.
    if (aOptions.FMemoryLimit && !aOptions.FExport)
        return UsageError("--memory-limit goes with --export");
    // FCountOptions stands for --min-size and --top here. An export writes every file, so neither
    // applies.
    if (aOptions.FExport &&
        (aOptions.FHistory || aOptions.FCompare || aOptions.FSave || aOptions.FNoSave || aOptions.FList ||
         aOptions.FNull || aOptions.FLargest || aOptions.FStats || aOptions.FProgress || aOptions.FCountOptions ||
         aOptions.FUnreadable))
        return UsageError("--export takes no other option but --memory-limit and --quiet (it writes every file)");
    // An import has no disk scan, so the options that need one, or that save, are refused.
    if (aOptions.FImport) {
        if (aOptions.FExport || aOptions.FHistory || aOptions.FCompare || aOptions.FSave || aOptions.FNoSave ||
            aOptions.FLargest || aOptions.FStats || aOptions.FProgress)
            return UsageError("--import goes only with --min-size, --top, --list, --unreadable, --null and --quiet");
        if (aOptions.FPath)
            return UsageError("--import takes no PATH");
        if (aOptions.FList && aOptions.FUnreadable)
            return UsageError("--list and --unreadable exclude each other");
        // --null alone implies --list. With --unreadable it ends that list's lines instead.
        if (aOptions.FNull && !aOptions.FUnreadable)
            aOptions.FList = true;
        return std::nullopt;
    }
    // --unreadable picks its own output, so it is refused with the other output choices.
    if (aOptions.FUnreadable && (aOptions.FList || aOptions.FLargest || aOptions.FCompare))
        return UsageError("--unreadable goes with neither --list, --largest nor --compare");
    if (aOptions.FCompare && aOptions.FLargest)
        return UsageError("--compare and --largest exclude each other");
    // --no-save only lifts the save that --compare does on its own.
    if (aOptions.FNoSave && !aOptions.FCompare)
        return UsageError("--no-save goes with --compare");
    if (aOptions.FNoSave && aOptions.FSave)
        return UsageError("--save and --no-save exclude each other");
    if (aOptions.FList && aOptions.FLargest)
        return UsageError("--list and --largest exclude each other");
    // --null without --largest or --unreadable turns on --list. For example, "--compare --null"
    // prints the change list with NUL ends.
    if (aOptions.FNull && !aOptions.FLargest && !aOptions.FUnreadable)
        aOptions.FList = true;
    // Checked last for scans, after --null has settled the output mode.
    if (aOptions.FProgress && aOptions.FQuiet)
        return UsageError("--progress and --quiet exclude each other");
    if (!aOptions.FPath)
        return UsageError("no PATH given");
    return std::nullopt;
}

} // namespace

// The patterns come first, then the cache-tag, hidden and other-mounts rules, then any saved
// rules. Both CheckCombination and main call this, so with --rules the settings file is read each
// time.
TScanRules ScanRulesOf(const TOptions& aOptions)
{
    TScanRules rules;
    for (const std::string& pattern : aOptions.FExcludes)
        rules.Add({TScanRuleKind::rkPattern, pattern, true});
    if (aOptions.FExcludeCaches)
        rules.Add({TScanRuleKind::rkCacheTag, {}, true});
    if (aOptions.FExcludeHidden)
        rules.Add({TScanRuleKind::rkHidden, {}, true});
    // The rkOtherMounts rule is added only for --cross-file-systems. Without it the scan stays on
    // one file system, the default.
    if (aOptions.FCrossFileSystems)
        rules.Add({TScanRuleKind::rkOtherMounts, {}, true});
    if (aOptions.FSavedRules)
        rules.Append(TAppSettings::LoadScanRules(TAppSettings::SettingsFileName()));
    return rules;
}

// Prints the message and a hint on stderr and returns 2, the exit status for bad arguments, which
// callers pass straight up.
int UsageError(const std::string& aMessage)
{
    std::fprintf(stderr, "quarvel-scan: %s\n", aMessage.c_str());
    std::fputs("Try 'quarvel-scan --help' for more information.\n", stderr);
    return 2;
}

std::optional<int> ParseArguments(int aArgc, char** aArgv, TOptions& aOptions)
{
    // After "--", every later argument, even one starting with a dash, is taken as PATH.
    bool endOfOptions = false;
    for (int i = 1; i < aArgc; ++i) {
        std::string_view arg = aArgv[i];
        // An empty argument, a lone "-" and any argument without a leading dash are taken as PATH.
        // A second PATH is refused.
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
        // Only a long option splits at its first '='. "--exclude=a=b" gives the value "a=b", while
        // "-X=f" stays whole and ends as an unknown option.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (TakesValue(name)) {
            // A name that takes a value cannot be the last argument without '='.
            if (!value && i + 1 >= aArgc)
                return UsageError("option '" + std::string(name) + "' needs a value");
            // The next argument is consumed as the value even when it starts with a dash, so
            // "--find -x" searches for names matching "-x".
            if (const std::optional<int> end = TakeValue(name, value ? *value : aArgv[++i], aOptions))
                return end;
            continue;
        }
        // A switch given as "--name=value" is refused rather than having the value silently
        // dropped.
        if (value)
            return UsageError("option '" + std::string(name) + "' takes no value");
        // The rule switches are tried before kSwitches, because they set more than one bool and
        // their last use wins.
        if (TakeRuleSwitch(name, aOptions))
            continue;
        const auto* known = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                         [name](const auto& aSwitch) { return aSwitch.first == name; });
        if (known == std::end(kSwitches))
            return UsageError("unknown option '" + std::string(arg) + "'");
        // Sets the bool that the table names through a member pointer. Repeating a switch changes
        // nothing.
        aOptions.*(known->second) = true;
        // --exclude-caches and --exclude-hidden live in kSwitches, but they are scan rules, so
        // they mark FRuleOptions here.
        aOptions.FRuleOptions = aOptions.FRuleOptions || name == "--exclude-caches" || name == "--exclude-hidden";
    }
    // Help and version are looked at only after every argument has been read. An unknown option or
    // a bad value therefore still ends with status 2, while combination checks do not stop --help
    // or --version.
    if (aOptions.FHelp) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (aOptions.FVersion) {
        std::printf("quarvel-scan %s\n", GetAppVersion().c_str());
        return 0;
    }
    // The combinations are checked only now, when every option is known, since their order on the
    // command line is free.
    return CheckCombination(aOptions);
}
