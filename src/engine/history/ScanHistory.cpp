// SPDX-License-Identifier: GPL-3.0-or-later
// The scan history's folder: names, saving, listing, retention. See ScanHistory.h.
#include "engine/history/ScanHistory.h"

#include "engine/core/AppLog.h"
#include "platform/FileUtil.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <tuple>

namespace {

namespace fs = std::filesystem;

// scan-PPPPPPPPPPPPPPPP-LLLLLLLLLLLLLLLL-TTTTTTTTTTTTTTTT-NNNNNNNN.qvh: the path's hash, the size
// limit, the time and the order of saving within that second, in hexadecimal, so that retention needs no file opened.
constexpr std::string_view kPrefix = "scan-";
constexpr std::string_view kSuffix = ".qvh";
constexpr std::size_t kNameLength = 5 + 16 + 1 + 16 + 1 + 16 + 1 + 8 + 4;
// A save that was cut off leaves its temporary file (the name and a suffix); it goes when older.
constexpr auto kLeftoverAge = std::chrono::hours(1);
// A whole file is read only up to this size (the store never writes a bigger one).
constexpr std::uint64_t kMaxFileSize = TScanHistory::kMaxBytes;

struct TStoredName {
    std::uint64_t PathHash = 0;
    std::int64_t SizeLimit = 0;
    std::int64_t Time = 0;
};

// The folders of the stores of other machines' scans (OtherMachine).
constexpr std::string_view kOtherMachinePrefix = "machine-";

std::uint64_t PathHash(std::string_view aPath)
{
    // FNV-1a: the same on every platform and in every version, as file names must be.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : aPath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string Hex(std::uint64_t aValue, int aDigits)
{
    std::string out(static_cast<std::size_t>(aDigits), '0');
    for (int i = aDigits; i-- > 0; aValue >>= 4)
        out[static_cast<std::size_t>(i)] = "0123456789abcdef"[aValue & 15];
    return out;
}

bool ParseHex(std::string_view aText, std::uint64_t& aValue)
{
    aValue = 0;
    for (const char c : aText) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        aValue = (aValue << 4) | static_cast<std::uint64_t>(digit);
    }
    return true;
}

std::optional<TStoredName> ParseName(std::string_view aName)
{
    if (aName.size() != kNameLength || !aName.starts_with(kPrefix) || !aName.ends_with(kSuffix))
        return std::nullopt;
    std::uint64_t hash = 0;
    std::uint64_t limit = 0;
    std::uint64_t time = 0;
    std::uint64_t random = 0;
    if (aName[21] != '-' || aName[38] != '-' || aName[55] != '-' || !ParseHex(aName.substr(5, 16), hash) ||
        !ParseHex(aName.substr(22, 16), limit) || !ParseHex(aName.substr(39, 16), time) ||
        !ParseHex(aName.substr(56, 8), random))
        return std::nullopt;
    return TStoredName{hash, static_cast<std::int64_t>(limit), static_cast<std::int64_t>(time)};
}

bool AllOf(std::string_view aText, bool (*aTest)(char))
{
    return !aText.empty() && std::all_of(aText.begin(), aText.end(), aTest);
}

bool IsDigit(char aChar) { return aChar >= '0' && aChar <= '9'; }

bool IsAlphanumeric(char aChar)
{
    return IsDigit(aChar) || (aChar >= 'a' && aChar <= 'z') || (aChar >= 'A' && aChar <= 'Z');
}

// The temporary file of a save: the final name and the suffix the atomic write gives it, six
// letters or digits (POSIX, mkstemp) or ".<process>-<counter>.tmp" (Windows), nothing else.
bool IsLeftover(std::string_view aName)
{
    if (aName.size() <= kNameLength || !ParseName(aName.substr(0, kNameLength)))
        return false;
    const std::string_view suffix = aName.substr(kNameLength);
    if (suffix.size() == 7 && suffix[0] == '.' && AllOf(suffix.substr(1), IsAlphanumeric))
        return true;
    if (!suffix.starts_with('.') || !suffix.ends_with(".tmp"))
        return false;
    const std::string_view numbers = suffix.substr(1, suffix.size() - 5);
    const std::size_t dash = numbers.find('-');
    return dash != std::string_view::npos && AllOf(numbers.substr(0, dash), IsDigit) &&
        AllOf(numbers.substr(dash + 1), IsDigit);
}

// The folder of another machine's store: the prefix and a hash in hexadecimal (OtherMachine).
bool IsOtherMachineFolder(std::string_view aName)
{
    std::uint64_t hash = 0;
    return aName.size() == kOtherMachinePrefix.size() + 16 && aName.starts_with(kOtherMachinePrefix) &&
        ParseHex(aName.substr(kOtherMachinePrefix.size()), hash);
}

std::string NamePrefix(std::string_view aPath, std::int64_t aSizeLimit, std::int64_t aTime)
{
    return std::string(kPrefix) + Hex(PathHash(aPath), 16) + "-" + Hex(static_cast<std::uint64_t>(aSizeLimit), 16) +
        "-" + Hex(static_cast<std::uint64_t>(std::max<std::int64_t>(aTime, 0)), 16) + "-";
}

// The last part of a name orders the scans of one folder dated the same second: one more than
// the largest such name in the folder, so that the scan saved last is always the latest (the
// moment of saving would not do: a save can fall in the next second of the clock).
std::uint32_t NextSequence(const std::string& aFolder, std::string_view aNamePrefix)
{
    std::uint64_t largest = 0;
    bool any = false;
    std::error_code error;
    for (fs::directory_iterator it(ToFsPath(aFolder), error), end; !error && it != end; it.increment(error)) {
        const std::string name = FromFsPath(it->path().filename());
        std::uint64_t sequence = 0;
        if (name.size() >= kNameLength && name.starts_with(aNamePrefix) &&
            ParseName(std::string_view(name).substr(0, kNameLength)) &&
            ParseHex(std::string_view(name).substr(aNamePrefix.size(), 8), sequence)) {
            largest = std::max(largest, sequence);
            any = true;
        }
    }
    return any ? static_cast<std::uint32_t>(std::min<std::uint64_t>(largest + 1, 0xffffffffU)) : 0;
}

void Skip(std::vector<THistorySkipped>* aSkipped, const std::string& aFolder, std::string aName, std::string aReason)
{
    LogFailure("Scan history: skipped " + ChildPath(aFolder, aName) + ": " + aReason);
    if (aSkipped)
        aSkipped->push_back({std::move(aName), std::move(aReason)});
}

// The header of a file: its first bytes, up to the end of the info.
bool ReadInfo(const std::string& aPath, std::uint64_t aFileSize, TSavedScanInfo& aInfo, std::string& aError)
{
    std::ifstream in(ToFsPath(aPath), std::ios::binary);
    if (!in) {
        aError = "cannot be opened";
        return false;
    }
    std::string header(historyformat::kFixedHeaderSize, '\0');
    if (!in.read(header.data(), static_cast<std::streamsize>(header.size()))) {
        aError = "damaged scan history file (cut short)";
        return false;
    }
    const std::optional<std::uint64_t> size = historyformat::HeaderSize(header, aError);
    if (!size)
        return false;
    if (*size > aFileSize) {
        aError = "damaged scan history file (cut short)";
        return false;
    }
    header.resize(static_cast<std::size_t>(*size));
    if (!in.read(header.data() + historyformat::kFixedHeaderSize,
                 static_cast<std::streamsize>(*size - historyformat::kFixedHeaderSize))) {
        aError = "damaged scan history file (cut short)";
        return false;
    }
    return historyformat::DecodeInfo(header, aFileSize, aInfo, aError);
}

// What stands at aPath, a link not followed; none when it cannot be told.
fs::file_type OwnType(const std::string& aPath)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(ToFsPath(aPath), error);
    return error ? fs::file_type::none : status.type();
}

