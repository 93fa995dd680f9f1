// SPDX-License-Identifier: GPL-3.0-or-later
// The log's file access on Windows: the day's file held against other writers (another process
// too), its folder listed and cleaned, and the log itself writing, moving to its copy name and
// deleting old files. Each test works in its own folder on the fixture drive.
#include "platform/LogFile.h"
#include "platform/windows/WinString.h"
#include "windows/WinTestFiles.h"

#if QUARVEL_WINDOWS_ENGINE
#include "engine/core/AppLog.h"
#include "engine/core/AppRuntime.h"
#include "platform/Platform.h"
#endif

#include <windows.h>
#include <gtest/gtest.h>

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

// The test program started again with "--hold-log <file> <event>" plays a second process that
// holds a log file: it opens the file as the log does, signals the event and waits to be ended.
// Decided before any test runs, so the child never enters GoogleTest.
[[maybe_unused]] const bool kChildRole = [] {
    int argc = 0;
    LPWSTR* argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 4 || std::wstring(argv[1]) != L"--hold-log")
        return false;
    TLogFile file;
    bool created = false;
    std::uint64_t size = 0;
    std::string error;
    if (!file.Open(Narrow(argv[2]), created, size, error))
        ::ExitProcess(2);
    HANDLE ready = ::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
    if (ready == nullptr || !::SetEvent(ready))
        ::ExitProcess(3);
    ::Sleep(60000); // ended by the parent long before
    ::ExitProcess(0);
}();

void SetCreationTime(const std::string& aPath, std::int64_t aUnixMs)
{
    HANDLE h = ::CreateFileW(Widen(aPath).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << aPath << ": " << SystemErrorText(::GetLastError());
    const std::uint64_t ticks = static_cast<std::uint64_t>(aUnixMs) * 10000 + 116444736000000000ULL;
    const FILETIME created{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(::SetFileTime(h, &created, nullptr, nullptr)) << SystemErrorText(::GetLastError());
    ::CloseHandle(h);
}

bool Exists(const std::string& aPath) { return ::GetFileAttributesW(Widen(aPath).c_str()) != INVALID_FILE_ATTRIBUTES; }

// Another process that holds aPath as a log file, until it is destroyed.
class THolder {
public:
    explicit THolder(const std::string& aPath)
    {
        static int count = 0;
        const std::wstring event =
            L"qrv-log-holder-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
        FReady = ::CreateEventW(nullptr, TRUE, FALSE, event.c_str());
        wchar_t self[MAX_PATH * 4] = {};
        ::GetModuleFileNameW(nullptr, self, static_cast<DWORD>(std::size(self)));
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --hold-log \"" + Widen(aPath) + L"\" " + event;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &FProcess))
            return;
        const HANDLE waits[] = {FReady, FProcess.hProcess};
        FHolding = ::WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
    }
    ~THolder()
    {
        if (FProcess.hProcess != nullptr) {
            ::TerminateProcess(FProcess.hProcess, 0);
            ::WaitForSingleObject(FProcess.hProcess, 30000);
            ::CloseHandle(FProcess.hProcess);
            ::CloseHandle(FProcess.hThread);
        }
        if (FReady != nullptr)
            ::CloseHandle(FReady);
    }
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;

    bool Holding() const { return FHolding; }

private:
    HANDLE FReady = nullptr;
    PROCESS_INFORMATION FProcess{};
    bool FHolding = false;
};

class LogFileWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        FDir = std::string(QUARVEL_FIXTURE_DRIVE) + "\\log-" + name + "-" + std::to_string(::GetCurrentProcessId());
        RemoveTree(FDir);
        ASSERT_TRUE(::CreateDirectoryW(Widen(FDir).c_str(), nullptr)) << SystemErrorText(::GetLastError());
    }
    void TearDown() override { RemoveTree(FDir); }

    std::string At(const std::string& aName) const { return FDir + "\\" + aName; }

    std::string FDir;
};

