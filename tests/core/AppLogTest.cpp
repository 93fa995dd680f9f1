// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/AppLog.h"
#include "support/FileSizeLimit.h"

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using TTime = std::chrono::system_clock::time_point;

namespace {

// Expected file content is built in the log's encoding, UTF-16 little-endian.
std::string U16(const std::string& aUtf8) { return applog_detail::Utf8ToUtf16Le(aUtf8); }

// The UTF-16 little-endian byte-order mark, which every newly made log file is expected to start
// with.
const std::string kBom = "\xFF\xFE";

// tm_isdst = -1 lets mktime decide whether daylight saving applies, so the given hour is the local
// wall-clock hour. Without arguments for the time, it is noon.
TTime LocalTime(int aY, int aM, int aD, int aH = 12, int aMin = 0, int aS = 0)
{
    std::tm tm{};
    tm.tm_year = aY - 1900;
    tm.tm_mon = aM - 1;
    tm.tm_mday = aD;
    tm.tm_hour = aH;
    tm.tm_min = aMin;
    tm.tm_sec = aS;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// Formats the local date the way the day files carry it in their names.
std::string DateText(TTime aTime)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(aTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

std::string ReadBytes(const fs::path& aFile)
{
    std::ifstream in(aFile, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes one byte, so the file exists and is not empty.
void Touch(const fs::path& aFile) { std::ofstream(aFile, std::ios::binary) << "x"; }

// A temporary log folder and a log whose clock and thread id the test controls, and that tells the
// test instead of stderr when it cannot write.
class AppLogTest : public ::testing::Test {
protected:
    // The log folder is only named here, not made, so tests can check that the log creates it only
    // when it writes.
    void SetUp() override
    {
        FLogDir = FDir / "Logs";
        FLog.SetHooks(Hooks());
    }

    // The lambdas read the fields at each call, so a test moves the clock or changes the thread id
    // between writes. Failures go into FReports instead of stderr.
    TAppLogHooks Hooks()
    {
        TAppLogHooks h;
        h.Now = [this] { return FClock; };
        h.ThreadId = [this] { return FThreadId; };
        h.ReportFailure = [this](const std::string& aText) { FReports.push_back(aText); };
        return h;
    }
    void Init(TAppLog& aLog, int aCleanPeriod = 7, TLogLevel aLevel = TLogLevel::All)
    {
        // The program is named "Quarvel" and its files are prefixed with "qrv". The default
        // clean-up period is seven days.
        aLog.Initialize("Quarvel", "qrv", FLogDir.string(), aCleanPeriod, aLevel);
    }
    // The name is prefix + date + optional suffix such as "copy2" + ".log". The date comes from
    // FClock, so moving the clock changes the expected file.
    fs::path DayFile(const std::string& aSuffix = "") const
    {
        return FLogDir / ("qrv" + DateText(FClock) + aSuffix + ".log");
    }
    // A line is the time, three spaces, '#', the thread id, four spaces, the text and CRLF.
    // Callers pass the id already padded to ten characters; longer ids such as 12345678901 are
    // passed whole.
    std::string Line(const std::string& aTime, const std::string& aTid, const std::string& aRest) const
    {
        return U16(aTime + "   #" + aTid + "    " + aRest + "\r\n");
    }

    testsupport::TTempFolder FTemp{"qrvlogtest"};
    fs::path FDir = FTemp.Path();
    fs::path FLogDir;
    // The fixed start: 15 June 2021, 09:05:07 local time.
    TTime FClock = LocalTime(2021, 6, 15, 9, 5, 7);
    std::uint64_t FThreadId = 1234;
    std::vector<std::string> FReports;
    TAppLog FLog;
};

TEST_F(AppLogTest, LinesAreLaidOutByteForByte)
{
    Init(FLog);
    FLog.WriteLog("Application startup", TLogLevel::All);
    EXPECT_EQ(DayFile(), FLogDir / "qrv2021-06-15.log");
    EXPECT_EQ(FLog.LogFileName(), DayFile().string());
    // The first line of a new file follows the mark directly.
    EXPECT_EQ(ReadBytes(DayFile()), kBom + Line("09:05:07", "1234      ", "[Info]: Application startup"));

    // Same millisecond: the time check holds the information entry back ...
    FThreadId = 1234567890;
    FLog.WriteLog("first\r\nsecond\nthird", TLogLevel::All);
    EXPECT_GT(FLog.BufferedBytes(), 0u);
    // ... until a warning or error commits everything at once.
    FClock += std::chrono::hours(14);
    FThreadId = 12345678901;
    // The trailing invalid byte is expected to reach the file as the replacement character, as in
    // the Utf8ToUtf16 cases.
    FLog.WriteLog("Gr\xC3\xBC\xC3\x9F"
                  "e \xE2\x82\xAC \xF0\x9F\x98\x80 bad\xFF",
                  TLogLevel::Warnings);
    FThreadId = 7;
    // An exception entry is written at Error level as the text, CRLF, and the exception's message.
    // The embedded line breaks of the earlier entry are also kept as they are.
    FLog.WriteLogException("Saving failed", std::runtime_error("disk says no"));
    EXPECT_EQ(FLog.BufferedBytes(), 0u);

    const std::string expected = kBom + Line("09:05:07", "1234      ", "[Info]: Application startup") +
        Line("09:05:07", "1234567890", "[Info]: first\r\nsecond\nthird") +
        Line("23:05:07", "12345678901",
             "[Warning]: Gr\xC3\xBC\xC3\x9F"
             "e \xE2\x82\xAC \xF0\x9F\x98\x80 bad\xEF\xBF\xBD") +
        Line("23:05:07", "7         ", "[Error]: Saving failed\r\ndisk says no");
    EXPECT_EQ(ReadBytes(DayFile()), expected);
    // The file stays the one of the day it was opened on.
    EXPECT_EQ(FLog.LogFileName(), (FLogDir / "qrv2021-06-15.log").string());
}

// The day's file and the time of a line come from the local calendar: the last millisecond of a
// month, of February in a leap year and of a year still belongs to its day.
TEST_F(AppLogTest, DayFilesAndLineTimesAtMonthLeapDayAndYearEnds)
{
    const struct {
        TTime Clock;
        const char* File;
        const char* Time;
    } cases[] = {
        {LocalTime(2021, 4, 30, 23, 59, 59) + milliseconds(999), "qrv2021-04-30.log", "23:59:59"},
        {LocalTime(2021, 5, 1, 0, 0, 0), "qrv2021-05-01.log", "00:00:00"},
        {LocalTime(2020, 2, 28, 23, 59, 59), "qrv2020-02-28.log", "23:59:59"},
        {LocalTime(2020, 2, 29, 23, 59, 59) + milliseconds(999), "qrv2020-02-29.log", "23:59:59"},
        {LocalTime(2020, 3, 1, 0, 0, 0), "qrv2020-03-01.log", "00:00:00"},
        {LocalTime(2021, 12, 31, 23, 59, 59) + milliseconds(999), "qrv2021-12-31.log", "23:59:59"},
        {LocalTime(2022, 1, 1, 0, 0, 1), "qrv2022-01-01.log", "00:00:01"},
    };
    // Adding 999 ms puts the clock at the last millisecond of the day. The expected time shows
    // whole seconds, so 23:59:59.999 is written as 23:59:59 in that day's file.
    for (const auto& c : cases) {
        FClock = c.Clock;
        Init(FLog, 0); // closes the file: the next entry opens the day's file anew
        FLog.WriteLog("x", TLogLevel::Errors);
        EXPECT_EQ(FLog.LogFileName(), (FLogDir / c.File).string());
        EXPECT_EQ(ReadBytes(FLogDir / c.File), kBom + Line(c.Time, "1234      ", "[Error]: x")) << c.File;
    }
}

TEST_F(AppLogTest, TimeCheckAndFlushTick)
{
    Init(FLog);
    FLog.FlushTick(); // nothing buffered: no file
    // Not even the folder is made while nothing is waiting.
    EXPECT_FALSE(fs::exists(FLogDir));
    FLog.WriteLog("a", TLogLevel::All);
    FLog.WriteLog("b", TLogLevel::All);
    const std::size_t pending = FLog.BufferedBytes();
    EXPECT_GT(pending, 0u);
    FLog.FlushTick(); // still the same millisecond
    EXPECT_EQ(FLog.BufferedBytes(), pending);
    // Once the clock has moved by one millisecond, the tick writes both held entries in their
    // order.
    FClock += milliseconds(1);
    FLog.FlushTick();
    EXPECT_EQ(FLog.BufferedBytes(), 0u);
    EXPECT_EQ(ReadBytes(DayFile()),
              kBom + Line("09:05:07", "1234      ", "[Info]: a") + Line("09:05:07", "1234      ", "[Info]: b"));
}

TEST_F(AppLogTest, NothingIsWrittenBeforeInitialize)
{
    // Before Initialize the level is None, so the entry is not even kept in memory.
    FLog.WriteLog("early", TLogLevel::Errors);
    FLog.Commit();
    EXPECT_EQ(FLog.BufferedBytes(), 0u);
    EXPECT_EQ(FLog.LogPath(), "");
    EXPECT_EQ(FLog.Level(), TLogLevel::None);
}

TEST_F(AppLogTest, InitializeFormsTheFolderWithTrailingSeparator)
{
    FLog.Initialize("Quarvel", "qrv", FLogDir.string(), 7, TLogLevel::All);
    // A separator is added after the given folder.
    EXPECT_EQ(FLog.LogPath(), FLogDir.string() + "/");
    EXPECT_EQ(FLog.LogFileNamePrefix(), "qrv");
    EXPECT_FALSE(fs::exists(FLogDir)); // creates nothing by itself

    // With an empty folder argument, the path becomes XDG_CONFIG_HOME/Quarvel/Logs/. The scoped
    // variable is restored when the test ends.
    const testsupport::TScopedEnv config("XDG_CONFIG_HOME", FDir.string());
    FLog.Initialize("Quarvel", "qrv", "", 7, TLogLevel::All);
    EXPECT_EQ(FLog.LogPath(), FDir.string() + "/Quarvel/Logs/");
}

TEST_F(AppLogTest, TwoRunsOnOneDayShareTheFileAfterABlankLine)
{
    {
        TAppLog first;
        first.SetHooks(Hooks());
        Init(first);
        // The block ends here, and with it the first log and its hold on the file.
        first.WriteLog("Application startup", TLogLevel::All);
    }
    FClock += std::chrono::minutes(1);
    Init(FLog);
    FLog.WriteLog("Application startup", TLogLevel::All);
    // The second run adds no second mark, only an empty line before its own entries. FReports
    // stays empty, since this is not a failure.
    EXPECT_EQ(ReadBytes(DayFile()),
              kBom + Line("09:05:07", "1234      ", "[Info]: Application startup") + U16("\r\n") +
                  Line("09:06:07", "1234      ", "[Info]: Application startup"));
    EXPECT_TRUE(FReports.empty());
}

TEST_F(AppLogTest, ASecondCopyWritesToCopy2WithoutWaiting)
{
    Init(FLog);
    FLog.WriteLog("first copy", TLogLevel::All);

    TAppLog second;
    second.SetHooks(Hooks());
    Init(second);
    second.WriteLog("second copy", TLogLevel::Errors);
    // The day's file is still held by FLog, so the second log takes the "copy2" name at once.
    EXPECT_EQ(second.LogFileName(), DayFile("copy2").string());
    EXPECT_EQ(ReadBytes(DayFile("copy2")), kBom + Line("09:05:07", "1234      ", "[Error]: second copy"));
    EXPECT_EQ(ReadBytes(DayFile()), kBom + Line("09:05:07", "1234      ", "[Info]: first copy"));

    // Initialize closes the file, which frees it for the next run.
    Init(FLog);
    TAppLog third;
    third.SetHooks(Hooks());
    Init(third);
    third.WriteLog("third", TLogLevel::Errors);
    // With FLog re-initialised, the plain day file is free and the third log takes it.
    EXPECT_EQ(third.LogFileName(), DayFile().string());
}

TEST_F(AppLogTest, AnotherProcessHoldingTheFileIsRespected)
{
    Init(FLog);
    FLog.WriteLog("parent", TLogLevel::Errors);
    // A separate process shows that the hold on the file works across processes, not only between
    // objects in one process. The child uses _exit, which ends it without running the parent's
    // cleanup or the test framework's exit handlers.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TAppLog log;
        log.SetHooks(Hooks());
        Init(log);
        log.WriteLog("child", TLogLevel::Errors);
        ::_exit(log.LogFileName() == DayFile("copy2").string() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadBytes(DayFile("copy2")), kBom + Line("09:05:07", "1234      ", "[Error]: child"));
}

TEST_F(AppLogTest, AllFiveNamesTakenKeepsEntriesInMemory)
{
    std::vector<std::unique_ptr<TAppLog>> holders;
    // The five holders take the plain name and "copy2" to "copy5", as the check on the last one
    // shows.
    for (int i = 0; i < 5; ++i) {
        holders.push_back(std::make_unique<TAppLog>());
        holders.back()->SetHooks(Hooks());
        Init(*holders.back());
        holders.back()->WriteLog("holder", TLogLevel::Errors);
    }
    EXPECT_EQ(holders.back()->LogFileName(), DayFile("copy5").string());

    Init(FLog);
    FLog.WriteLog("nowhere to go", TLogLevel::Errors);
    EXPECT_FALSE(FLog.LogStreamOpen());
    // With no file open, the entry stays in memory; exactly one line's bytes are held, with no
    // mark because no file was started.
    EXPECT_EQ(FLog.BufferedBytes(), Line("09:05:07", "1234      ", "[Error]: nowhere to go").size());
    ASSERT_EQ(FReports.size(), 1u);
    // The failure is reported once, and FailureText keeps the same text.
    EXPECT_EQ(FLog.FailureText(), FReports[0]);

    holders.front().reset(); // the day's file is free again: once the back-off has passed, the
    FClock += seconds(1);    // next commit writes everything
    // FLog reopens the plain day file, which already holds the first holder's line. An empty line
    // follows, then the entry that was kept in memory, then the new one at 09:05:08. Recovery
    // clears FailureText and adds no report.
    FLog.WriteLog("now", TLogLevel::Errors);
    EXPECT_EQ(FLog.LogFileName(), DayFile().string());
    EXPECT_EQ(ReadBytes(DayFile()),
              kBom + Line("09:05:07", "1234      ", "[Error]: holder") + U16("\r\n") +
                  Line("09:05:07", "1234      ", "[Error]: nowhere to go") +
                  Line("09:05:08", "1234      ", "[Error]: now"));
    EXPECT_EQ(FLog.FailureText(), "");
    EXPECT_EQ(FReports.size(), 1u);
}

struct TThresholdCase {
    TLogLevel Threshold;
    // The entries that should reach the file at this threshold. An empty list means no file at
    // all.
    std::vector<std::string> Expected; // the entries that reach the file; none: no file at all
};

TEST_F(AppLogTest, ThresholdDecidesWhatIsWritten)
{
    const TThresholdCase cases[] = {
        {TLogLevel::None, {}},
        {TLogLevel::Errors, {"[Error]: e"}},
        {TLogLevel::Warnings, {"[Warning]: w", "[Error]: e"}},
        {TLogLevel::All, {"[Info]: i", "[Warning]: w", "[Error]: e"}},
    };
    for (const TThresholdCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Threshold));
        // The folder is removed before each case, so a file from the previous threshold is not
        // read again.
        fs::remove_all(FLogDir);
        TAppLog log;
        log.SetHooks(Hooks());
        Init(log, 7, c.Threshold);
        log.WriteLog("i", TLogLevel::All);
        log.WriteLog("w", TLogLevel::Warnings);
        log.WriteLog("e", TLogLevel::Errors);
        // An entry written at level None never reaches the file, even at threshold All.
        log.WriteLog("n", TLogLevel::None);
        EXPECT_EQ(log.BufferedBytes(), 0u); // errors and warnings were committed at once
        if (c.Expected.empty()) {
            EXPECT_FALSE(fs::exists(FLogDir));
            continue;
        }
        std::string expected = kBom;
        for (const std::string& e : c.Expected)
            expected += Line("09:05:07", "1234      ", e);
        EXPECT_EQ(ReadBytes(DayFile()), expected);
    }
}

TEST_F(AppLogTest, UncreatableFolderKeepsEntriesInMemoryAndBacksOff)
{
    // A plain file named "blocker" stands where the folder's parent should be, so making the log
    // folder fails with ENOTDIR.
    Touch(FDir / "blocker");
    const fs::path file = FDir / "blocker" / "Logs" / "qrv2021-06-15.log";
    FLog.Initialize("Quarvel", "qrv", (FDir / "blocker" / "Logs").string(), 7, TLogLevel::All);
    EXPECT_NO_THROW(FLog.WriteLog("one", TLogLevel::All));
    EXPECT_NO_THROW(FLog.WriteLog("two", TLogLevel::Errors));
    EXPECT_FALSE(FLog.LogStreamOpen());
    // The name ends at "copy5", so every name up to the last was tried.
    EXPECT_EQ(FLog.LogFileName(), (FDir / "blocker" / "Logs" / "qrv2021-06-15copy5.log").string());
    ASSERT_EQ(FReports.size(), 1u) << "the failure is told once, not at every commit";
    EXPECT_EQ(FReports[0],
              std::string("Unable to write log. Please check program settings and then "
                          "re-enable logging.\r\nError Message: ") +
                  std::strerror(ENOTDIR));

    // One second on, the next commit tries again, fails again, and backs off for two seconds.
    FClock += seconds(1);
    FLog.WriteLog("three", TLogLevel::Errors);
    // The obstacle goes away during the back-off; the log has to find out by itself at its next
    // try.
    fs::remove(FDir / "blocker");
    FClock += seconds(1);
    // Two seconds after the first failure the log is still inside its back-off, so "four" stays in
    // memory too.
    FLog.WriteLog("four", TLogLevel::Errors);
    EXPECT_FALSE(fs::exists(file)) << "still backing off";
    FClock += seconds(1);
    // After the back-off, one tick writes all four entries in order, each with the time it was
    // made. The report count stays at one.
    FLog.FlushTick();
    EXPECT_EQ(FReports.size(), 1u);
    EXPECT_EQ(ReadBytes(file),
              kBom + Line("09:05:07", "1234      ", "[Info]: one") + Line("09:05:07", "1234      ", "[Error]: two") +
                  Line("09:05:08", "1234      ", "[Error]: three") + Line("09:05:09", "1234      ", "[Error]: four"));
}

TEST_F(AppLogTest, BufferIsBoundedAndKeepsTheNewestWholeEntries)
{
    Touch(FDir / "blocker");
    TAppLogHooks hooks = Hooks();
    const std::size_t lineBytes = Line("09:05:07", "1234      ", "[Error]: entry 00").size();
    // Lines of "entry 00" to "entry 19" all have the same length, thanks to the leading zero for i
    // < 10. The limit therefore holds three whole lines and ten spare bytes, too few for a fourth.
    hooks.BufferLimit = 3 * lineBytes + 10;
    FLog.SetHooks(hooks);
    FLog.Initialize("Quarvel", "qrv", (FDir / "blocker" / "Logs").string(), 7, TLogLevel::All);
    for (int i = 0; i < 20; ++i)
        FLog.WriteLog("entry " + std::string(i < 10 ? "0" : "") + std::to_string(i), TLogLevel::Errors);
    EXPECT_LE(FLog.BufferedBytes(), hooks.BufferLimit);

    fs::remove(FDir / "blocker");
    FClock += seconds(1);
    // Only entries 17 to 19 reach the file. Older entries are dropped whole, never cut.
    FLog.Commit();
    std::string expected = kBom;
    for (int i = 17; i < 20; ++i)
        expected += Line("09:05:07", "1234      ", "[Error]: entry " + std::to_string(i));
    EXPECT_EQ(ReadBytes(FDir / "blocker" / "Logs" / "qrv2021-06-15.log"), expected);
}

// No folder for the program's data (here a configuration folder at the root): no file anywhere,
// the newest entries kept in memory within the bound, and no failure to report.
TEST_F(AppLogTest, WithoutADataFolderEntriesStayInMemory)
{
    TAppLogHooks hooks = Hooks();
    hooks.BufferLimit = 3 * Line("09:05:07", "1234      ", "[Error]: entry 00").size() + 10;
    FLog.SetHooks(hooks);
    // With the configuration folder at the root, the log is given no folder and LogPath stays
    // empty.
    const testsupport::TScopedEnv config("XDG_CONFIG_HOME", "/");
    const bool atRootBefore = fs::exists("/Quarvel");
    FLog.Initialize("Quarvel", "qrv", "", 7, TLogLevel::All);
    EXPECT_EQ(FLog.LogPath(), "");
    for (int i = 0; i < 20; ++i)
        FLog.WriteLog("entry " + std::to_string(i), TLogLevel::Errors);
    EXPECT_GT(FLog.BufferedBytes(), 0u);
    EXPECT_LE(FLog.BufferedBytes(), hooks.BufferLimit);
    EXPECT_FALSE(FLog.LogStreamOpen());
    EXPECT_TRUE(FReports.empty());
    // The check compares with the state before, so that an existing /Quarvel does not make the
    // test fail.
    EXPECT_EQ(fs::exists("/Quarvel"), atRootBefore);
}

// A file the log made but could not write a single entry to is not left behind, whether not even
// its byte-order mark fitted or only the mark did.
TEST_F(AppLogTest, CreatedFileThatTakesNoEntryIsRemoved)
{
    // A size limit of 0 leaves no room even for the two-byte mark; a limit of 2 leaves room for
    // the mark alone.
    for (const rlim_t room : {rlim_t{0}, rlim_t{2}}) {
        SCOPED_TRACE(room);
        fs::remove_all(FLogDir);
        FReports.clear();
        TAppLog log;
        log.SetHooks(Hooks());
        Init(log);
        {
            const TFileSizeLimit limit(room);
            // Without an active limit the write would succeed, and the case would check nothing.
            ASSERT_TRUE(limit.Active());
            log.WriteLog("does not fit", TLogLevel::Errors);
        }
        EXPECT_EQ(FReports.size(), 1u);
        EXPECT_TRUE(fs::is_empty(FLogDir)) << "no empty log file stays behind";
        // The limit has ended with its scope. One second later the back-off has passed, and Commit
        // writes the kept entry into a new file with its mark.
        FClock += seconds(1);
        log.Commit();
        EXPECT_EQ(ReadBytes(DayFile()), kBom + Line("09:05:07", "1234      ", "[Error]: does not fit"));
        // Setting the clock back keeps DayFile and the expected time the same for the next room
        // size.
        FClock -= seconds(1);
    }
}

TEST_F(AppLogTest, FileDeletedFromOutsideIsCreatedAnew)
{
    Init(FLog);
    FLog.WriteLog("before", TLogLevel::Errors);
    // The entry "before" goes with the deleted file. The next entry makes a new file with a fresh
    // mark.
    fs::remove(DayFile());
    FLog.WriteLog("after", TLogLevel::Errors);
    EXPECT_EQ(ReadBytes(DayFile()), kBom + Line("09:05:07", "1234      ", "[Error]: after"));

    // Replaced by another file under the same name: that one is taken, after a blank line.
    fs::remove(DayFile());
    // The new file holds only a mark. The log appends after an empty line and does not add a
    // second mark.
    std::ofstream(DayFile(), std::ios::binary) << kBom;
    FLog.WriteLog("replaced", TLogLevel::Errors);
    EXPECT_EQ(ReadBytes(DayFile()), kBom + U16("\r\n") + Line("09:05:07", "1234      ", "[Error]: replaced"));
}

TEST_F(AppLogTest, WriteFailureIsToldOnceAndWritesNothingTwice)
{
    Init(FLog);
    FLog.WriteLog("fits", TLogLevel::Errors);
    // This is the file's size after one line; the limit below leaves only 10 bytes for the next
    // line.
    const auto size = static_cast<rlim_t>(fs::file_size(DayFile()));

    {
        const TFileSizeLimit limit(size + 10); // room for part of the next line only
        EXPECT_NO_THROW(FLog.WriteLog("does not fit", TLogLevel::Errors));
        EXPECT_NO_THROW(FLog.WriteLog("nor this", TLogLevel::Warnings));
    }

    ASSERT_EQ(FReports.size(), 1u);
    EXPECT_EQ(FReports[0],
              std::string("Unable to write log. Please check program settings and then re-enable "
                          "logging.\r\nError Message: ") +
                  std::strerror(EFBIG));
    // A write failure does not lower the level, so logging goes on once the file can be written
    // again.
    EXPECT_EQ(FLog.Level(), TLogLevel::All);
    FClock += seconds(1);
    FLog.Commit();
    // Both entries appear whole and once each. No partial line from the failed write stays in the
    // file.
    EXPECT_EQ(ReadBytes(DayFile()),
              kBom + Line("09:05:07", "1234      ", "[Error]: fits") +
                  Line("09:05:07", "1234      ", "[Error]: does not fit") +
                  Line("09:05:07", "1234      ", "[Warning]: nor this"));
    EXPECT_EQ(FLog.FailureText(), "");
}

// The clock stands at 15 June 2021, noon; files made by the test are young by creation time, so
// only their names decide.
TEST_F(AppLogTest, CleanUpDeletesByNameDate)
{
    FClock = LocalTime(2021, 6, 15, 12);
    // An impossible date is read as a day in December 1899 (see NameDates), so it counts as very
    // old and is deleted. Names that are not exactly the prefix, ten characters and ".log" are
    // never touched.
    const std::map<std::string, bool> files = {
        {"qrv2021-06-15.log", true},         // today
        {"qrv2021-06-09.log", true},         // six days back
        {"qrv2021-06-08.log", false},        // seven days back
        {"qrv2021-13-40.log", false},        // impossible date: 30 December 1899
        {"qrv2021-02-29.log", false},        // no such day either
        {"qrvabcd-ef-gh.log", false},        // no numbers: 31 December 1899
        {"qrv2099-01-01.log", true},         // the future
        {"qrv9999-12-31.log", true},         // the last valid date
        {"qrv2021-06-1\xC3\xA9.log", false}, // ten characters; the day is no number, so 31 June: impossible
        {"qrv2021-06-\xC3\xA9.log", true},   // nine characters: not a log name
        {"qrv2021-06-150.log", true},        // eleven characters
        {"qrv2000_01_01.log", true},         // no dashes
        {"qrv2020-01-01copy2.log", true},    // "copy" never matches
        {"qrvcopy-01-01.log", true},         {"QRV2020-01-01.log", true}, // another prefix
        {"xqrv2020-01-01.log", true},        {"qrv2020-01-01.txt", true}, {"qrv2020-01-01.log.bak", true},
    };
    fs::create_directories(FLogDir);
    for (const auto& [name, keep] : files)
        Touch(FLogDir / name);
    // A file in a subfolder stays, so only the log folder itself is searched.
    fs::create_directories(FLogDir / "sub");
    Touch(FLogDir / "sub" / "qrv2020-01-01.log");

    Init(FLog, 7);
    // The clean-up runs when the log first writes.
    FLog.WriteLog("x", TLogLevel::Errors);
    for (const auto& [name, keep] : files)
        EXPECT_EQ(fs::exists(FLogDir / name), keep) << name;
    EXPECT_TRUE(fs::exists(FLogDir / "sub" / "qrv2020-01-01.log"));
    EXPECT_EQ(FLog.AutoCleanPeriod(), 7);
}

// The clean-up's limit is now minus whole days of the local calendar; a name date stands for the
// start of its day.
TEST_F(AppLogTest, CleanUpCountsDaysAcrossLeapDayAndYearEnd)
{
    // A name date stands for midnight at the start of its day. On 3 Jan 2021 at noon with period
    // 7, the limit is 27 Dec noon; 27 Dec 00:00 lies before it and goes, while 28 Dec stays. On 1
    // Mar 2021 at 00:00:01 with period 1, the limit is 28 Feb 00:00:01, and 28 Feb 00:00 is one
    // second too old.
    const struct {
        TTime Clock;
        int Period;
        std::map<std::string, bool> Files;
    } cases[] = {
        {LocalTime(2021, 1, 3, 12),
         7,
         {{"qrv2020-12-27.log", false}, {"qrv2020-12-28.log", true}, {"qrv2020-12-31.log", true}}},
        {LocalTime(2020, 3, 2, 12),
         2,
         {{"qrv2020-02-28.log", false}, {"qrv2020-02-29.log", false}, {"qrv2020-03-01.log", true}}},
        {LocalTime(2021, 3, 1, 0, 0, 1),
         1,
         {{"qrv2021-02-27.log", false}, {"qrv2021-02-28.log", false}, {"qrv2021-03-01.log", true}}},
    };
    for (const auto& c : cases) {
        fs::remove_all(FLogDir);
        fs::create_directories(FLogDir);
        for (const auto& [name, keep] : c.Files)
            Touch(FLogDir / name);
        FClock = c.Clock;
        TAppLog log;
        log.SetHooks(Hooks());
        Init(log, c.Period);
        log.WriteLog("x", TLogLevel::Errors);
        for (const auto& [name, keep] : c.Files)
            EXPECT_EQ(fs::exists(FLogDir / name), keep) << name;
    }
}

TEST_F(AppLogTest, CleanUpPeriodZeroDeletesNothing)
{
    fs::create_directories(FLogDir);
    for (const char* name : {"qrv2000-01-01.log", "qrv2021-13-40.log"})
        Touch(FLogDir / name);
    // Both zero and a negative period switch the clean-up off, even for an impossible name date.
    for (int period : {0, -3}) {
        TAppLog log;
        log.SetHooks(Hooks());
        Init(log, period);
        log.WriteLog("x", TLogLevel::Errors);
        EXPECT_TRUE(fs::exists(FLogDir / "qrv2000-01-01.log"));
        EXPECT_TRUE(fs::exists(FLogDir / "qrv2021-13-40.log"));
    }
}

TEST_F(AppLogTest, CleanUpDeletesByCreationTimeButNotFilesInUse)
{
    // The clock runs ten days ahead of the files' real creation.
    FClock = std::chrono::system_clock::now() + std::chrono::hours(24 * 10);
    fs::create_directories(FLogDir);
    // Young by its name date, but ten days old by creation time on the test clock, so the test
    // expects it to be deleted.
    const std::string yesterday = "qrv" + DateText(FClock - std::chrono::hours(24)) + ".log";
    Touch(FLogDir / yesterday);
    Touch(FLogDir / ("qrv" + DateText(FClock) + "copy3.log"));

    TAppLog other; // another copy holds a file of a young name
    other.SetHooks(Hooks());
    // Period 0 keeps this log from cleaning anything itself.
    other.Initialize("Quarvel", "qrv", FLogDir.string(), 0, TLogLevel::All);
    other.WriteLog("held", TLogLevel::Errors);
    // Made now, so old by the clock: still kept while it is held.
    ASSERT_TRUE(fs::exists(DayFile()));

    Init(FLog, 7);
    FLog.WriteLog("x", TLogLevel::Errors);
    // The day file is held by the other log, so FLog takes "copy2".
    EXPECT_EQ(FLog.LogFileName(), DayFile("copy2").string());
    EXPECT_FALSE(fs::exists(FLogDir / yesterday));
    EXPECT_TRUE(fs::exists(DayFile()));
    EXPECT_TRUE(fs::exists(DayFile("copy2")));
    // The copy-named file is as old as the deleted one but stays, and so does the held day file.
    EXPECT_TRUE(fs::exists(DayFile("copy3")));
}

TEST_F(AppLogTest, CleanUpFailureSwitchesItOffAndLogsTheError)
{
    fs::create_directories(FLogDir);
    Touch(FLogDir / "qrv2000-01-01.log");
    // Files may be made in the folder, but it cannot be listed.
    fs::permissions(FDir, fs::perms(0711));
    fs::permissions(FLogDir, fs::perms(0333));
    // The child drops privileges and changes state, and none of that reaches the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root reads every folder: run as an unprivileged user then.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        Init(FLog, 7);
        FLog.WriteLog("lists nothing", TLogLevel::Errors);
        // After a failed listing the clean-up switches itself off, which shows as a period of 0.
        const bool off = FLog.AutoCleanPeriod() == 0;
        // The second write must not try the clean-up again, which is why the file holds only one
        // clean-up error line.
        FLog.WriteLog("off for good", TLogLevel::Errors);
        ::_exit(off ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Read permission is given back so the parent can read the file.
    fs::permissions(FLogDir, fs::perms(0755));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The cause is the log folder with its separator, ": ", and the EACCES message.
    const std::string cause = FLogDir.string() + "/: " + std::strerror(EACCES);
    EXPECT_EQ(ReadBytes(DayFile()),
              kBom + Line("09:05:07", "1234      ", "[Error]: lists nothing") +
                  Line("09:05:07", "1234      ",
                       "[Error]: Unable to delete old log files. Please check program settings and then "
                       "re-enable this feature.\r\n" +
                           cause) +
                  Line("09:05:07", "1234      ", "[Error]: off for good"));
    // Since the listing failed, the old file is never deleted.
    EXPECT_TRUE(fs::exists(FLogDir / "qrv2000-01-01.log"));
}

TEST(AppLogText, Utf8ToUtf16)
{
    // Each invalid byte gives its own replacement: a cut-short pair gives two, an overlong pair
    // two, a surrogate three and a code point beyond the range four. A stray continuation byte
    // gives one, and the following character is kept.
    const struct {
        std::string In;
        std::u16string Out;
    } cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},                     // cut short
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\x80x", u"\uFFFDx"},
    };
    for (const auto& c : cases) {
        std::string expected;
        // The expected bytes are the low byte, then the high byte, of each UTF-16 unit. A code
        // point above U+FFFF takes two units.
        for (const char16_t u : c.Out) {
            expected += static_cast<char>(u & 0xFF);
            expected += static_cast<char>(u >> 8);
        }
        EXPECT_EQ(applog_detail::Utf8ToUtf16Le(c.In), expected) << c.In;
    }
}

TEST(AppLogText, NameDates)
{
    const struct {
        const char* Ten;
        // 2020-02-29 to 2020-03-01 and 2020-12-31 to 2021-01-01 are consecutive days (43890/43891
        // and 44196/44197). 9999-12-31 is the last date, 2958465. Dates that do not exist give 0,
        // the base day itself.
        int Days; // since 30 December 1899
    } cases[] = {
        {"2021-06-15", 44362}, {"1899-12-30", 0},       {"abcd-ef-gh", 1},                        // 31 December 1899
        {"2021-13-40", 0},     {"2021-02-29", 0},       {"2020-02-29", 43890}, {"1900-02-29", 0}, // not a leap year
        {"0000-01-01", 0},     {"xxxx-01-01", -363},                                              // 1 January 1899
        {"2021-+1-01", 44531}, // "+1" is no month: December
        {"2021-04-30", 44316}, {"2021-04-31", 0},       {"2020-03-01", 43891}, {"2020-12-31", 44196},
        {"2021-01-01", 44197}, {"9999-12-31", 2958465},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applog_detail::NameDateDays(c.Ten), c.Days) << c.Ten;
}

} // namespace
