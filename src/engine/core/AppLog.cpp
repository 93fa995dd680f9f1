// SPDX-License-Identifier: GPL-3.0-or-later
// The daily log file. The open file is held so that no other writer can take it (platform/LogFile.h):
// a second running copy (or a second open in the same process) moves on to the "copy2".."copy5"
// names.
#include "engine/core/AppLog.h"

#include "engine/core/AppRuntime.h"
#include "platform/FileUtil.h"
#include "platform/LogFile.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kCopyPieceSize = 1048576; // the buffer goes to the file in 1 MiB pieces
constexpr int kOpenAttempts = 5;
// After a failed commit nothing is tried for a while, so that a full disk or a missing folder costs
// nothing per entry; nobody ever waits for the log.
constexpr std::chrono::milliseconds kFirstBackOff{1000};
constexpr std::chrono::milliseconds kMaxBackOff{64000};
constexpr std::size_t kDefaultBufferLimit = 4 * 1048576;

using TLocalMs = std::chrono::local_time<std::chrono::milliseconds>;

// The day that the date-time value 0 stands for.
constexpr std::chrono::sys_days kZeroDate{std::chrono::year{1899} / std::chrono::December / 30};

// Local wall-clock time: the system's local calendar time (its zone and daylight saving) with the
// milliseconds of aTime, so that "now minus n days" and the dates in file names compare as plain
// local date-times do.
TLocalMs LocalWallTime(std::chrono::system_clock::time_point aTime)
{
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(aTime);
    const auto secs = floor<seconds>(ms);
    const std::tm tm = LocalCalendarTime(static_cast<std::time_t>(secs.time_since_epoch().count()));
    const local_days date{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                          day{static_cast<unsigned>(tm.tm_mday)}};
    return date + hours{tm.tm_hour} + minutes{tm.tm_min} + seconds{tm.tm_sec} + (ms - secs);
}

// Splits a byte string into characters: UTF-8 sequences, or single bytes where the text is not
// valid UTF-8. Returns the byte length of each character.
std::vector<std::size_t> CharLengths(const std::string& aText)
{
    std::vector<std::size_t> lens;
    std::size_t i = 0;
    while (i < aText.size()) {
        const TUtf8Char ch = DecodeUtf8(aText, i);
        const std::size_t len = ch.Valid ? ch.Length : 1;
        lens.push_back(len);
        i += len;
    }
    return lens;
}

// A failure of the log's own file work, carrying the system's text.
[[noreturn]] void Fail(const std::string& aText) { throw std::runtime_error(aText); }

} // namespace

namespace applog_detail {

void AppendUtf16Le(std::string& aOut, std::string_view aText) { ::AppendUtf16Le(aOut, aText); }

std::string Utf8ToUtf16Le(const std::string& aText)
{
    std::string out;
    AppendUtf16Le(out, aText);
    return out;
}

int NameDateDays(const std::string& aTenChars)
{
    const std::vector<std::size_t> lens = CharLengths(aTenChars);
    if (lens.size() != 10)
        return 0;
    std::vector<std::string> chars;
    std::size_t pos = 0;
    for (const std::size_t len : lens) {
        chars.push_back(aTenChars.substr(pos, len));
        pos += len;
    }
    auto number = [&chars](std::size_t aFirst, std::size_t aCount, int aDefault) {
        int value = 0;
        for (std::size_t k = aFirst; k < aFirst + aCount; ++k) {
            const std::string& ch = chars[k];
            if (ch.size() != 1 || ch[0] < '0' || ch[0] > '9')
                return aDefault;
            value = value * 10 + (ch[0] - '0');
        }
        return value;
    };
    const int y = number(0, 4, 1899);
    const int m = number(5, 2, 12);
    const int d = number(8, 2, 31);
    using namespace std::chrono;
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (y < 1 || !date.ok())
        return 0;
    return static_cast<int>((sys_days{date} - kZeroDate).count());
}

bool MatchesCleanPattern(const std::string& aName, const std::string& aPrefix)
{
    static const std::string kExt = ".log";
    if (aName.find("copy") != std::string::npos)
        return false;
    // Prefix and extension compare as the platform compares file names (letter case counts on
    // Linux only).
    const std::string_view name(aName);
    if (aName.size() < aPrefix.size() + kExt.size() || !IsSamePath(name.substr(0, aPrefix.size()), aPrefix) ||
        !IsSamePath(name.substr(aName.size() - kExt.size()), kExt))
        return false;
    const std::string middle = aName.substr(aPrefix.size(), aName.size() - aPrefix.size() - kExt.size());
    const std::vector<std::size_t> lens = CharLengths(middle);
    if (lens.size() != 10)
        return false;
    std::size_t pos = 0;
    for (std::size_t k = 0; k < lens.size(); ++k) {
        if ((k == 4 || k == 7) && !(lens[k] == 1 && middle[pos] == '-'))
            return false;
        pos += lens[k];
    }
    return true;
}

} // namespace applog_detail

