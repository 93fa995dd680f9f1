// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan's scan rules, run as a real process: every folder total against ncdu 1.18 run with
// the same --exclude, -X and --exclude-caches on the same tree (its export read back by
// --import, which counts as a scan counts), a start the rules leave out, the export's marks read
// back, the program's saved rules, and comparisons kept apart by rules.
#include "TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace scantest;

namespace {

// FStatus is the shell's exit code, or -1 when popen failed or the shell ended by a signal.
struct TRun {
    int FStatus = -1;
    std::string FOut;
    std::string FErr;
};

// Wraps aText in single quotes for sh, where nothing is expanded; each quote inside becomes '\''
// (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& aText)
{
    std::string quoted = "'";
    for (const char c : aText)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Runs a shell command line, its output and errors kept (errors in aScratch).
TRun Shell(const TTempFolder& aScratch, const std::string& aCommand)
{
    TRun run;
    const std::string errors = aScratch / "stderr";
    // Errors go to a file in the scratch folder, so only stdout travels through the pipe and
    // reading it to the end cannot stall on a full second pipe.
    std::FILE* out = ::popen((aCommand + " 2>" + Quoted(errors)).c_str(), "r");
    if (!out)
        return run;
    char buffer[4096];
    for (std::size_t got = 0; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        run.FOut.append(buffer, got);
    // pclose waits for the shell and returns its wait status, and the errors file is complete only
    // after that, so it is read afterwards.
    const int status = ::pclose(out);
    run.FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.FErr = ReadAll(errors);
    return run;
}

std::string ScanCommand(const std::vector<std::string>& aArgs)
{
    // Every argument is quoted, so paths with blanks and patterns such as *.o reach the program as
    // written, not expanded by the shell.
    std::string command = Quoted(std::string(QUARVEL_BIN_DIR) + "/quarvel-scan");
    for (const std::string& arg : aArgs)
        command += " " + Quoted(arg);
    return command;
}

// True only when the shell can run ncdu and it exits with 0; its output is thrown away.
bool HaveNcdu() { return std::system("ncdu --version >/dev/null 2>&1") == 0; }

// The lines of a --list that lie at or below aRoot (a scan lists the folders above it too).
std::string ListBelow(const std::string& aList, const std::string& aRoot)
{
    std::string kept;
    std::istringstream lines(aList);
    for (std::string line; std::getline(lines, line);) {
        // The folder is what follows the first tab; a line without a tab gives npos + 1 = 0 and is
        // taken whole.
        const std::string folder = line.substr(line.find('\t') + 1);
        // Only the root itself or a path after root plus "/" is kept, so a sibling whose name
        // merely starts with the root's name is left out.
        if (folder == aRoot || folder.starts_with(aRoot + "/"))
            kept += line + "\n";
    }
    return kept;
}

class QuarvelScanRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file has a different size, so a folder total shows which files were counted;
        // web/node_modules.txt checks that a node_modules rule does not catch a longer name.
        MakeFile(FTree.Fd(), "src/main.c", 1200);
        MakeFile(FTree.Fd(), "src/main.o", 3400);
        MakeFile(FTree.Fd(), "src/deep/x.o", 5);
        MakeFile(FTree.Fd(), "web/node_modules/lib/index.js", 7000);
        MakeFile(FTree.Fd(), "web/node_modules.txt", 11);
        MakeFile(FTree.Fd(), "web/app.js", 130);
        MakeFile(FTree.Fd(), "build/tmp/obj", 9000);
        MakeFile(FTree.Fd(), "build/out", 17);
        MakeFile(FTree.Fd(), "other/build/tmp/z", 23);
        MakeFile(FTree.Fd(), "cache/blob", 60000);
        testsupport::WriteFile(FTree / "cache/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55");
        MakeFile(FTree.Fd(), "notcache/blob", 500);
        testsupport::WriteFile(FTree / "notcache/CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc56");
        MakeFile(FTree.Fd(), ".git/objects/pack", 800);
        MakeFile(FTree.Fd(), "web/.env", 3);
        // One line ends in CRLF and an empty line stands between the patterns, so both tools must
        // read the same -X file the same way.
        testsupport::WriteFile(FScratch / "patterns", "*.o\r\n\nbuild/tmp\n");
    }

    // The scratch folder lies outside the scanned tree, so the stderr file, pattern file and
    // exports never enter a total.
    TTempFolder FScratch;
    TTempFolder FTree;
};

} // namespace

