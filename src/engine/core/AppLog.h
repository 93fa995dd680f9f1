// SPDX-License-Identifier: GPL-3.0-or-later
// The program's daily log: one UTF-16 LE file per day, entries buffered and committed in batches.
// The engine side has no timer; the UI layer calls FlushTick() every 1000 ms (common/LogFlushTimer.h).
#pragma once

#include "platform/LogFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

enum class TLogLevel : std::uint8_t { None = 0, Errors = 1, Warnings = 2, All = 3 };

class TAppLog;
// The one process-wide log, created on first use and never destroyed.
TAppLog& AppLog();
// Entries in the process-wide log that never throw: a log that cannot be written must not turn a
// handled failure, or work that went well, into a failure. LogEntry writes aMessage at aLevel;
// LogFailure writes an error entry for a failure the caller handles itself (a list that stays
// empty, a file that keeps its old content), with aError's text on a line of its own.
void LogEntry(const std::string& aMessage, TLogLevel aLevel) noexcept;
void LogFailure(const std::string& aMessage) noexcept;
void LogFailure(const std::string& aMessage, const std::exception& aError) noexcept;

// Replaceable sources of time and thread identity, a receiver of the log's own failures, and the
// bound of the memory buffer, so that tests can pin down the exact bytes of a line and what happens
// when the file cannot be written. Empty members keep the real ones.
struct TAppLogHooks {
    std::function<std::chrono::system_clock::time_point()> Now;
    std::function<std::uint64_t()> ThreadId;
    // Told once per run of failures (the log's error text and the reason); the default writes to
    // stderr, as there is no place left to log it.
    std::function<void(const std::string&)> ReportFailure;
    std::size_t BufferLimit = 0; // bytes of UTF-16 kept while nothing can be written; 0: default
};

// Thread-safe: every member may be called from any thread. A log that is not the process-wide one
// (tests) may be constructed freely; it closes its file when destroyed.
class TAppLog {
public:
    TAppLog();
    ~TAppLog();
    TAppLog(const TAppLog&) = delete;
    TAppLog& operator=(const TAppLog&) = delete;

    // aLogPath empty: GetLogsPath(aAppName); when that is empty too, no file is ever written and
    // the newest entries are kept in memory (up to the buffer's bound). Creates no folder and no
    // file; closes an open file, so that the next commit opens one under the new settings.
    void Initialize(const std::string& aAppName, const std::string& aFileNamePrefix, const std::string& aLogPath,
                    int aAutoCleanPeriod, TLogLevel aLevel);
    // Writes one entry (message UTF-8; a message with line breaks is written unchanged). Errors and
    // warnings are committed at once, information when the time check says so. A log that cannot
    // be written never stops the program: see Commit.
    void WriteLog(const std::string& aMessage, TLogLevel aLevel);
    // An error entry: aMsg, CR LF, aException.what().
    void WriteLogException(const std::string& aMsg, const std::exception& aException);
    // Appends the buffered entries to the day's file, opening (and creating) it as needed. It never
    // waits and never throws: when no file can be opened or written, the entries stay buffered (up
    // to a bound; the oldest whole entries go first), the failure is reported once, and further
    // commits do nothing until a back-off (1 s, doubling up to a minute) has passed.
    void Commit();
    // The 1000 ms flush decision of the UI timer: commits when the time check says so.
    void FlushTick();
    // The text of the failure that keeps the log from its file; empty while it writes.
    std::string FailureText() const;

    std::string LogFileName() const;
    std::string LogPath() const;
    std::string LogFileNamePrefix() const;
    // Whether a log file is open (the counterpart of the stream property).
    bool LogStreamOpen() const;
    // Bytes of entries written but not yet committed (UTF-16).
    std::size_t BufferedBytes() const;
    TLogLevel Level() const { return FLevel.load(std::memory_order_relaxed); }
    int AutoCleanPeriod() const;

    void SetHooks(TAppLogHooks aHooks);

private:
    void AppendEntry(const std::string& aMessage, TLogLevel aLevel);
    bool TimeCheck();
    void OpenLogFile();
    bool TryOpen(const std::string& aFileName);
    void CloseLogFile();
    void CleanUp();
    void WriteBuffer();
    void Failed(const std::string& aReason);
    void TrimBuffer();
    std::chrono::system_clock::time_point Now() const;

    std::string FLogPath;
    std::string FLogFileName;
    int FAutoCleanPeriod = 0;
    TLogFile FLogFile; // FLogFileName, held against other writers while open
    mutable std::recursive_mutex FLoggerCS;
    std::atomic<TLogLevel> FLevel{TLogLevel::None};
    std::string FBufferStream;   // UTF-16 LE bytes
    std::int64_t FLastWrite = 0; // milliseconds since the epoch of the last flush decision
    std::string FLogFileNamePrefix;
    TAppLogHooks FHooks;
    std::string FOpenError;                            // why the last attempt to open a file failed
    bool FCreatedEmpty = false;                        // the open file was made by this log and holds only its mark
    std::string FFailure;                              // set from a failed commit to the next one that succeeds
    std::chrono::system_clock::time_point FFailedAt{}; // when the back-off began
    std::chrono::milliseconds FBackOff{0};             // 0: no back-off running
};

// The texts of the log's own errors (English; they are also translation keys).
inline constexpr const char* kLogWriteErrorText =
    "Unable to write log. Please check program settings and then re-enable logging.";
inline constexpr const char* kLogCleanErrorText =
    "Unable to delete old log files. Please check program settings and then re-enable this feature.";

namespace applog_detail {
// UTF-8 to UTF-16 LE bytes; every byte that is not part of a valid sequence becomes U+FFFD.
std::string Utf8ToUtf16Le(const std::string& aText);
// The same, appended to aOut.
void AppendUtf16Le(std::string& aOut, std::string_view aText);
// The name date of a log file name (prefix + ten characters + ".log"), as days since
// 30 December 1899 (0 for an impossible date). Characters are UTF-8 code points; bytes that are not
// part of one count singly.
int NameDateDays(const std::string& aTenChars);
// Whether aName is aPrefix followed by exactly "????-??-??.log" (each "?" one character) and
// contains no "copy". Prefix and ".log" match as the platform matches file names: exactly on Linux,
// in any letter case on Windows.
bool MatchesCleanPattern(const std::string& aName, const std::string& aPrefix);
} // namespace applog_detail