// Why what stands at aPath is no file the store reads (a link is never followed); empty when it
// is a regular file.
std::string NotAFile(const std::string& aPath)
{
    switch (OwnType(aPath)) {
    case fs::file_type::regular: return {};
    case fs::file_type::symlink: return "a symbolic link (not followed)";
    case fs::file_type::not_found: return "it has gone";
    default: return "not a regular file";
    }
}

// The info of the store's file aName in aFolder, named aParsed: false with the reason in aError
// unless it is a regular file (not a link) whose header is sound and matches its name.
bool ReadStoreFile(const std::string& aFolder, const std::string& aName, const TStoredName& aParsed,
                   TSavedScanInfo& aInfo, std::string& aError)
{
    const std::string path = ChildPath(aFolder, aName);
    aError = NotAFile(path);
    if (!aError.empty())
        return false;
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(ToFsPath(path), sizeError);
    if (sizeError) {
        aError = sizeError.message();
        return false;
    }
    aInfo.FileName = aName;
    try {
        if (!ReadInfo(path, size, aInfo, aError))
            return false;
    } catch (const std::bad_alloc&) {
        aError = "not enough memory to read it";
        return false;
    } catch (const std::length_error&) {
        aError = "not enough memory to read it";
        return false;
    }
    if (aInfo.SizeLimit != aParsed.SizeLimit || PathHash(aInfo.Path) != aParsed.PathHash ||
        std::max<std::int64_t>(aInfo.Time, 0) != aParsed.Time) {
        aError = "its name does not match its content";
        return false;
    }
    return true;
}

