// SPDX-License-Identifier: GPL-3.0-or-later
// The quarvel-scan command: output formats and exit codes, run as a real process.
#include "TempTree.h"

#include "engine/scan/FormatSize.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

using namespace scantest;

namespace {

struct TRun {
    int FStatus = -1;
    std::string FOut;
    std::string FErr;
};

std::string ReadAll(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs quarvel-scan; with aAsNobody (when the tests run as root) as the user "nobody", for whom
// permissions bind; with aFileLimit, under that descriptor limit (soft and hard, as "ulimit -n").
TRun RunScan(const TTempFolder& aScratch, std::vector<std::string> aArgs, bool aAsNobody = false, rlim_t aFileLimit = 0)
{
    const std::string program = std::string(QUARVEL_BIN_DIR) + "/quarvel-scan";
    aArgs.insert(aArgs.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : aArgs)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    TRun run;
    const int out = ::open((aScratch / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open((aScratch / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(120);
        if (aAsNobody && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(121);
        // Only the three standard streams, whatever the test runner left open.
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        const struct rlimit limit {
            aFileLimit, aFileLimit
        };
        if (aFileLimit > 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            ::_exit(123);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(122);
    }
    ::close(out);
    ::close(err);
    EXPECT_GT(pid, 0) << program;
    if (pid <= 0)
        return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.FOut = ReadAll(aScratch / "stdout");
    run.FErr = ReadAll(aScratch / "stderr");
    return run;
}

// Splits on aSeparator; the last record must end with it.
std::vector<std::string> Records(const std::string& aText, char aSeparator)
{
    std::vector<std::string> records;
    std::size_t pos = 0;
    while (pos < aText.size()) {
        const std::size_t end = aText.find(aSeparator, pos);
        EXPECT_NE(end, std::string::npos) << "unterminated record";
        if (end == std::string::npos)
            break;
        records.push_back(aText.substr(pos, end - pos));
        pos = end + 1;
    }
    return records;
}

class QuarvelScanCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Scratch files live outside the scanned tree.
        MakeFile(FTree.Fd(), "big/file", 3 * 1048576);
        MakeFile(FTree.Fd(), "big/inner/more", 1048576);
        MakeFile(FTree.Fd(), "medium/file", 2 * 1048576);
        MakeFile(FTree.Fd(), "small/file", 1000);
        MakeFile(FTree.Fd(), "tiny/file", 10);
        MakeFile(FTree.Fd(), "own file", 5);
        MakeFile(FTree.Fd(), "two\nlines/f", 7);
        ::close(MakeDirs(FTree.Fd(), "empty"));
    }

    TTempFolder FScratch;
    TTempFolder FTree;
};

} // namespace

TEST_F(QuarvelScanCommand, SummaryShowsTotalThenBiggestSubfoldersFirst)
{
    const std::int64_t total = 6 * 1048576 + 1000 + 10 + 5 + 7;
    TRun run = RunScan(FScratch, {"--top", "3", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(run.FErr, "");
    const std::vector<std::string> lines = Records(run.FOut, '\n');
    ASSERT_EQ(lines.size(), 4u) << run.FOut;
    // Sizes are right-aligned in one column, through FormatSize.
    const std::size_t width = FormatSize(1000).size();
    const auto column = [width](std::int64_t aBytes) {
        const std::string size = FormatSize(aBytes);
        return std::string(width - std::min(width, size.size()), ' ') + size;
    };
    EXPECT_EQ(lines[0], column(total) + "  " + FTree.Path());
    EXPECT_EQ(lines[1], column(4 * 1048576) + "    big");
    EXPECT_EQ(lines[2], column(2 * 1048576) + "    medium");
    EXPECT_EQ(lines[3], column(1000) + "    small");

    // Default top 10 shows every subfolder with a counted file; control bytes are escaped.
    run = RunScan(FScratch, {FTree.Path() + "/"});
    ASSERT_EQ(run.FStatus, 0);
    const std::vector<std::string> all = Records(run.FOut, '\n');
    ASSERT_EQ(all.size(), 6u) << run.FOut;
    EXPECT_NE(all[4].find("    tiny"), std::string::npos) << all[4];
    EXPECT_NE(all[5].find("    two\\x0alines"), std::string::npos) << all[5];

    // --top 0 and a limit: only the total, of the files above the limit.
    run = RunScan(FScratch, {"--min-size=1048576", "--top", "0", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0);
    EXPECT_EQ(run.FOut, FormatSize(5 * 1048576) + "  " + FTree.Path() + "\n");
}

TEST_F(QuarvelScanCommand, ListPrintsEveryKeyAndNullEndsRecordsWithNul)
{
    TRun run = RunScan(FScratch, {"--list", "--min-size", "999", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    const std::vector<std::string> lines = Records(run.FOut, '\n');
    const std::int64_t total = 6 * 1048576 + 1000;
    std::vector<std::string> expected{std::to_string(total) + "\t/"};
    for (const std::string& key : {FTree.Path()}) {
        std::string above = key;
        std::vector<std::string> parents;
        while ((above = above.substr(0, above.rfind('/'))).size() > 0)
            parents.push_back(above);
        for (auto it = parents.rbegin(); it != parents.rend(); ++it)
            expected.push_back(std::to_string(total) + "\t" + *it);
    }
    expected.push_back(std::to_string(total) + "\t" + FTree.Path());
    expected.push_back(std::to_string(4 * 1048576) + "\t" + FTree / "big");
    expected.push_back(std::to_string(1048576) + "\t" + FTree / "big/inner");
    expected.push_back(std::to_string(2 * 1048576) + "\t" + FTree / "medium");
    expected.push_back(std::to_string(1000) + "\t" + FTree / "small");
    EXPECT_EQ(lines, expected);

    // --null keeps a name with a newline in one record.
    run = RunScan(FScratch, {"--null", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0);
    const std::vector<std::string> records = Records(run.FOut, '\0');
    EXPECT_NE(std::find(records.begin(), records.end(), "7\t" + FTree / "two\nlines"), records.end());
    EXPECT_NE(std::find(records.begin(), records.end(), "10\t" + FTree / "tiny"), records.end());
    EXPECT_EQ(std::find(records.begin(), records.end(), "0\t" + FTree / "empty"), records.end());
}

// --compare against the scan saved before the tree changed: a file grown, one deleted, a folder
// added, one renamed, one emptied. The history lies in the test's own folder, never the real one.
TEST_F(QuarvelScanCommand, CompareListsEveryChangedFolderSinceTheSavedScan)
{
    const testsupport::TScopedEnv home("HOME", FScratch / "home");
    const testsupport::TScopedEnv data("XDG_DATA_HOME", FScratch / "data");
    const std::string historyFolder = FScratch / "data/Quarvel/history";
    const auto saved = [&historyFolder] {
        std::error_code error;
        std::size_t count = 0;
        for (std::filesystem::directory_iterator it(historyFolder, error), end; !error && it != end; ++it)
            ++count;
        return count;
    };

    // A plain scan keeps nothing; the first comparison has nothing to compare with and saves.
    TRun run = RunScan(FScratch, {FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(saved(), 0u);
    run = RunScan(FScratch, {"--compare", "--list", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(run.FOut, "");
    EXPECT_NE(run.FErr.find("no earlier scan"), std::string::npos) << run.FErr;
    EXPECT_EQ(saved(), 1u);

    MakeFile(FTree.Fd(), "big/file", 4 * 1048576);
    ASSERT_EQ(::unlinkat(FTree.Fd(), "tiny/file", 0), 0);
    MakeFile(FTree.Fd(), "new/file", 500);
    ASSERT_EQ(::renameat(FTree.Fd(), "medium", FTree.Fd(), "moved"), 0);

    run = RunScan(FScratch, {"--compare", "--list", "--no-save", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(run.FErr, "");
    EXPECT_EQ(saved(), 1u);
    const std::int64_t delta = 1048576 - 10 + 500;
    const std::int64_t total = 7 * 1048576 + 1000 + 5 + 7 + 500;
    std::map<std::string, std::string> expected{
        {FTree.Path(), std::to_string(delta) + "\t" + std::to_string(total)},
        {FTree / "big", "1048576\t" + std::to_string(5 * 1048576)},
        {FTree / "tiny", "-10\t0"},
        {FTree / "new", "500\t500"},
        {FTree / "moved", "2097152\t2097152"},
        {FTree / "medium", "-2097152\t0"},
    };
    // The folders above the tree carry its change.
    for (std::string above = FTree.Path(); above != "/";) {
        above = above.substr(0, std::max<std::size_t>(above.rfind('/'), 1));
        expected[above] = expected[FTree.Path()];
    }
    std::map<std::string, std::string> listed;
    for (const std::string& line : Records(run.FOut, '\n')) {
        const std::size_t tab = line.rfind('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        EXPECT_TRUE(listed.emplace(line.substr(tab + 1), line.substr(0, tab)).second) << line;
    }
    EXPECT_EQ(listed, expected);

    // The summary: the total's change, then the subfolders' biggest growth first, new and gone.
    run = RunScan(FScratch, {"--compare", "--top", "3", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    const std::vector<std::string> lines = Records(run.FOut, '\n');
    ASSERT_EQ(lines.size(), 5u) << run.FOut;
    EXPECT_TRUE(lines[0].starts_with("Since the scan of ")) << lines[0];
    const auto has = [](const std::string& aLine, const std::vector<std::string>& aParts) {
        std::size_t at = 0;
        for (const std::string& part : aParts)
            if ((at = aLine.find(part, at)) == std::string::npos)
                return false;
        return true;
    };
    EXPECT_TRUE(has(lines[1], {"+" + FormatSize(delta), FormatSize(total), FTree.Path()})) << lines[1];
    EXPECT_TRUE(has(lines[2], {"+" + FormatSize(2 * 1048576), FormatSize(2 * 1048576), "    moved (new)"})) << lines[2];
    EXPECT_TRUE(has(lines[3], {"+" + FormatSize(1048576), FormatSize(5 * 1048576), "    big"})) << lines[3];
    EXPECT_TRUE(has(lines[4], {"\u2212" + FormatSize(2 * 1048576), "gone", "    medium"})) << lines[4];
    EXPECT_EQ(saved(), 2u);

    // Compared with the one just saved, nothing changed.
    run = RunScan(FScratch, {"--compare", "--list", "--no-save", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(run.FOut, "");

    // The history of the path, newest first; another size limit is a history of its own.
    run = RunScan(FScratch, {"--save", "--min-size", "1000000", "--top", "0", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    run = RunScan(FScratch, {"--history", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    const std::vector<std::string> history = Records(run.FOut, '\n');
    ASSERT_EQ(history.size(), 3u) << run.FOut;
    EXPECT_TRUE(has(history[0], {" UTC", "--min-size 1000000", FormatSize(7 * 1048576)})) << history[0];
    EXPECT_TRUE(has(history[1], {" UTC", "--min-size 0", FormatSize(total)})) << history[1];
    EXPECT_TRUE(has(history[2], {" UTC", "--min-size 0", FormatSize(total - delta)})) << history[2];

    // A damaged file in the history is passed over with a note, not a failure.
    testsupport::WriteFile(historyFolder + "/stray.txt", "not a scan");
    run = RunScan(FScratch, {"--compare", "--list", "--no-save", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_NE(run.FErr.find("stray.txt"), std::string::npos) << run.FErr;

    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"--history", "--compare", FTree.Path()},
             {"--no-save", FTree.Path()},
             {"--compare", "--largest", "3", FTree.Path()},
         }) {
        run = RunScan(FScratch, wrong);
        EXPECT_EQ(run.FStatus, 2) << wrong[0] << " " << wrong[1];
    }
}

TEST_F(QuarvelScanCommand, LargestPrintsTheBiggestFilesFirstAsRawBytes)
{
    TRun run = RunScan(FScratch, {"--largest", "3", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(run.FOut,
              std::to_string(3 * 1048576) + "\t" + FTree / "big/file" + "\n" + std::to_string(2 * 1048576) + "\t" +
                  FTree / "medium/file" + "\n" + std::to_string(1048576) + "\t" + FTree / "big/inner/more" + "\n");

    // --min-size leaves out what is not above it; --null ends records with NUL and keeps a
    // newline in a name as it is; a list shorter than N is printed whole.
    run = RunScan(FScratch, {"--largest=100", "--null", "--min-size", "6", FTree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    const std::vector<std::string> records = Records(run.FOut, '\0');
    ASSERT_EQ(records.size(), 6u) << run.FOut;
    EXPECT_EQ(records[3], "1000\t" + FTree / "small/file");
    EXPECT_EQ(records[4], "10\t" + FTree / "tiny/file");
    EXPECT_EQ(records[5], "7\t" + FTree / "two\nlines/f");

    run = RunScan(FScratch, {"--largest", "0", FTree.Path()});
    EXPECT_EQ(run.FStatus, 0);
    EXPECT_EQ(run.FOut, "");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--largest", "-1", FTree.Path()},
                                               {"--largest", "x", FTree.Path()},
                                               {"--largest", FTree.Path()},
                                               {"--largest", "3", "--list", FTree.Path()}}) {
        run = RunScan(FScratch, args);
        EXPECT_EQ(run.FStatus, 2) << args[1];
        EXPECT_EQ(run.FOut, "");
    }
}

TEST_F(QuarvelScanCommand, ExitCodesAndMessages)
{
    MakeFile(FScratch.Fd(), "-dash", 0);
    ::close(MakeDirs(FScratch.Fd(), "-folder"));
    struct TCase {
        std::vector<std::string> FArgs;
        int FStatus;
        std::string FErrHas; // empty: no error text expected
    };
    const std::string missing = FTree / "missing";
    const std::string file = FTree / "own file";
    const std::vector<TCase> cases{
        {{}, 2, "no PATH"},
        {{"--bogus", FTree.Path()}, 2, "unknown option '--bogus'"},
        {{"--min-size", "-1", FTree.Path()}, 2, "--min-size"},
        {{"--min-size", "12kB", FTree.Path()}, 2, "--min-size"},
        {{"--min-size", "99999999999999999999", FTree.Path()}, 2, "--min-size"},
        {{"--top", "x", FTree.Path()}, 2, "--top"},
        {{"--top"}, 2, "needs a value"},
        {{"--list=1", FTree.Path()}, 2, "takes no value"},
        {{FTree.Path(), FTree.Path()}, 2, "only one PATH"},
        {{"--drives", FTree.Path()}, 2, "take no PATH"},
        {{"--unreadable", "--list", FTree.Path()}, 2, "--unreadable"},
        {{"--unreadable", "--largest", "3", FTree.Path()}, 2, "--unreadable"},
        {{"--find", "*", "--types", FTree.Path()}, 2, "exclude each other"},
        {{"--regex", FTree.Path()}, 2, "go with --find"},
        {{"--categories", FTree.Path()}, 2, "--categories goes with --types"},
        {{"--find", "(", "--regex", FTree.Path()}, 2, "--find: "},
        {{"--find", "*", "--larger-than", "5Q", FTree.Path()}, 2, "--larger-than: "},
        {{"--find", "*", "--older-than", "-3", FTree.Path()}, 2, "--older-than: "},
        {{"--find", "*", "--type", "a.b", FTree.Path()}, 2, "--type: "},
        {{"--find", "*", "--compare", FTree.Path()}, 2, "--find, --types and --ages go with neither"},
        {{"--disk-usage", "--compare", FTree.Path()}, 2, "--disk-usage goes with neither"},
        {{"--find", "*", "--min-size", "5", FTree.Path()}, 2, "--larger-than"},
        {{"--find", "*", "--top", "2", FTree.Path()}, 0, ""},
        {{"--types", "--categories", FTree.Path()}, 0, ""},
        {{"--ages", "--list", "--disk-usage", FTree.Path()}, 0, ""},
        {{missing}, 1, "'" + missing + "': No such file or directory"},
        {{file}, 1, "'" + file + "': it is not a folder"},
        {{"--", FScratch / "-dash"}, 1, "not a folder"},
        {{"--top", "1", "--", FScratch / "-folder"}, 0, ""},
        {{"--help"}, 0, ""},
    };
    for (const TCase& c : cases) {
        std::string joined;
        for (const std::string& arg : c.FArgs)
            joined += "[" + arg + "] ";
        SCOPED_TRACE(joined);
        const TRun run = RunScan(FScratch, c.FArgs);
        EXPECT_EQ(run.FStatus, c.FStatus) << run.FErr;
        if (c.FErrHas.empty()) {
            EXPECT_EQ(run.FErr, "");
            EXPECT_FALSE(run.FOut.empty());
        } else {
            EXPECT_NE(run.FErr.find(c.FErrHas), std::string::npos) << run.FErr;
            EXPECT_EQ(run.FOut, "") << "errors go to stderr only";
        }
        if (c.FStatus == 2) {
            EXPECT_NE(run.FErr.find("--help"), std::string::npos) << "a usage error points to the help";
        }
    }
    const TRun version = RunScan(FScratch, {"--version"});
    EXPECT_EQ(version.FStatus, 0);
    EXPECT_EQ(version.FOut, "quarvel-scan " QUARVEL_VERSION "\n");
    EXPECT_EQ(version.FErr, "");
    const TRun help = RunScan(FScratch, {"-h"});
    EXPECT_NE(help.FOut.find("Usage: quarvel-scan [--min-size BYTES] [--top N] [--progress|--quiet] [--stats] PATH"),
              std::string::npos);
    for (const char* option : {"--list", "--null", "--drives", "--sysinfo", "--top", "--min-size", "--progress",
                               "--quiet", "--stats", "--unreadable", "--version"})
        EXPECT_NE(help.FOut.find(option), std::string::npos) << option;
}

// An export of a link is refused with one message before FILE is touched, whatever FILE is.
TEST_F(QuarvelScanCommand, ExportOfALinkTouchesNoFile)
{
    ASSERT_EQ(::symlink(FTree.Path().c_str(), (FScratch / "tree-link").c_str()), 0);
    MakeFile(FScratch.Fd(), "decoy", 9);
    ASSERT_EQ(::symlink((FScratch / "decoy").c_str(), (FScratch / "link.json").c_str()), 0);
    MakeFile(FScratch.Fd(), "old.json", 7);
    const std::string decoy = ReadAll(FScratch / "decoy");
    const std::string old = ReadAll(FScratch / "old.json");
    for (const std::string& file : {FScratch / "old.json", FScratch / "link.json", std::string("-")}) {
        SCOPED_TRACE(file);
        const TRun run = RunScan(FScratch, {"--export", file, FScratch / "tree-link"});
        EXPECT_EQ(run.FStatus, 1);
        EXPECT_EQ(run.FOut, "");
        EXPECT_EQ(run.FErr,
                  "quarvel-scan: cannot export '" + FScratch / "tree-link" +
                      "': it is a symbolic link; links are not followed\n");
    }
    EXPECT_EQ(ReadAll(FScratch / "old.json"), old);
    EXPECT_EQ(ReadAll(FScratch / "decoy"), decoy);
    struct stat st {};
    ASSERT_EQ(::lstat((FScratch / "link.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(QuarvelScanCommand, StartPathIsResolvedAsTheSystemResolvesIt)
{
    const std::int64_t total = 6 * 1048576 + 1000 + 10 + 5 + 7;
    ASSERT_EQ(::symlinkat((FTree / "big/inner").c_str(), FScratch.Fd(), "link"), 0);
    TRun run = RunScan(FScratch, {"--top", "0", FScratch / "link"});
    EXPECT_EQ(run.FStatus, 0);
    EXPECT_EQ(run.FOut, "0 B  " + FScratch / "link" + "\n");
    EXPECT_NE(run.FErr.find("symbolic link"), std::string::npos);

    for (const std::string& followed : {FScratch / "link/", FScratch / "link/."}) {
        run = RunScan(FScratch, {"--top", "0", followed});
        EXPECT_EQ(run.FStatus, 0) << run.FErr;
        EXPECT_EQ(run.FOut, FormatSize(1048576) + "  " + followed + "\n");
        EXPECT_EQ(run.FErr, "");
    }
    // ".." after the link is the parent of its target, not the folder that holds the link.
    run = RunScan(FScratch, {"--top", "1", FScratch / "link/../.."});
    EXPECT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(Records(run.FOut, '\n').at(0), FormatSize(total) + "  " + FScratch / "link/../..");
    run = RunScan(FScratch, {"--list", FScratch / "link/.."});
    EXPECT_NE(run.FOut.find(std::to_string(4 * 1048576) + "\t" + FTree / "big\n"), std::string::npos) << run.FOut;
}

// Names that would reach the terminal as control characters: C0, DEL, C1 as UTF-8 and as stray
// bytes. Other UTF-8 and other invalid bytes pass as they are.
TEST_F(QuarvelScanCommand, ControlCharactersInNamesAreEscaped)
{
    TTempFolder tree;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"csi-\xc2\x9b[31m", "csi-\\xc2\\x9b[31m"}, // U+009B, a CSI of its own
        {"nel-\xc2\x85", "nel-\\xc2\\x85"},
        {"raw-\x9b[2J", "raw-\\x9b[2J"}, // a lone byte that some terminals take for CSI
        {"esc-\x1b[0m\x7f", "esc-\\x1b[0m\\x7f"},
        {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},
        {"latin1-\xe9\xff", "latin1-\xe9\xff"},
        {"back\\slash", "back\\\\slash"},
    };
    std::int64_t size = 1;
    for (const auto& [name, shown] : cases)
        MakeFile(tree.Fd(), name + "/f", size++);
    const TRun run = RunScan(FScratch, {"--top", "20", tree.Path()});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    for (const auto& [name, shown] : cases)
        EXPECT_NE(run.FOut.find("    " + shown + "\n"), std::string::npos) << shown << " in\n" << run.FOut;
    for (const char raw : {'\x1b', '\x7f', '\x85', '\x9b'})
        EXPECT_EQ(run.FOut.find(raw), std::string::npos) << static_cast<int>(static_cast<unsigned char>(raw));
}

// What the total leaves out is said: a start that cannot be searched is an error; unreadable
// folders below it and a sum that stopped at the largest number give a note on stderr.
TEST_F(QuarvelScanCommand, SkippedFoldersAndSaturatedSumsAreReported)
{
    TTempFolder tree;
    if (::geteuid() == 0) {
        ASSERT_EQ(::fchown(tree.Fd(), 65534, 65534), 0);
    }
    MakeFile(tree.Fd(), "open/f", 10);
    MakeFile(tree.Fd(), "closed/g", 20);
    MakeFile(tree.Fd(), "closed too/h", 40);
    MakeFile(tree.Fd(), "search only/i", 80);
    for (const char* name :
         {"open", "closed", "closed too", "search only", "open/f", "closed/g", "closed too/h", "search only/i"})
        ASSERT_EQ(::fchownat(tree.Fd(), name, ::geteuid() == 0 ? 65534 : ::geteuid(), ::getegid(), 0), 0);
    ::fchmodat(tree.Fd(), "closed", 0, 0);
    ::fchmodat(tree.Fd(), "closed too", 0, 0);
    ::fchmodat(tree.Fd(), "search only", 0644, 0);
    TRun run = RunScan(FScratch, {"--top", "0", tree.Path()}, true);
    EXPECT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(run.FOut, FormatSize(10) + "  " + tree.Path() + "\n");
    EXPECT_EQ(run.FErr, "quarvel-scan: 3 folders could not be read; the total is a lower bound\n");
    // --quiet drops the note, not the result; --stats still counts what could not be read.
    const std::string result = run.FOut;
    run = RunScan(FScratch, {"--top", "0", "--quiet", tree.Path()}, true);
    EXPECT_EQ(run.FStatus, 0);
    EXPECT_EQ(run.FOut, result);
    EXPECT_EQ(run.FErr, "");
    run = RunScan(FScratch, {"--top", "0", "--quiet", "--stats", tree.Path()}, true);
    EXPECT_EQ(run.FOut, result);
    EXPECT_EQ(run.FErr.rfind("quarvel-scan: 1 file seen, 1 counted, 4 folders, 3 unreadable folders, ", 0), 0u)
        << run.FErr;

    // --unreadable names them, with the system's reason, instead of the note; --null ends each
    // with a NUL.
    const std::string denied = std::strerror(EACCES);
    const std::string named = tree / "closed" + "\t" + denied + "\n" + tree / "closed too" + "\t" + denied + "\n" +
        tree / "search only" + "\t" + denied + "\n";
    run = RunScan(FScratch, {"--unreadable", tree.Path()}, true);
    EXPECT_EQ(run.FStatus, 0) << run.FErr;
    EXPECT_EQ(run.FOut, named);
    EXPECT_EQ(run.FErr, "");
    run = RunScan(FScratch, {"--unreadable", "--null", tree.Path()}, true);
    std::string nulled = named;
    std::replace(nulled.begin(), nulled.end(), '\n', '\0');
    EXPECT_EQ(run.FOut, nulled);
    run = RunScan(FScratch, {"--unreadable", tree / "open"}, true);
    EXPECT_EQ(run.FStatus, 0);
    EXPECT_EQ(run.FOut, "") << "every folder read: nothing to name";

    run = RunScan(FScratch, {tree / "search only"}, true);
    EXPECT_EQ(run.FStatus, 1);
    EXPECT_EQ(run.FErr, "quarvel-scan: cannot read the folder '" + tree / "search only" + "': Permission denied\n");
    EXPECT_EQ(run.FOut, "");
    // Below a folder that may not be searched nothing can be examined: not called missing.
    run = RunScan(FScratch, {tree / "closed/g"}, true);
    EXPECT_EQ(run.FStatus, 1);
    EXPECT_EQ(run.FErr, "quarvel-scan: cannot examine '" + tree / "closed/g" + "': Permission denied\n");
    for (const char* name : {"closed", "closed too", "search only"})
        ::fchmodat(tree.Fd(), name, 0755, 0);

    // Sparse files of 2^62 bytes need a file system that allows them: a memory one.
    TTempFolder memory;
    const TUnmount unmount(MountMemory(memory.Path(), "1m"));
    const int fs = ::open(memory.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(MakeDirs(fs, "huge"));
    const int huge = ::openat(fs, "huge", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool sparse = true;
    for (const char* name : {"a", "b"}) {
        const int fd = ::openat(huge, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        sparse = sparse && fd >= 0 && ::ftruncate(fd, std::int64_t{1} << 62) == 0;
        ::close(fd);
    }
    ::close(huge);
    ::close(fs);
    if (!sparse)
        GTEST_SKIP() << "no file system here takes files of 2^62 bytes: " << std::strerror(errno);
    run = RunScan(FScratch, {"--list", memory.Path()});
    EXPECT_EQ(run.FStatus, 0);
    EXPECT_NE(run.FOut.find("9223372036854775807\t" + memory / "huge\n"), std::string::npos) << run.FOut;
    EXPECT_NE(run.FErr.find("the largest that can be counted"), std::string::npos) << run.FErr;
}

// Short of file descriptors ("ulimit -n"), the command gives the exact total or fails with a
// message; it never prints a smaller total as a success.
TEST_F(QuarvelScanCommand, FewDescriptorsGiveTheExactTotalOrAnError)
{
    std::string path;
    for (int depth = 0; depth < 25; ++depth) {
        for (const char* side : {"a", "b", "c"})
            MakeFile(FTree.Fd(), path + side + "/f", 1000 + depth);
        path += depth % 2 ? "a/" : "c/";
    }
    const TRun full = RunScan(FScratch, {"--list", FTree.Path()});
    ASSERT_EQ(full.FStatus, 0);
    bool finished = false;
    for (const rlim_t limit : {4, 5, 6, 7, 8, 10, 16}) {
        SCOPED_TRACE(limit);
        const TRun run = RunScan(FScratch, {"--list", FTree.Path()}, false, limit);
        if (run.FStatus == 0) {
            EXPECT_EQ(run.FOut, full.FOut);
            EXPECT_EQ(run.FErr, "");
            finished = true;
        } else {
            EXPECT_EQ(run.FStatus, 1);
            EXPECT_EQ(run.FOut, "");
            EXPECT_TRUE(run.FErr.find("file descriptors") != std::string::npos ||
                        run.FErr.find(std::strerror(EMFILE)) != std::string::npos)
                << run.FErr;
        }
    }
    EXPECT_TRUE(finished) << "16 descriptors are enough for a scan";
}

// The live line and the summary go to stderr only; stdout is the same with and without them.
TEST_F(QuarvelScanCommand, ProgressAndStatsGoToStderrOnly)
{
    const TRun plain = RunScan(FScratch, {FTree.Path()});
    ASSERT_EQ(plain.FStatus, 0);
    EXPECT_EQ(plain.FErr, "") << "stderr is no terminal here: no live line unless asked for";

    const TRun live = RunScan(FScratch, {"--progress", FTree.Path()});
    ASSERT_EQ(live.FStatus, 0) << live.FErr;
    EXPECT_EQ(live.FOut, plain.FOut);
    // "\r" and a line, written over in place, and blanks over the last one at the end.
    ASSERT_GE(live.FErr.size(), 2u);
    EXPECT_EQ(live.FErr.front(), '\r');
    EXPECT_EQ(live.FErr.back(), '\r');
    EXPECT_EQ(live.FErr.find('\n'), std::string::npos) << live.FErr;
    const std::vector<std::string> shown = Records(live.FErr.substr(1), '\r');
    ASSERT_GE(shown.size(), 2u) << live.FErr;
    EXPECT_EQ(shown.front().rfind("quarvel-scan: ", 0), 0u) << shown.front();
    EXPECT_NE(shown.front().find(" s"), std::string::npos) << "the time so far: " << shown.front();
    EXPECT_EQ(shown.back().find_first_not_of(' '), std::string::npos) << "cleared at the end";
    EXPECT_EQ(shown.back().size(), shown[shown.size() - 2].size());

    const TRun stats = RunScan(FScratch, {"--list", "--stats", FTree.Path()});
    const TRun list = RunScan(FScratch, {"--list", FTree.Path()});
    ASSERT_EQ(stats.FStatus, 0);
    EXPECT_EQ(stats.FOut, list.FOut);
    const std::string expected = "quarvel-scan: 7 files seen, 7 counted, 7 folders, 0 unreadable folders, ";
    EXPECT_EQ(stats.FErr.rfind(expected, 0), 0u) << stats.FErr;
    // The time, then what the index of every entry takes.
    EXPECT_NE(stats.FErr.find(" s, index "), std::string::npos) << stats.FErr;
    EXPECT_TRUE(stats.FErr.ends_with(" bytes an entry)\n")) << stats.FErr;
    EXPECT_EQ(std::count(stats.FErr.begin(), stats.FErr.end(), '\n'), 1);
    // A size limit: the files seen stay, those counted are the bigger ones.
    const TRun limited = RunScan(FScratch, {"--top", "0", "--min-size", "1000", "--stats", FTree.Path()});
    ASSERT_EQ(limited.FStatus, 0);
    EXPECT_EQ(limited.FErr.rfind("quarvel-scan: 7 files seen, 3 counted, 7 folders, ", 0), 0u) << limited.FErr;

    const TRun both = RunScan(FScratch, {"--progress", "--quiet", FTree.Path()});
    EXPECT_EQ(both.FStatus, 2);
    EXPECT_EQ(both.FOut, "");
}

namespace {

// The figures of quarvel-scan --drives by mount point: total, used and free in bytes, and whether a
// reserve was printed.
struct TDriveFigures {
    long long FTotal = -1;
    long long FUsed = -1;
    long long FFree = -1;
    bool FReserved = false;
};

std::map<std::string, TDriveFigures> ParseDrives(const std::string& aOut)
{
    std::map<std::string, TDriveFigures> drives;
    std::istringstream lines(aOut);
    std::string line;
    std::string path;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (line.rfind("  ", 0) != 0)
            continue;
        std::string rest;
        std::getline(words, rest);
        rest.erase(0, rest.find_first_not_of(' '));
        if (key == "path") {
            path = rest;
            continue;
        }
        const std::size_t open = rest.rfind('(');
        const long long bytes = open == std::string::npos ? -1 : std::atoll(rest.c_str() + open + 1);
        if (key == "total")
            drives[path].FTotal = bytes;
        else if (key == "used")
            drives[path].FUsed = bytes;
        else if (key == "free")
            drives[path].FFree = bytes;
        else if (key == "reserved")
            drives[path].FReserved = true;
    }
    return drives;
}

// df -B1's size, used and available by mount point; empty when df cannot be run.
std::map<std::string, std::array<long long, 3>> DfFigures()
{
    std::map<std::string, std::array<long long, 3>> figures;
    std::FILE* df = ::popen("df -B1 --output=target,size,used,avail 2>/dev/null", "r");
    if (df == nullptr)
        return figures;
    char buffer[4096];
    bool header = true;
    while (std::fgets(buffer, sizeof buffer, df) != nullptr) {
        if (header) {
            header = false;
            continue;
        }
        std::istringstream words(buffer);
        std::string target;
        std::array<long long, 3> values{};
        if (words >> target >> values[0] >> values[1] >> values[2])
            figures[target] = values;
    }
    ::pclose(df);
    return figures;
}

} // namespace

TEST_F(QuarvelScanCommand, DriveFiguresAgreeWithDf)
{
    const TRun run = RunScan(FScratch, {"--drives"});
    ASSERT_EQ(run.FStatus, 0) << run.FErr;
    const auto drives = ParseDrives(run.FOut);
    const auto df = DfFigures();
    if (df.empty())
        GTEST_SKIP() << "df cannot be run here";
    ASSERT_FALSE(drives.empty());
    for (const auto& [path, ours] : drives) {
        SCOPED_TRACE(path);
        const auto theirs = df.find(path);
        if (theirs == df.end())
            continue; // a mount df does not show (it hides some that a user would call a drive)
        // Other programs write while the two look: a small slack, far below a typical reserve.
        const long long slack = std::max<long long>(64LL << 20, theirs->second[0] / 200);
        EXPECT_EQ(ours.FTotal, theirs->second[0]);
        EXPECT_NEAR(ours.FUsed, theirs->second[1], slack);
        EXPECT_NEAR(ours.FFree, theirs->second[2], slack);
    }
}

namespace {

// Runs aRun in a child process with a mount namespace of its own, in which an 8 MiB tmpfs is
// mounted on aMount (a new folder), and returns what aRun returned; "skip" when no tmpfs can be
// mounted here.
std::string WithPrivateTmpfs(const std::string& aMount, const std::function<std::string()>& aRun)
{
    if (::mkdir(aMount.c_str(), 0755) != 0)
        return "skip";
    return testsupport::RunInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", aMount.c_str(), "tmpfs", 0, "size=8m") != 0)
            return "skip";
        return aRun();
    });
}

} // namespace

TEST_F(QuarvelScanCommand, ATmpfsOfKnownSizeShowsItsExactFigures)
{
    const std::string mount = FTree / "ram";
    const std::string out = WithPrivateTmpfs(mount, [&] {
        std::ofstream(mount + "/one-mebibyte", std::ios::binary) << std::string(1 << 20, 'x');
        return RunScan(FScratch, {"--drives"}).FOut;
    });
    if (out == "skip")
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    const auto drives = ParseDrives(out);
    const auto ram = drives.find(mount);
    ASSERT_NE(ram, drives.end()) << out;
    EXPECT_EQ(ram->second.FTotal, 8LL << 20);
    EXPECT_GE(ram->second.FUsed, 1LL << 20);
    EXPECT_LE(ram->second.FUsed, (1LL << 20) + (64LL << 10));
    EXPECT_EQ(ram->second.FFree, ram->second.FTotal - ram->second.FUsed) << "a tmpfs keeps no reserve";
    EXPECT_FALSE(ram->second.FReserved);
}

// The live line of a whole drive gives the share found by the drives screen's rule: a tmpfs
// counts its inodes, so a sparse file of 100 GiB on a drive of 8 MiB moves it no more than any
// other file, and a scan that finds everything says 99% until it is over.
TEST_F(QuarvelScanCommand, TheLiveLineOfADriveSharesTheDrivesScreensRule)
{
    const std::string mount = FTree / "ram";
    const std::string err = WithPrivateTmpfs(mount, [&] {
        const int fd = ::open((mount + "/sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, std::int64_t{100} << 30) != 0)
            return std::string("sparse file refused");
        ::close(fd);
        for (int i = 0; i < 40; ++i)
            std::ofstream(mount + "/d" + std::to_string(i % 4) + "-f" + std::to_string(i), std::ios::binary) << "x";
        return RunScan(FScratch, {"--progress", "--top", "0", mount}).FErr;
    });
    if (err == "skip")
        GTEST_SKIP() << "mounting a tmpfs is not permitted here";
    int last = -1;
    std::size_t shown = 0;
    for (const std::string& line : Records(err, '\r')) {
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        ++shown;
        const std::size_t at = line.find("% found");
        ASSERT_NE(at, std::string::npos) << line;
        const std::size_t from = line.rfind(' ', at) + 1;
        const int percent = std::stoi(line.substr(from, at - from));
        EXPECT_LE(percent, 99) << line;
        EXPECT_GE(percent, last) << line;
        last = percent;
    }
    EXPECT_GE(shown, 1u) << err;
    EXPECT_EQ(last, 99) << "every inode found: all but the last percent, until the scan is over";
}
