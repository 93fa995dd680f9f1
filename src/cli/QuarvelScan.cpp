// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan: the folder-size scanner on the command line. Results go to stdout, errors to
// stderr; exit 0 on success, 1 when PATH cannot be scanned, 2 for bad arguments.
#include "cli/PlatformReport.h"
#include "platform/FolderWalk.h"
#include "platform/Platform.h"
#include "scan/FormatSize.h"
#include "scan/Scanner.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: quarvel-scan [--min-size BYTES] [--top N] PATH\n"
    "       quarvel-scan [--min-size BYTES] --list [--null] PATH\n"
    "       quarvel-scan --drives | --sysinfo | --help\n"
    "\n"
    "Scans the folder PATH and prints its total size, then its N biggest direct subfolders\n"
    "(default 10), biggest first. Sizes count the files' apparent length. Symbolic links are not\n"
    "followed and other mounted file systems are not entered; hidden files count.\n"
    "\n"
    "Options:\n"
    "  --min-size BYTES  count only files bigger than BYTES (default 0: empty files do not count)\n"
    "  --top N           how many subfolders to show (default 10; 0 shows only the total)\n"
    "  --list            print every folder that holds a counted file, one per line, as\n"
    "                    BYTES<TAB>FOLDER, sorted by folder; the folders above PATH up to its\n"
    "                    mount point are included and carry PATH's total\n"
    "  --null            with --list (implies it): end each line with a NUL byte instead of a\n"
    "                    newline, for names that hold newlines\n"
    "  --drives          print the drives that this computer has, as the program lists them\n"
    "  --sysinfo         print the system information that the program shows\n"
    "  --                end of options (for a PATH that begins with a dash)\n"
    "  -h, --help        print this help\n"
    "\n"
    "Exit status: 0 on success, 1 when PATH does not exist, is not a folder or cannot be read,\n"
    "2 for bad arguments.\n";

struct TOptions {
    std::int64_t FMinSize = 0;
    std::size_t FTop = 10;
    bool FList = false;
    bool FNull = false;
    bool FDrives = false;
    bool FSysInfo = false;
    bool FHelp = false;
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
        const bool takesValue = name == "--min-size" || name == "--top";
        if (!takesValue && value)
            return UsageError("option '" + std::string(name) + "' takes no value");
        if (takesValue && !value) {
            if (i + 1 >= aArgc)
                return UsageError("option '" + std::string(name) + "' needs a value");
            value = aArgv[++i];
        }
        if (name == "--min-size") {
            if (!ParseNumber(*value, aOptions.FMinSize))
                return UsageError("--min-size needs a whole number of bytes from 0 to 9223372036854775807, not '"
                                  + std::string(*value) + "'");
        } else if (name == "--top") {
            if (!ParseNumber(*value, aOptions.FTop))
                return UsageError("--top needs a whole number from 0, not '" + std::string(*value) + "'");
        } else if (name == "--list") {
            aOptions.FList = true;
        } else if (name == "--null") {
            aOptions.FNull = aOptions.FList = true;
        } else if (name == "--drives") {
            aOptions.FDrives = true;
        } else if (name == "--sysinfo") {
            aOptions.FSysInfo = true;
        } else if (name == "--help" || name == "-h") {
            aOptions.FHelp = true;
        } else {
            return UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (aOptions.FHelp) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (aOptions.FDrives || aOptions.FSysInfo) {
        if (aOptions.FPath || aOptions.FList)
            return UsageError("--drives and --sysinfo take no PATH");
        return std::nullopt;
    }
    if (!aOptions.FPath)
        return UsageError("no PATH given");
    return std::nullopt;
}

// A folder name for the terminal: control characters (which could move the cursor or change
// colours) are written as \xNN; everything else, invalid UTF-8 included, as it is.
std::string Printable(const std::string& aText)
{
    std::string out;
    out.reserve(aText.size());
    for (const char c : aText) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || byte == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, byte == '\\' ? "\\\\" : "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

void PrintList(const TFolderList& aList, bool aNull)
{
    std::vector<const TFolderList::value_type*> entries;
    entries.reserve(aList.size());
    for (const auto& entry : aList)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto a, auto b) { return a->first < b->first; });
    const char end = aNull ? '\0' : '\n';
    for (const auto* entry : entries) {
        std::fprintf(stdout, "%lld\t", static_cast<long long>(entry->second));
        std::fwrite(entry->first.data(), 1, entry->first.size(), stdout);
        std::fputc(end, stdout);
    }
}