// Whether the file at aPath starts as every file the store writes does (the magic), read without
// following a link: what Clear and the removal of leftovers take as the store's own file.
bool StartsLikeStoreFile(const std::string& aPath)
{
    if (OwnType(aPath) != fs::file_type::regular)
        return false;
    std::ifstream in(ToFsPath(aPath), std::ios::binary);
    std::string magic(historyformat::kMagic.size(), '\0');
    return in && in.read(magic.data(), static_cast<std::streamsize>(magic.size())) && magic == historyformat::kMagic;
}

// Removes the store's file aPath, unless something other than a regular file has taken its
// place meanwhile (a link is never removed). False with the reason in aError when it stays.
bool RemoveStoreFile(const std::string& aPath, std::string& aError)
{
    if (const fs::file_type type = OwnType(aPath); type != fs::file_type::regular) {
        aError = type == fs::file_type::not_found ? std::string() : "no longer a regular file";
        return aError.empty();
    }
    std::error_code error;
    if (!fs::remove(ToFsPath(aPath), error) && error) {
        aError = error.message();
        return false;
    }
    return true;
}

// Month number of a time (UTC), for keeping one scan a month.
std::int64_t MonthOf(std::int64_t aTime)
{
    using namespace std::chrono;
    const year_month_day date{floor<days>(sys_seconds{seconds{aTime}})};
    return static_cast<std::int64_t>(static_cast<int>(date.year())) * 12 + static_cast<unsigned>(date.month()) - 1;
}

bool NewerFirst(const TSavedScanInfo& a, const TSavedScanInfo& b)
{
    return a.Time != b.Time ? a.Time > b.Time : a.FileName > b.FileName;
}

bool DatedInFuture(std::int64_t aTime, std::int64_t aNow)
{
    return aNow <= std::numeric_limits<std::int64_t>::max() - TScanHistory::kFutureSlack &&
        aTime > aNow + TScanHistory::kFutureSlack;
}

// A time for the log: its day, or its seconds when it lies beyond the year 9999.
std::string TimeText(std::int64_t aTime)
{
    using namespace std::chrono;
    if (aTime < 0 || aTime >= 253402300800) // 10000-01-01
        return std::to_string(aTime) + " s after 1970-01-01 UTC";
    const year_month_day date{floor<days>(sys_seconds{seconds{aTime}})};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return std::string(text) + " UTC";
}

} // namespace