TEST_F(QuarvelScanRules, EveryFolderTotalIsNcdusWithTheSameRules)
{
    if (!HaveNcdu())
        GTEST_SKIP() << "ncdu is missing";
    // Each: the options for both tools, then those of quarvel-scan where they differ.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"--exclude", "node_modules"}, {}},
        {{"--exclude", "*.o"}, {}},
        {{"--exclude", "build/tmp"}, {}},
        {{"--exclude", "???"}, {}},
        {{"--exclude", FTree / "web"}, {}},
        {{"--exclude-caches"}, {}},
        {{"-X", FScratch / "patterns"}, {}},
        {{"--exclude", ".*"}, {"--exclude-hidden"}},
        {{"--exclude-caches", "--exclude", "node_modules", "-X", FScratch / "patterns", "--exclude", ".*"}, {}},
    };
    for (const auto& [options, ours] : cases) {
        // ncdu stays on one file system (-x) and writes its export to stdout (-o-);
        // --ignore-config keeps a user's ncdu settings out.
        std::vector<std::string> ncdu = {"-x", "-o-"};
        ncdu.insert(ncdu.end(), options.begin(), options.end());
        ncdu.push_back(FTree.Path());
        std::string theirs = "ncdu --ignore-config";
        for (const std::string& arg : ncdu)
            theirs += " " + Quoted(arg);
        // ncdu's export is piped into quarvel-scan --import, so both sides are printed by the same
        // --list code and differ only in what was counted.
        const TRun imported = Shell(FScratch, theirs + " | " + ScanCommand({"--import", "-", "--list"}));
        ASSERT_EQ(imported.FStatus, 0) << imported.FErr;
        // A non-empty second list replaces the shared options for quarvel-scan alone, as with
        // --exclude-hidden standing for ncdu's --exclude .*.
        std::vector<std::string> args = ours.empty() ? options : ours;
        args.insert(args.end(), {"--list", FTree.Path()});
        const TRun scan = Shell(FScratch, ScanCommand(args));
        ASSERT_EQ(scan.FStatus, 0) << scan.FErr;
        // A scan also lists the folders above its start, while the import starts at the tree, so
        // those lines are cut before comparing.
        EXPECT_EQ(ListBelow(scan.FOut, FTree.Path()), imported.FOut) << options[0] << " " << options.back();
    }
}