void PrintSummary(const TFolderList& aList, const std::string& aStartKey, const std::string& aShownPath,
                  std::size_t aTop)
{
    const auto found = aList.find(aStartKey);
    const std::int64_t total = found == aList.end() ? 0 : found->second;

    // Direct subfolders: keys one separator below the start.
    const std::string prefix = !aStartKey.empty() && aStartKey.back() == kPathDelim ? aStartKey : aStartKey + kPathDelim;
    std::vector<std::pair<std::int64_t, std::string_view>> subFolders;
    for (const auto& [key, size] : aList) {
        if (key.size() > prefix.size() && key.starts_with(prefix)
            && key.find(kPathDelim, prefix.size()) == std::string::npos)
            subFolders.emplace_back(size, std::string_view(key).substr(prefix.size()));
    }
    const std::size_t shown = std::min(aTop, subFolders.size());
    std::partial_sort(subFolders.begin(), subFolders.begin() + static_cast<std::ptrdiff_t>(shown),
                      subFolders.end(), [](const auto& a, const auto& b) {
                          return a.first != b.first ? a.first > b.first : a.second < b.second;
                      });
    subFolders.resize(shown);

    std::vector<std::string> sizes{FormatSize(total)};
    for (const auto& folder : subFolders)
        sizes.push_back(FormatSize(folder.first));
    std::size_t width = 0;
    for (const std::string& size : sizes)
        width = std::max(width, size.size());
    const int column = static_cast<int>(width);
    std::fprintf(stdout, "%*s  %s\n", column, sizes[0].c_str(), Printable(aShownPath).c_str());
    for (std::size_t i = 0; i < subFolders.size(); ++i)
        std::fprintf(stdout, "%*s    %s\n", column, sizes[i + 1].c_str(),
                     Printable(std::string(subFolders[i].second)).c_str());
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

    const std::string& path = *options.FPath;
    const std::string startKey = FolderKeyOf(path);
    std::string reason;
    switch (ExamineStartFolder(startKey, reason)) {
    case TStartKind::skFolder:
        break;
    case TStartKind::skLink:
        std::fprintf(stderr, "quarvel-scan: '%s' is a symbolic link; links are not followed, so nothing is counted\n",
                     Printable(path).c_str());
        break;
    case TStartKind::skMissing:
        std::fprintf(stderr, "quarvel-scan: cannot scan '%s': %s\n", Printable(path).c_str(), reason.c_str());
        return 1;
    case TStartKind::skNotFolder:
        std::fprintf(stderr, "quarvel-scan: cannot scan '%s': it is not a folder\n", Printable(path).c_str());
        return 1;
    case TStartKind::skUnreadable:
        std::fprintf(stderr, "quarvel-scan: cannot read the folder '%s': %s\n", Printable(path).c_str(),
                     reason.c_str());
        return 1;
    }

    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(path, options.FMinSize);
    if (!scanner->Wait()) {
        std::fprintf(stderr, "quarvel-scan: the scan of '%s' did not finish\n", Printable(path).c_str());
        return 1;
    }
    if (options.FList)
        PrintList(scanner->FolderList(), options.FNull);
    else
        PrintSummary(scanner->FolderList(), startKey, path, options.FTop);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("quarvel-scan: cannot write the result\n", stderr);
        return 1;
    }
    return 0;
}