TScanHistory::TScanHistory(std::string aFolder, std::uint64_t aMaxBytes, TClock aClock)
    : FFolder(aFolder.empty() ? DefaultFolder() : std::move(aFolder)),
      FMaxBytes(aMaxBytes),
      FClock(aClock ? std::move(aClock) : TClock(&NowUtcSeconds))
{}

std::string TScanHistory::DefaultFolder()
{
    const std::string base = LocalAppDataPath();
    if (base.empty())
        return {};
    return ChildPath(ChildPath(base, "Quarvel"), "history");
}

std::int64_t TScanHistory::NowUtcSeconds()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

bool TScanHistory::Save(const TScanner& aScan, std::int64_t aTime, std::string& aError)
{
    if (!aScan.ScanDone()) {
        aError = "the scan is not finished";
        return false;
    }
    const TScanProgress counts = aScan.Progress();
    TSavedScanInfo info;
    info.Path = aScan.StartKey();
    info.SizeLimit = aScan.FileSizeLimit();
    info.Rules = aScan.RulesFingerprint();
    info.Time = aTime;
    info.Files = counts.FFiles;
    info.Counted = counts.FCounted;
    info.Folders = counts.FFolders;
    info.Bytes = counts.FBytes;
    info.Unreadable = aScan.UnreadableFolders();
    return Save(std::move(info), aScan.Folders(), aError);
}

bool TScanHistory::Save(TSavedScanInfo aInfo, const TFolderTree& aFolders, std::string& aError, std::string* aSavedName)
{
    if (!FEnabled.load(std::memory_order_relaxed))
        return true;
    if (FFolder.empty()) {
        aError = "no folder for the scan history";
        return false;
    }
    if (aInfo.Path.empty() || (!aFolders.Empty() && aFolders.StartKey() != aInfo.Path)) {
        aError = "the scan has no folder key";
        return false;
    }
    aInfo.Total = aFolders.Empty() ? std::nullopt : aFolders.FolderSize(aInfo.Path);
    aInfo.FolderCount = aFolders.FolderCount();
    std::string bytes;
    try {
        bytes = historyformat::Encode(aInfo, aFolders);
    } catch (const std::bad_alloc&) {
        aError = "not enough memory to save the scan";
        return false;
    }
    if (bytes.size() > FMaxBytes) {
        aError = "the scan is too big for the history (" + std::to_string(bytes.size()) + " bytes)";
        return false;
    }
    if (!historyformat::KeysAboveFit(aFolders.KeysAbove(), bytes.size())) {
        aError = "the scanned folder lies too deep for the history";
        return false;
    }
    const std::string prefix = NamePrefix(aInfo.Path, aInfo.SizeLimit, aInfo.Time);
    const std::uint32_t sequence = NextSequence(FFolder, prefix);
    std::string name;
    for (std::uint32_t attempt = 0; attempt < 100; ++attempt) {
        name = prefix + Hex(sequence + std::min(attempt, 0xffffffffU - sequence), 8) + std::string(kSuffix);
        if (OwnType(ChildPath(FFolder, name)) == fs::file_type::not_found) // a dangling link is no free name
            break;
    }
    if (TFileError e = WriteFileAtomic(ChildPath(FFolder, name), bytes, 0600)) {
        aError = e.Text();
        LogFailure("Scan history: the scan of " + aInfo.Path + " could not be saved: " + aError);
        return false;
    }
    if (aSavedName)
        *aSavedName = name;
    ApplyRetention(Now(), name);
    return true;
}

