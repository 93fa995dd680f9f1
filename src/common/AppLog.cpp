// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the real log lands: keeps nothing.
#include "common/AppLog.h"

TAppLog& AppLog()
{
    static TAppLog* log = new TAppLog(); // never destroyed: entries may come until the very end
    return *log;
}

void TAppLog::Initialize(const std::string&, const std::string&, const std::string&, int, TLogLevel) {}
void TAppLog::WriteLog(const std::string&, TLogLevel) {}
void TAppLog::WriteLogException(const std::string&, const std::exception&) {}
void TAppLog::Commit() {}
void TAppLog::FlushTick() {}
std::string TAppLog::LogFileName() const { return {}; }
std::string TAppLog::LogPath() const { return {}; }
std::string TAppLog::LogFileNamePrefix() const { return {}; }