TAppLog& AppLog()
{
    static TAppLog* log = new TAppLog(); // never destroyed: entries may come until the very end
    return *log;
}

TAppLog::TAppLog() = default;

TAppLog::~TAppLog() { CloseLogFile(); }

void TAppLog::SetHooks(TAppLogHooks aHooks)
{
    std::lock_guard lock(FLoggerCS);
    FHooks = std::move(aHooks);
}

std::chrono::system_clock::time_point TAppLog::Now() const
{
    return FHooks.Now ? FHooks.Now() : std::chrono::system_clock::now();
}

void TAppLog::Initialize(const std::string& aAppName, const std::string& aFileNamePrefix, const std::string& aLogPath,
                         int aAutoCleanPeriod, TLogLevel aLevel)
{
    // Without a folder (no data folder is known) the entries stay in memory, within the bound.
    std::string path = aLogPath.empty() ? GetLogsPath(aAppName) : aLogPath;
    if (!path.empty() && path.back() != kPathDelim && path.back() != '/')
        path += kPathDelim;
    std::lock_guard lock(FLoggerCS);
    FLogFileNamePrefix = aFileNamePrefix;
    FLogPath = path;
    FAutoCleanPeriod = aAutoCleanPeriod;
    FLevel.store(aLevel, std::memory_order_relaxed);
    CloseLogFile();
}

void LogEntry(const std::string& aMessage, TLogLevel aLevel) noexcept
{
    try {
        AppLog().WriteLog(aMessage, aLevel);
    } catch (...) {
        // The log itself failed; the caller has already handled what it reports.
    }
}

void LogFailure(const std::string& aMessage) noexcept { LogEntry(aMessage, TLogLevel::Errors); }

void LogFailure(const std::string& aMessage, const std::exception& aError) noexcept
{
    try {
        AppLog().WriteLogException(aMessage, aError);
    } catch (...) {
        // The log itself failed, as in LogEntry.
    }
}