std::vector<TSavedScanInfo> TScanHistory::List(std::string_view aPath, std::vector<THistorySkipped>* aSkipped) const
{
    std::vector<TSavedScanInfo> scans;
    if (FFolder.empty())
        return scans;
    const std::uint64_t hash = PathHash(aPath);
    const bool all = aPath.empty();
    const std::int64_t now = Now();
    std::error_code error;
    for (fs::directory_iterator it(ToFsPath(FFolder), error), end; !error && it != end; it.increment(error)) {
        std::string name = FromFsPath(it->path().filename());
        const std::optional<TStoredName> parsed = ParseName(name);
        if (!parsed) {
            if (!IsLeftover(name) && !IsOtherMachineFolder(name))
                Skip(aSkipped, FFolder, std::move(name), "not a scan history file");
            continue;
        }
        if (!all && parsed->PathHash != hash)
            continue;
        TSavedScanInfo info;
        std::string reason;
        if (!ReadStoreFile(FFolder, name, *parsed, info, reason)) {
            Skip(aSkipped, FFolder, std::move(name), reason);
            continue;
        }
        info.FutureDated = DatedInFuture(info.Time, now);
        if (all || info.Path == aPath)
            scans.push_back(std::move(info));
    }
    std::sort(scans.begin(), scans.end(), NewerFirst);
    return scans;
}

std::vector<TSavedScanInfo> TScanHistory::ListAll(std::vector<THistorySkipped>* aSkipped) const
{
    return List({}, aSkipped);
}

std::optional<TSavedScanInfo> TScanHistory::Latest(std::string_view aPath, std::int64_t aSizeLimit,
                                                   std::vector<THistorySkipped>* aSkipped, std::uint64_t aRules) const
{
    for (TSavedScanInfo& info : List(aPath, aSkipped))
        if (info.SizeLimit == aSizeLimit && info.Rules == aRules && !info.FutureDated)
            return std::move(info);
    return std::nullopt;
}

std::shared_ptr<const TSavedScan> TScanHistory::Load(const TSavedScanInfo& aInfo, std::string& aError) const
{
    if (!ParseName(aInfo.FileName)) {
        aError = "not a scan history file: " + aInfo.FileName;
        return nullptr;
    }
    const std::string path = ChildPath(FFolder, aInfo.FileName);
    if (std::string why = NotAFile(path); !why.empty()) {
        aError = why + ": " + path;
        return nullptr;
    }
    try {
        std::string bytes;
        if (TFileError e = ReadSmallFile(path, bytes, static_cast<std::size_t>(std::max(FMaxBytes, kMaxFileSize)))) {
            aError = e.Text();
            return nullptr;
        }
        auto scan = std::make_shared<TSavedScan>();
        scan->Info.FileName = aInfo.FileName;
        if (!historyformat::Decode(bytes, *scan, aError)) {
            LogFailure("Scan history: skipped " + path + ": " + aError);
            return nullptr;
        }
        return scan;
    } catch (const std::bad_alloc&) {
        aError = "not enough memory to read " + path;
    } catch (const std::length_error&) {
        aError = "not enough memory to read " + path;
    }
    LogFailure("Scan history: skipped " + path + ": " + aError);
    return nullptr;
}

std::unique_ptr<TScanHistory> TScanHistory::OtherMachine(std::string_view aHost) const
{
    auto store = std::make_unique<TScanHistory>(
        ChildPath(FFolder, std::string(kOtherMachinePrefix) + Hex(PathHash(aHost), 16)), FMaxBytes, FClock);
    store->SetEnabled(Enabled());
    return store;
}

bool TScanHistory::Clear(std::string& aError)
{
    std::error_code error;
    bool cleared = true;
    for (fs::directory_iterator it(ToFsPath(FFolder), error), end; !error && it != end; it.increment(error)) {
        const std::string name = FromFsPath(it->path().filename());
        const std::string path = ChildPath(FFolder, name);
        if (IsOtherMachineFolder(name)) {
            if (OwnType(path) != fs::file_type::directory) // a link is not entered
                continue;
            TScanHistory other(path);
            std::string otherError;
            if (!other.Clear(otherError)) {
                aError = otherError;
                cleared = false;
            }
            std::error_code removeError;
            fs::remove(it->path(), removeError); // only once empty: files not the store's stay
            continue;
        }
        if ((!ParseName(name) && !IsLeftover(name)) || !StartsLikeStoreFile(path))
            continue;
        std::string removeError;
        if (!RemoveStoreFile(path, removeError)) {
            aError = removeError + ": " + path;
            cleared = false;
        }
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        aError = error.message() + ": " + FFolder;
        return false;
    }
    return cleared;
}

