// SPDX-License-Identifier: GPL-3.0-or-later
// The program's daily log: one UTF-16 LE file per day, entries buffered and committed in batches.
// The engine side has no timer; the UI layer calls FlushTick() every 1000 ms (common/LogFlushTimer.h).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

enum class TLogLevel : std::uint8_t { None = 0, Errors = 1, Warnings = 2, All = 3 };

class TAppLog;
// The one process-wide log, created on first use and never destroyed.
TAppLog& AppLog();

class TAppLog {
public:
    // aLogPath empty: GetLogsPath(aAppName). Creates no folder and no file; closes an open file.
    void Initialize(const std::string& aAppName, const std::string& aFileNamePrefix,
                    const std::string& aLogPath, int aAutoCleanPeriod, TLogLevel aLevel);
    // Throws std::runtime_error with the "Unable to write log..." text when committing fails.
    void WriteLog(const std::string& aMessage, TLogLevel aLevel);
    void WriteLogException(const std::string& aMsg, const std::exception& aException);
    void Commit();
    // The 1000 ms flush decision; called by the UI thread's timer.
    void FlushTick();

    std::string LogFileName() const;
    std::string LogPath() const;
    std::string LogFileNamePrefix() const;
};