TEST_F(QuarvelScanRules, AStartTheRulesLeaveOutIsRefused)
{
    const struct {
        std::vector<std::string> Args;
        std::string Folder;
    } cases[] = {
        {{"--exclude", "node_modules"}, "web/node_modules"},
        {{"--exclude", "*"}, "src"}, // ncdu would scan it and leave out all it holds
        {{"--exclude-hidden"}, ".git"},
        {{"--exclude-caches"}, "cache"},
        {{"--exclude-caches", "--export", FScratch / "out.json"}, "cache"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        // The start is the very folder the rule leaves out, which must end with exit 1, the
        // message and empty stdout.
        args.push_back(FTree / c.Folder);
        const TRun run = Shell(FScratch, ScanCommand(args));
        EXPECT_EQ(run.FStatus, 1) << c.Folder;
        EXPECT_NE(run.FErr.find("is left out by a scan rule"), std::string::npos) << run.FErr;
        EXPECT_EQ(run.FOut, "");
    }
    // The export case is refused before any output file is created.
    EXPECT_FALSE(std::ifstream(FScratch / "out.json").good()); // nothing written
}

TEST_F(QuarvelScanRules, TheExportMarksWhatIsLeftOutAsNcduDoesAndReadsBackTheSame)
{
    const std::vector<std::string> rules = {"--exclude", "node_modules",     "--exclude",
                                            "*.o",       "--exclude-caches", "--exclude-hidden"};
    std::vector<std::string> args = rules;
    args.insert(args.end(), {"--export", FScratch / "out.json", FTree.Path()});
    const TRun exported = Shell(FScratch, ScanCommand(args));
    ASSERT_EQ(exported.FStatus, 0) << exported.FErr;
    const std::string json = ReadAll(FScratch / "out.json");
    // Each fragment is an entry name followed by its exclusion mark; folders start with "["
    // because ncdu's export writes a folder as an array that begins with its own entry.
    for (const char* marked :
         {R"([{"name":"node_modules","excluded":"pattern"}])", R"({"name":"main.o","excluded":"pattern"})",
          R"([{"name":"cache","excluded":"pattern"}])", R"([{"name":".git","excluded":"pattern"}])",
          R"({"name":".env","excluded":"pattern"})"})
        EXPECT_NE(json.find(marked), std::string::npos) << marked << "\n" << json;
    // A left-out folder is marked, not read, so the 60000-byte blob inside cache must not appear
    // with its size.
    EXPECT_EQ(json.find("blob\",\"asize\":60000"), std::string::npos);

    // Reading the export back must give the same folder totals as a fresh scan with the same
    // rules.
    const TRun imported = Shell(FScratch, ScanCommand({"--import", FScratch / "out.json", "--list"}));
    args = rules;
    args.insert(args.end(), {"--list", FTree.Path()});
    const TRun scan = Shell(FScratch, ScanCommand(args));
    EXPECT_EQ(ListBelow(scan.FOut, FTree.Path()), imported.FOut);
    if (HaveNcdu()) { // ncdu reads the marks
        // ncdu reads the export with -f and writes it out again, and node_modules must still be in
        // it.
        const TRun ncdu = Shell(FScratch, "ncdu --ignore-config -f " + Quoted(FScratch / "out.json") + " -o-");
        EXPECT_EQ(ncdu.FStatus, 0) << ncdu.FErr;
        EXPECT_NE(ncdu.FOut.find(R"({"name":"node_modules")"), std::string::npos);
    }
}

TEST_F(QuarvelScanRules, SavedRulesApplyOnlyWhenAsked)
{
    const std::string config = FScratch / "config";
    ::close(MakeDirs(FScratch.Fd(), "config/Quarvel"));
    // Three saved rules: node_modules on, *.c off, hidden entries on.
    testsupport::WriteFile(config + "/Quarvel/Quarvel.appsettings",
                           "[ScanRules]\nCount=3\nRule1=pattern:1:node_modules\nRule2=pattern:0:*.c\n"
                           "Rule3=hidden:1\n");
    // A variable written before a command in the shell holds for that run only, so the user's real
    // settings are never read.
    const std::string env = "XDG_CONFIG_HOME=" + Quoted(config) + " ";
    const std::string web = FTree / "web";
    // The total of the folder web.
    const auto total = [&](std::vector<std::string> aArgs) {
        aArgs.insert(aArgs.end(), {"--list", web});
        const TRun run = Shell(FScratch, env + ScanCommand(aArgs));
        EXPECT_EQ(run.FStatus, 0) << run.FErr;
        const std::string line = ListBelow(run.FOut, web);
        return line.substr(0, line.find('\t'));
    };
    // Without --rules the saved rules are ignored: 7000 + 11 + 130 + 3 = 7144.
    EXPECT_EQ(total({}), "7144");
    // With them node_modules (7000) and .env (3) are left out: 11 + 130 = 141.
    EXPECT_EQ(total({"--rules"}), "141"); // node_modules and .env left out, *.c off
    // The later --no-rules switches them off again.
    EXPECT_EQ(total({"--rules", "--no-rules"}), "7144");
    // --rules after --no-rules wins, and --exclude app.js is added to the saved rules: 141 - 130 =
    // 11.
    EXPECT_EQ(total({"--no-rules", "--rules", "--exclude", "app.js"}), "11");
}

TEST_F(QuarvelScanRules, ACompareTakesOnlyScansMadeWithTheSameRules)
{
    // The history is kept under the scratch folder, not the user's data folder.
    const std::string env = "XDG_DATA_HOME=" + Quoted(FScratch / "data") + " ";
    ASSERT_EQ(Shell(FScratch, env + ScanCommand({"--save", FTree.Path()})).FStatus, 0);
    // The saved scan had no rules and this one leaves out *.o, so it has no earlier scan to
    // compare with; that is a note on stderr with exit 0, and this compare saves its own scan.
    const TRun other = Shell(FScratch, env + ScanCommand({"--compare", "--exclude", "*.o", FTree.Path()}));
    ASSERT_EQ(other.FStatus, 0) << other.FErr;
    EXPECT_NE(other.FErr.find("no earlier scan"), std::string::npos) << other.FErr;
    // Saved by that compare: the same rules (in another order, with another spelling of the
    // default) find it.
    const TRun same =
        Shell(FScratch, env + ScanCommand({"--compare", "-x", "--list", "--exclude", "*.o", FTree.Path()}));
    ASSERT_EQ(same.FStatus, 0) << same.FErr;
    EXPECT_EQ(same.FErr, "");
    // The history shows each scan's rules.
    const TRun history = Shell(FScratch, env + ScanCommand({"--history", FTree.Path()}));
    EXPECT_NE(history.FOut.find("rules "), std::string::npos) << history.FOut;
}

TEST_F(QuarvelScanRules, RuleOptionsThatCannotApplyAreRefused)
{
    // Each is a usage error with exit 2: rules with --import, --history or --drives, an -X file
    // that does not exist, and --exclude taking the only path as its value, which leaves no PATH.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--exclude", "x", "--import", FScratch / "patterns"},
          std::vector<std::string>{"--exclude-caches", "--history", FTree.Path()},
          std::vector<std::string>{"--rules", "--drives"},
          std::vector<std::string>{"-X", FScratch / "missing", FTree.Path()},
          std::vector<std::string>{"--exclude", FTree.Path()}}) {
        const TRun run = Shell(FScratch, ScanCommand(args));
        EXPECT_EQ(run.FStatus, 2) << args[0] << " " << args[1];
    }
}