void TScanHistory::ApplyRetention(std::int64_t aNow, const std::string& aKeep)
{
    try {
        struct TStored {
            TSavedScanInfo Info;
            bool Keep = false;
            bool Future = false;
        };
        std::vector<TStored> stored;
        std::error_code error;
        for (fs::directory_iterator it(ToFsPath(FFolder), error), end; !error && it != end; it.increment(error)) {
            const std::string name = FromFsPath(it->path().filename());
            const std::string path = ChildPath(FFolder, name);
            if (IsLeftover(name)) {
                std::error_code statError;
                const auto written = fs::last_write_time(ToFsPath(path), statError);
                std::string removeError;
                if (!statError && fs::file_time_type::clock::now() - written > kLeftoverAge &&
                    StartsLikeStoreFile(path) && !RemoveStoreFile(path, removeError))
                    LogFailure("Scan history: could not remove " + path + ": " + removeError);
                continue;
            }
            const std::optional<TStoredName> parsed = ParseName(name);
            if (!parsed)
                continue;
            TStored file;
            std::string reason;
            if (!ReadStoreFile(FFolder, name, *parsed, file.Info, reason)) {
                LogFailure("Scan history: left alone " + path + ": " + reason);
                continue;
            }
            stored.push_back(std::move(file));
        }
        if (error)
            return;
        // Newest first within each (path, size limit); the names order equal times.
        std::sort(stored.begin(), stored.end(),
                  [](const TStored& a, const TStored& b) { return NewerFirst(a.Info, b.Info); });
        std::map<std::tuple<std::string_view, std::int64_t, std::uint64_t>, std::size_t> seen;
        std::set<std::tuple<std::string_view, std::int64_t, std::uint64_t, std::int64_t>> months;
        const std::int64_t yearAgo = aNow - 365 * 86400;
        for (TStored& file : stored) {
            const TSavedScanInfo& info = file.Info;
            if (DatedInFuture(info.Time, aNow)) {
                // Kept, but no later than a scan made now: it takes no place from one.
                file.Keep = file.Future = true;
                AppLog().WriteLog("Scan history: kept " + ChildPath(FFolder, info.FileName) +
                                      ", which is dated in the future (" + TimeText(info.Time) + ")",
                                  TLogLevel::Warnings);
                continue;
            }
            const auto group = std::make_tuple(std::string_view(info.Path), info.SizeLimit, info.Rules);
            const std::size_t rank = seen[group]++;
            file.Keep = info.FileName == aKeep || rank < kKeepLatest;
            if (info.Time > yearAgo &&
                months.emplace(std::get<0>(group), std::get<1>(group), std::get<2>(group), MonthOf(info.Time)).second)
                file.Keep = true;
        }
        // The size cap: the oldest go first.
        std::uint64_t total = 0;
        for (const TStored& file : stored)
            total += file.Keep && !file.Future ? file.Info.FileSize : 0;
        for (auto it = stored.rbegin(); it != stored.rend() && total > FMaxBytes; ++it) {
            if (it->Keep && !it->Future && it->Info.FileName != aKeep) {
                it->Keep = false;
                total -= it->Info.FileSize;
            }
        }
        for (const TStored& file : stored) {
            const std::string path = ChildPath(FFolder, file.Info.FileName);
            std::string removeError;
            if (!file.Keep && !RemoveStoreFile(path, removeError))
                LogFailure("Scan history: could not remove " + path + ": " + removeError);
        }
    } catch (const std::exception& e) {
        LogFailure(std::string("Scan history: the retention stopped: ") + e.what());
    }
}