TEST_F(LogFileWinTest, HeldFileRefusesOtherWritersButNotReaders)
{
    const std::string path = At("day.log");
    TLogFile file;
    bool created = false;
    std::uint64_t size = 99;
    std::string error;
    ASSERT_TRUE(file.Open(path, created, size, error)) << error;
    EXPECT_TRUE(created);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(file.IsAt(path));
    std::size_t written = 0;
    ASSERT_TRUE(file.WriteAll("abcdefg", 7, 3, written, error)) << error; // in pieces of three
    EXPECT_EQ(written, 7u);
    EXPECT_EQ(ReadAll(path), "abcdefg");

    // A second writer in this process is refused with the system's sharing text, and so is
    // anyone who would delete or rename the file.
    TLogFile second;
    EXPECT_FALSE(second.Open(path, created, size, error));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(error, SystemErrorText(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(::DeleteFileW(Widen(path).c_str()));
    EXPECT_FALSE(::MoveFileW(Widen(path).c_str(), Widen(At("moved.log")).c_str()));
    EXPECT_TRUE(file.IsAt(path));
    EXPECT_FALSE(file.IsAt(At("other.log")));

    // Reopened later: not created, its size told, and writing continues at the end.
    file.Close();
    ASSERT_TRUE(second.Open(path, created, size, error)) << error;
    EXPECT_FALSE(created);
    EXPECT_EQ(size, 7u);
    ASSERT_TRUE(second.SeekToEnd(error)) << error;
    ASSERT_TRUE(second.WriteAll("h", 1, 1048576, written, error)) << error;
    EXPECT_EQ(ReadAll(path), "abcdefgh");
}

TEST_F(LogFileWinTest, AnotherProcessHoldingTheFileRefusesThisOne)
{
    // The other process opens a file that exists already (the first test made its own).
    const std::string path = At("day.log");
    PutFile(path, "earlier run");
    const THolder holder(path);
    ASSERT_TRUE(holder.Holding());
    TLogFile file;
    bool created = true;
    std::uint64_t size = 0;
    std::string error;
    EXPECT_FALSE(file.Open(path, created, size, error));
    EXPECT_FALSE(created);
    EXPECT_EQ(error, SystemErrorText(ERROR_SHARING_VIOLATION));
}

TEST_F(LogFileWinTest, CloseAndRemoveRemovesOnlyTheFileStillAtItsName)
{
    TLogFile file;
    bool created = false;
    std::uint64_t size = 0;
    std::string error;
    ASSERT_TRUE(file.Open(At("a.log"), created, size, error)) << error;
    file.CloseAndRemove(At("a.log"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(Exists(At("a.log")));

    PutFile(At("b.log"), "keep");
    ASSERT_TRUE(file.Open(At("c.log"), created, size, error)) << error;
    file.CloseAndRemove(At("b.log")); // another file's name: closed, nothing removed
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(Exists(At("b.log")));
    EXPECT_TRUE(Exists(At("c.log")));
}

TEST_F(LogFileWinTest, OpenFailuresCarryTheSystemText)
{
    TLogFile file;
    bool created = false;
    std::uint64_t size = 0;
    std::string error;
    EXPECT_FALSE(file.Open(At("missing\\day.log"), created, size, error));
    EXPECT_EQ(error, SystemErrorText(ERROR_PATH_NOT_FOUND));
    ASSERT_TRUE(::CreateDirectoryW(Widen(At("folder.log")).c_str(), nullptr));
    error.clear();
    EXPECT_FALSE(file.Open(At("folder.log"), created, size, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(file.IsOpen());
}

TEST_F(LogFileWinTest, FolderListsNamesWithCreationTimesAndRemoves)
{
    // A name beyond ASCII comes back as the same UTF-8.
    const std::string umlaut = "qrv-\xC3\xBC\xE2\x9C\x93.log";
    PutFile(At("qrv2021-06-01.log"), "x");
    PutFile(At(umlaut), "x");
    ASSERT_TRUE(::CreateDirectoryW(Widen(At("sub")).c_str(), nullptr));

    TLogFolder folder;
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(folder.List(FDir + "\\", names, error)) << error;
    std::erase_if(names, [](const std::string& aName) { return aName == "." || aName == ".."; });
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"qrv-\xC3\xBC\xE2\x9C\x93.log", "qrv2021-06-01.log", "sub"}));

    // A creation time set through the system comes back to the millisecond. wine keeps none of its
    // own on a Linux file system and reports the file's birth (or change) there: just now.
    const std::int64_t wantedMs = 1623758400123; // 2021-06-15 12:00:00.123 UTC
    SetCreationTime(At(umlaut), wantedMs);
    std::int64_t ms = 0;
    ASSERT_TRUE(folder.CreationTime(umlaut, ms, error)) << error;
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    EXPECT_TRUE(ms == wantedMs || (ms > now - 600000 && ms <= now + 1000)) << ms << " now " << now;

    EXPECT_FALSE(folder.CreationTime("gone.log", ms, error));
    EXPECT_EQ(error, SystemErrorText(ERROR_FILE_NOT_FOUND));

    // A file another process holds refuses deletion by itself.
    {
        const THolder holder(At("qrv2021-06-01.log"));
        ASSERT_TRUE(holder.Holding());
        EXPECT_FALSE(folder.HeldByOther("qrv2021-06-01.log"));
        EXPECT_FALSE(folder.Remove("qrv2021-06-01.log"));
        EXPECT_TRUE(Exists(At("qrv2021-06-01.log")));
    }
    EXPECT_TRUE(folder.Remove("qrv2021-06-01.log"));
    EXPECT_FALSE(Exists(At("qrv2021-06-01.log")));

    TLogFolder missing;
    EXPECT_FALSE(missing.List(At("nothing"), names, error));
    EXPECT_EQ(error, SystemErrorText(ERROR_PATH_NOT_FOUND));
}

TEST(LogFileWinFacts, LocalTimeThreadAndFolder)
{
    // The local calendar of a moment agrees with the C library's own conversion.
    const std::time_t moment = 1623758400; // 2021-06-15 12:00:00 UTC
    std::tm expected{};
    ASSERT_EQ(::localtime_s(&expected, &moment), 0);
    std::tm tm = LocalCalendarTime(moment);
    EXPECT_EQ(tm.tm_mday, expected.tm_mday);
    EXPECT_EQ(tm.tm_hour, expected.tm_hour);
    EXPECT_EQ(std::mktime(&tm), moment);

    EXPECT_EQ(SystemThreadId(), ::GetCurrentThreadId());
    EXPECT_TRUE(IsExistingFolder(QUARVEL_FIXTURE_DRIVE "\\"));
    EXPECT_FALSE(IsExistingFolder(QUARVEL_FIXTURE_DRIVE "\\no such folder"));
}

#if QUARVEL_WINDOWS_ENGINE

using TTime = std::chrono::system_clock::time_point;

TTime LocalTime(int aY, int aM, int aD, int aH = 12)
{
    std::tm tm{};
    tm.tm_year = aY - 1900;
    tm.tm_mon = aM - 1;
    tm.tm_mday = aD;
    tm.tm_hour = aH;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

std::string U16(const std::string& aUtf8) { return applog_detail::Utf8ToUtf16Le(aUtf8); }

const std::string kBom = "\xFF\xFE";

class AppLogWinTest : public LogFileWinTest {
protected:
    void Init(TAppLog& aLog, int aCleanPeriod = 7)
    {
        TAppLogHooks h;
        h.Now = [this] { return FClock; };
        h.ReportFailure = [this](const std::string& aText) { FReports.push_back(aText); };
        aLog.SetHooks(h);
        aLog.Initialize("Quarvel", "qrv", FDir + "\\Logs", aCleanPeriod, TLogLevel::All);
    }
    std::string DayFile(const std::string& aSuffix = "") const
    {
        return FDir + "\\Logs\\qrv2021-06-15" + aSuffix + ".log";
    }
    std::string Line(const std::string& aRest) const
    {
        std::string tid = std::to_string(::GetCurrentThreadId());
        tid.resize(std::max<std::size_t>(tid.size(), 10), ' ');
        return U16("09:00:00   #" + tid + "    " + aRest + "\r\n");
    }

    TTime FClock = LocalTime(2021, 6, 15, 9);
    std::vector<std::string> FReports;
};

TEST_F(AppLogWinTest, WritesTheDayFileInUtf16AndASecondRunAfterABlankLine)
{
    {
        TAppLog log;
        Init(log);
        log.WriteLog("Gr\xC3\xBC\xC3\x9F"
                     "e \xF0\x9F\x93\x81",
                     TLogLevel::Errors);
        EXPECT_EQ(log.LogPath(), FDir + "\\Logs\\");
        EXPECT_EQ(log.LogFileName(), DayFile());
        // Readable while the log holds it.
        EXPECT_EQ(ReadAll(DayFile()),
                  kBom +
                      Line("[Error]: Gr\xC3\xBC\xC3\x9F"
                           "e \xF0\x9F\x93\x81"));
    }
    TAppLog again;
    Init(again);
    again.WriteLog("two\r\nlines", TLogLevel::Warnings);
    EXPECT_EQ(ReadAll(DayFile()),
              kBom +
                  Line("[Error]: Gr\xC3\xBC\xC3\x9F"
                       "e \xF0\x9F\x93\x81") +
                  U16("\r\n") + Line("[Warning]: two\r\nlines"));
    EXPECT_TRUE(FReports.empty());
}

TEST_F(AppLogWinTest, ALogFolderBeyond260CharactersIsCreatedAndWritten)
{
    std::string deep = FDir;
    while (deep.size() < 300)
        deep += "\\a folder with a long name";
    TAppLog log;
    log.SetHooks({.Now = [this] { return FClock; }, .ThreadId = {}, .ReportFailure = {}, .BufferLimit = 0});
    log.Initialize("Quarvel", "qrv", deep, 7, TLogLevel::All);
    log.WriteLog("deep", TLogLevel::Errors);
    EXPECT_EQ(log.LogFileName(), deep + "\\qrv2021-06-15.log");
    EXPECT_EQ(ReadAll("\\\\?\\" + log.LogFileName()), kBom + Line("[Error]: deep"));
}

TEST_F(AppLogWinTest, AnotherProcessHoldingTheDayFileSendsTheLogToCopy2)
{
    ASSERT_TRUE(::CreateDirectoryW(Widen(FDir + "\\Logs").c_str(), nullptr));
    const THolder holder(DayFile());
    ASSERT_TRUE(holder.Holding());

    TAppLog log;
    Init(log);
    log.WriteLog("second copy", TLogLevel::Errors);
    EXPECT_EQ(log.LogFileName(), DayFile("copy2"));
    EXPECT_EQ(ReadAll(DayFile("copy2")), kBom + Line("[Error]: second copy"));
    EXPECT_EQ(ReadAll(DayFile()), ""); // the holder made it and wrote nothing
    EXPECT_TRUE(FReports.empty());

    // A second log in this process is refused by both files and takes copy3.
    TAppLog third;
    Init(third);
    third.WriteLog("third", TLogLevel::Errors);
    EXPECT_EQ(third.LogFileName(), DayFile("copy3"));
}

TEST_F(AppLogWinTest, OldLogsAreDeletedButNotCopiesHeldFilesOrOtherNames)
{
    const std::string logs = FDir + "\\Logs\\";
    ASSERT_TRUE(::CreateDirectoryW(Widen(logs).c_str(), nullptr));
    FClock = LocalTime(2021, 6, 15, 12);
    const std::map<std::string, bool> files = {
        {"qrv2021-06-09.log", true},      // six days back
        {"qrv2021-06-08.log", false},     // seven days back
        {"qrv2021-13-40.log", false},     // impossible date
        {"QRV2021-06-01.LOG", false},     // Windows matches names in any letter case
        {"qrv2021-06-01copy2.log", true}, // copies are never deleted
        {"qrv2021-06-01.txt", true},      // not a log name
        {"qrv2021-06-01.log.bak", true},  //
        {"qrv2021-06-02.log", true},      // old, but held by another process
    };
    for (const auto& [name, keep] : files)
        PutFile(logs + name, "x");
    const THolder holder(logs + "qrv2021-06-02.log");
    ASSERT_TRUE(holder.Holding());

    TAppLog log;
    Init(log, 7);
    log.WriteLog("x", TLogLevel::Errors);
    for (const auto& [name, keep] : files)
        EXPECT_EQ(Exists(logs + name), keep) << name;
    EXPECT_TRUE(Exists(DayFile()));
    EXPECT_EQ(log.AutoCleanPeriod(), 7);
    EXPECT_TRUE(FReports.empty());
}

TEST_F(AppLogWinTest, ProgramAndUserFoldersEndInABackslash)
{
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(GetAppPath(), exe.substr(0, exe.rfind('\\') + 1));
    const std::string roaming = RoamingAppDataPath();
    ASSERT_FALSE(roaming.empty());
    EXPECT_EQ(GetUserDataPath("Quarvel"), roaming + "\\Quarvel\\");
    EXPECT_EQ(GetLogsPath("Quarvel"), roaming + "\\Quarvel\\Logs");

    // The log without a folder of its own uses the user's, with the separator added once.
    TAppLog log;
    log.Initialize("Quarvel", "qrv", "", 7, TLogLevel::None);
    EXPECT_EQ(log.LogPath(), roaming + "\\Quarvel\\Logs\\");
    log.Initialize("Quarvel", "qrv", FDir + "\\", 7, TLogLevel::None);
    EXPECT_EQ(log.LogPath(), FDir + "\\");

    // Languages: the folder beside the program, also while it is missing.
    EXPECT_EQ(LanguagesPathFor(FDir + "\\"), FDir + "\\Languages");
}

TEST_F(AppLogWinTest, ALogCreatedLongAgoIsDeletedWhateverItsName)
{
    const std::string logs = FDir + "\\Logs\\";
    ASSERT_TRUE(::CreateDirectoryW(Widen(logs).c_str(), nullptr));
    FClock = LocalTime(2021, 6, 15, 12);
    const std::string yesterday = logs + "qrv2021-06-14.log";
    PutFile(yesterday, "x");
    const std::int64_t threeWeeksBack =
        std::chrono::duration_cast<std::chrono::milliseconds>(LocalTime(2021, 5, 25).time_since_epoch()).count();
    SetCreationTime(yesterday, threeWeeksBack);
    TLogFolder folder;
    std::vector<std::string> names;
    std::string error;
    std::int64_t created = 0;
    ASSERT_TRUE(folder.List(logs, names, error) && folder.CreationTime("qrv2021-06-14.log", created, error)) << error;
    if (created != threeWeeksBack)
        GTEST_SKIP() << "this file system keeps no creation time that can be set (wine on Linux)";

    TAppLog log;
    Init(log, 7);
    log.WriteLog("x", TLogLevel::Errors);
    EXPECT_FALSE(Exists(yesterday));
}

#endif

} // namespace