void TAppLog::WriteLog(const std::string& aMessage, TLogLevel aLevel)
{
    // None is a threshold, not an entry's level: such entries are never written.
    if (aLevel == TLogLevel::None || aLevel > FLevel.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(FLoggerCS);
    AppendEntry(aMessage, aLevel);
    if (aLevel == TLogLevel::Errors || aLevel == TLogLevel::Warnings || TimeCheck())
        Commit();
}

void TAppLog::WriteLogException(const std::string& aMsg, const std::exception& aException)
{
    WriteLog(aMsg + "\r\n" + aException.what(), TLogLevel::Errors);
}

void TAppLog::AppendEntry(const std::string& aMessage, TLogLevel aLevel)
{
    const char* word = aLevel == TLogLevel::Errors ? "Error" : aLevel == TLogLevel::Warnings ? "Warning" : "Info";
    const TLocalMs now = LocalWallTime(Now());
    const std::chrono::hh_mm_ss time{
        std::chrono::floor<std::chrono::seconds>(now - std::chrono::floor<std::chrono::days>(now))};
    const std::uint64_t tid = FHooks.ThreadId ? FHooks.ThreadId() : SystemThreadId();
    // "hh:nn:ss   #" + id left-aligned in 10 + "    [" word "]: "
    char head[64];
    char* p = head;
    for (const auto part : {time.hours().count(), time.minutes().count(), time.seconds().count()}) {
        *p++ = static_cast<char>('0' + part / 10 % 10);
        *p++ = static_cast<char>('0' + part % 10);
        *p++ = ':';
    }
    p[-1] = ' ';
    p = std::copy_n("  #", 3, p);
    char digits[24];
    char* d = std::end(digits);
    std::uint64_t rest = tid;
    do {
        *--d = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    const auto count = std::end(digits) - d;
    p = std::copy(d, std::end(digits), p);
    p = std::fill_n(p, std::max<std::ptrdiff_t>(0, 10 - count) + 4, ' ');
    *p++ = '[';
    p = std::copy_n(word, std::strlen(word), p);
    p = std::copy_n("]: ", 3, p);
    applog_detail::AppendUtf16Le(FBufferStream, std::string_view(head, static_cast<std::size_t>(p - head)));
    applog_detail::AppendUtf16Le(FBufferStream, aMessage);
    applog_detail::AppendUtf16Le(FBufferStream, "\r\n");
}

bool TAppLog::TimeCheck()
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
    if (now - FLastWrite >= 1 || FLastWrite - now >= 1) {
        FLastWrite = now;
        return true;
    }
    return false;
}

void TAppLog::FlushTick()
{
    std::lock_guard lock(FLoggerCS);
    if (TimeCheck())
        Commit();
}

void TAppLog::Commit()
{
    std::lock_guard lock(FLoggerCS);
    if (FBufferStream.empty())
        return;
    if (FBackOff.count() > 0) {
        const auto now = Now();
        // A clock set back ends the back-off rather than stretching it.
        if (now >= FFailedAt && now < FFailedAt + FBackOff) {
            TrimBuffer();
            return;
        }
    }
    try {
        OpenLogFile();
    } catch (const std::exception& e) {
        Failed(e.what());
        return;
    }
    // The clean-up may have committed its own error entry (and with it the whole buffer) already.
    if (FBufferStream.empty())
        return;
    if (!FLogFile.IsOpen()) {
        if (!FLogPath.empty())
            Failed(FOpenError.empty() ? std::string("no log file could be opened") : FOpenError);
        else
            TrimBuffer(); // no folder to write to: the newest entries are kept
        return;
    }
    WriteBuffer();
}

void TAppLog::WriteBuffer()
{
    std::size_t written = 0;
    std::string error;
    if (!FLogFile.WriteAll(FBufferStream.data(), FBufferStream.size(), kCopyPieceSize, written, error)) {
        // What reached the file is not written a second time by the next commit.
        FBufferStream.erase(0, written);
        if (FCreatedEmpty && written == 0) {
            // A file this log made holds nothing but its mark: leave no empty file behind.
            FLogFile.CloseAndRemove(FLogFileName);
        }
        Failed(error);
        return;
    }
    FBufferStream.clear();
    FCreatedEmpty = false;
    FFailure.clear();
    FBackOff = std::chrono::milliseconds{0};
}

void TAppLog::Failed(const std::string& aReason)
{
    FFailedAt = Now();
    FBackOff = FBackOff.count() == 0 ? kFirstBackOff : std::min(FBackOff * 2, kMaxBackOff);
    TrimBuffer();
    if (!FFailure.empty())
        return; // reported once for a whole run of failures
    FFailure = std::string(kLogWriteErrorText) + "\r\nError Message: " + aReason;
    if (FHooks.ReportFailure)
        FHooks.ReportFailure(FFailure);
    else
        std::fprintf(stderr, "%s\n", FFailure.c_str());
}

void TAppLog::TrimBuffer()
{
    const std::size_t limit = FHooks.BufferLimit ? FHooks.BufferLimit : kDefaultBufferLimit;
    const std::size_t size = FBufferStream.size();
    if (size <= limit)
        return;
    // Drop the oldest entries whole: cut after the first line end past the excess.
    const char* b = FBufferStream.data();
    for (std::size_t i = (size - limit + 1) & ~std::size_t{1}; i + 4 <= size; i += 2) {
        if (b[i] == '\r' && b[i + 1] == 0 && b[i + 2] == '\n' && b[i + 3] == 0) {
            FBufferStream.erase(0, i + 4);
            return;
        }
    }
    FBufferStream.clear();
}

std::string TAppLog::FailureText() const
{
    std::lock_guard lock(FLoggerCS);
    return FFailure;
}

void TAppLog::OpenLogFile()
{
    if (FLogPath.empty())
        return;
    if (FLogFile.IsOpen() && !FLogFile.IsAt(FLogFileName))
        CloseLogFile();
    if (!FLogFile.IsOpen()) {
        CreateFolders(FLogPath);
        const std::chrono::year_month_day today{std::chrono::floor<std::chrono::days>(LocalWallTime(Now()))};
        char date[48];
        std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(today.year()),
                      static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
        for (int attempt = 1; attempt <= kOpenAttempts; ++attempt) {
            FLogFileName = FLogPath + FLogFileNamePrefix + date +
                (attempt > 1 ? "copy" + std::to_string(attempt) : std::string()) + ".log";
            // No wait between the attempts: a name that is taken now is taken a moment later.
            if (TryOpen(FLogFileName))
                break;
        }
    }
    CleanUp();
}

bool TAppLog::TryOpen(const std::string& aFileName)
{
    bool created = false;
    std::uint64_t size = 0;
    if (!FLogFile.Open(aFileName, created, size, FOpenError))
        return false;
    // Decided while the file is held, so that two copies starting together cannot both write a
    // mark. An empty file gets the byte-order mark as well: without it the text would not read as
    // UTF-16.
    static const char kBom[] = {'\xFF', '\xFE'};
    static const char kBlankLine[] = {'\r', '\0', '\n', '\0'};
    std::size_t written = 0;
    const bool marked = size == 0 ? FLogFile.WriteAll(kBom, sizeof kBom, kCopyPieceSize, written, FOpenError)
                                  : FLogFile.SeekToEnd(FOpenError) &&
            FLogFile.WriteAll(kBlankLine, sizeof kBlankLine, kCopyPieceSize, written, FOpenError);
    if (!marked) {
        if (created)
            FLogFile.CloseAndRemove(aFileName); // not even its mark fitted: leave no empty file behind
        else
            FLogFile.Close();
        return false;
    }
    FCreatedEmpty = created;
    return true;
}

void TAppLog::CloseLogFile() { FLogFile.Close(); }

void TAppLog::CleanUp()
{
    if (FAutoCleanPeriod <= 0 || !IsExistingFolder(FLogPath))
        return;
    try {
        TLogFolder folder;
        std::vector<std::string> names;
        std::string error;
        if (!folder.List(FLogPath, names, error))
            Fail(FLogPath + ": " + error);
        std::erase_if(names, [this](const std::string& aName) {
            return !applog_detail::MatchesCleanPattern(aName, FLogFileNamePrefix);
        });
        const TLocalMs limit = LocalWallTime(Now()) - std::chrono::days{FAutoCleanPeriod};
        for (const std::string& name : names) {
            const std::string ten = name.substr(FLogFileNamePrefix.size(), name.size() - FLogFileNamePrefix.size() - 4);
            const std::chrono::local_days nameDate{kZeroDate.time_since_epoch() +
                                                   std::chrono::days{applog_detail::NameDateDays(ten)}};
            std::int64_t createdUnixMs = 0;
            if (!folder.CreationTime(name, createdUnixMs, error))
                Fail(name + ": " + error);
            const TLocalMs created =
                LocalWallTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(createdUnixMs)));
            if ((created < limit || nameDate < limit) && !folder.HeldByOther(name))
                folder.Remove(name); // a deletion that fails is ignored
        }
    } catch (const std::exception& e) {
        FAutoCleanPeriod = 0;
        WriteLogException(kLogCleanErrorText, e);
    }
}

std::string TAppLog::LogFileName() const
{
    std::lock_guard lock(FLoggerCS);
    return FLogFileName;
}

std::string TAppLog::LogPath() const
{
    std::lock_guard lock(FLoggerCS);
    return FLogPath;
}

std::string TAppLog::LogFileNamePrefix() const
{
    std::lock_guard lock(FLoggerCS);
    return FLogFileNamePrefix;
}

bool TAppLog::LogStreamOpen() const
{
    std::lock_guard lock(FLoggerCS);
    return FLogFile.IsOpen();
}

std::size_t TAppLog::BufferedBytes() const
{
    std::lock_guard lock(FLoggerCS);
    return FBufferStream.size();
}

int TAppLog::AutoCleanPeriod() const
{
    std::lock_guard lock(FLoggerCS);
    return FAutoCleanPeriod;
}
