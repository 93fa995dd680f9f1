// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-offs with stand-in programs on PATH that record the arguments they get.
#include "platform/linux/ShellLinux.h"

#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each test gets a fresh temporary folder whose bin subfolder is the whole of PATH. Members are
// built in declaration order, so FTemp comes first: FDir, FBin and FLog read its path before the
// environment members point PATH and QRV_CALL_LOG at them.
class ShellLinux : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(FBin);
        for (const char* name : {"gdbus", "xdg-open"})
            Fake(name);
    }

    // A stand-in that writes its name and each argument on a line of their own, then exits with
    // $QRV_<NAME>_RC. Only shell built-ins: PATH holds nothing else.
    void Fake(const std::string& aName) const
    {
        // Example: "xdg-open" gives "QRV_XDG_OPEN_RC", which matches FXdgOpenRc. The cast to
        // unsigned char keeps bytes above 0x7F out of toupper's undefined negative range.
        std::string var = "QRV_" + aName + "_RC";
        for (char& c : var)
            c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::string path = FBin + "/" + aName;
        // The script logs its own name before its arguments, so every logged call starts with the
        // program that ran, and it ends the call with a "--" line. ${VAR:-0} makes an unset or
        // empty status exit 0.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"" << aName
                            << "\" \"$@\"; do printf '%s\\n' \"$a\" >> \"$QRV_CALL_LOG\"; done\n"
                            << "printf -- '--\\n' >> \"$QRV_CALL_LOG\"\nexit ${" << var << ":-0}\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    std::vector<std::vector<std::string>> Calls() const
    {
        // Starts with one open call so that lines before the first "--" have a place to go. Each
        // "--" opens the next call.
        std::vector<std::vector<std::string>> calls(1);
        std::ifstream in(FLog);
        std::string line;
        while (std::getline(in, line)) {
            if (line == "--")
                calls.emplace_back();
            else
                calls.back().push_back(line);
        }
        // After a finished run the last list is empty, so it is dropped. Example: the log lines
        // gdbus, call, -- give [[gdbus, call], []] and then [[gdbus, call]]. A missing log leaves
        // only the starting list, so the result is empty.
        calls.pop_back();
        return calls;
    }

    testsupport::TTempFolder FTemp{"qrv-shell"};
    std::string FDir = FTemp.Path();
    std::string FBin = FDir + "/bin";
    std::string FLog = FDir + "/calls.log";
    testsupport::TScopedEnv FPath{"PATH", FBin}; // nothing but the stand-ins
    testsupport::TScopedEnv FCallLog{"QRV_CALL_LOG", FLog};
    testsupport::TScopedEnv FGdbusRc{"QRV_GDBUS_RC", std::nullopt};
    testsupport::TScopedEnv FXdgOpenRc{"QRV_XDG_OPEN_RC", std::nullopt};
};

std::vector<std::string> FileManagerCall(const std::string& aMethod, const std::string& aUri)
{
    return {"gdbus",
            "call",
            "--session",
            "--timeout",
            "5",
            "--dest",
            "org.freedesktop.FileManager1",
            "--object-path",
            "/org/freedesktop/FileManager1",
            "--method",
            "org.freedesktop.FileManager1." + aMethod,
            "['" + aUri + "']",
            "''"};
}

} // namespace

TEST(FileUri, EncodesEveryByteThatIsNotPlain)
{
    // Letters, digits, '-', '_', '.', '~' and '/' pass through unchanged. Every other byte,
    // including the percent sign and bytes above 0x7F, becomes %XX in upper-case hex, so a blank
    // is %20.
    EXPECT_EQ(FileUri("/a b/c'd\"e/$(x);`y`/\xE9\xFF/%"), "file:///a%20b/c%27d%22e/%24%28x%29%3B%60y%60/%E9%FF/%25");
    EXPECT_EQ(FileUri("/Plain-name_1.0~/"), "file:///Plain-name_1.0~/");
}

TEST_F(ShellLinux, ShowsFoldersAndFilesThroughTheFileManager)
{
    // The folder name holds shell syntax. Passed as separate encoded arguments it runs nothing;
    // handed to a shell, touch would create pwned in the tree or in the current folder, and the
    // last two checks look for that.
    const std::string folder = FDir + "/odd $(touch pwned); 'q'";
    fs::create_directories(folder);
    std::ofstream(folder + "/f.txt") << "x";
    OpenInExplorerNow(folder);
    OpenInExplorerNow(folder + "/f.txt");
    ShowPropertiesNow(folder + "/f.txt");
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_EQ(calls[0], FileManagerCall("ShowFolders", FileUri(folder)));
    EXPECT_EQ(calls[1], FileManagerCall("ShowItems", FileUri(folder + "/f.txt")));
    EXPECT_EQ(calls[2], FileManagerCall("ShowItemProperties", FileUri(folder + "/f.txt")));
    EXPECT_FALSE(fs::exists(FDir + "/pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ShellLinux, FallsBackToOpeningTheFolder)
{
    FGdbusRc.Set("1"); // no file manager on the bus
    const std::string folder = FDir + "/with space";
    fs::create_directories(folder);
    // The fallback hands xdg-open the containing folder, not this file name that starts with a
    // dash.
    std::ofstream(folder + "/-f.txt") << "x";
    OpenInExplorerNow(folder + "/-f.txt");
    ShowPropertiesNow(folder);
    const auto calls = Calls();
    // Each call fails through gdbus and then runs xdg-open. calls[0] is the ShowItems attempt and
    // calls[2] is the properties attempt.
    ASSERT_EQ(calls.size(), 4U);
    EXPECT_EQ(calls[1], (std::vector<std::string>{"xdg-open", folder}));
    // Index 10 is the --method value in FileManagerCall's layout.
    EXPECT_EQ(calls[2][10], "org.freedesktop.FileManager1.ShowItemProperties");
    EXPECT_EQ(calls[3], (std::vector<std::string>{"xdg-open", folder}));
}

TEST_F(ShellLinux, OpenFileFallsBackToTheOpenWithChooser)
{
    const std::string file = FDir + "/report \"final\".xyz";
    std::ofstream(file) << "x";
    OpenFileNow(file);
    ASSERT_EQ(Calls().size(), 1U);
    EXPECT_EQ(Calls()[0], (std::vector<std::string>{"xdg-open", file}));

    FXdgOpenRc.Set("3"); // no program for this type
    OpenFileNow(file);
    const auto calls = Calls();
    // The log now holds the first xdg-open, the failing second one, and the portal call that
    // follows it.
    ASSERT_EQ(calls.size(), 3U);
    // The fallback asks the desktop portal's OpenURI with ask set to true, after an empty first
    // argument and the quoted file URI.
    EXPECT_EQ(calls[2],
              (std::vector<std::string>{
                  "gdbus", "call", "--session", "--timeout", "5", "--dest", "org.freedesktop.portal.Desktop",
                  "--object-path", "/org/freedesktop/portal/desktop", "--method",
                  "org.freedesktop.portal.OpenURI.OpenURI", "''", "'" + FileUri(file) + "'", "{'ask': <true>}"}));

    OpenFileNow("");
    EXPECT_EQ(Calls().size(), 3U);
}

TEST_F(ShellLinux, MissingProgramsAndSlowProgramsDoNotBlock)
{
    fs::remove(FBin + "/gdbus");
    fs::remove(FBin + "/xdg-open");
    EXPECT_EQ(RunProgram({"xdg-open", "/"}, 1s), kSpawnFailed);
    for (const TShellResult& r : {OpenInExplorerNow(FDir), ShowPropertiesNow(FDir), OpenFileNow(FDir)}) {
        EXPECT_FALSE(r.Ok);
        EXPECT_NE(r.Reason.find("xdg-open was not found"), std::string::npos) << r.Reason;
    }
    EXPECT_TRUE(Calls().empty());

    const std::string slow = FBin + "/slow";
    std::ofstream(slow) << "#!/bin/sh\nexit 0\n";
    fs::permissions(slow, fs::perms::owner_all);
    EXPECT_EQ(RunProgram({"slow"}, 5s), 0);
    // Truncating and rewriting the file keeps its permissions. exec makes sleep take over the
    // process that RunProgram waits on.
    std::ofstream(slow) << "#!/bin/sh\nexec /bin/sleep 2\n";
    const auto start = std::chrono::steady_clock::now();
    // RunProgram stops waiting after 200 ms and answers kStillRunning instead of blocking for the
    // two-second sleep.
    EXPECT_EQ(RunProgram({"slow"}, 200ms), kStillRunning);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(RunProgram({}, 1s), kSpawnFailed);
}

TEST_F(ShellLinux, FindsProgramsOnThePath)
{
    // FindProgram gives the full path of an executable regular file found on PATH, and returns a
    // name that contains a slash as it stands.
    EXPECT_EQ(FindProgram("xdg-open"), FBin + "/xdg-open");
    EXPECT_EQ(FindProgram(FBin + "/gdbus"), FBin + "/gdbus");
    std::ofstream(FBin + "/not-runnable") << "#!/bin/sh\n";
    fs::create_directories(FBin + "/a-folder");
    for (const char* name : {"not-runnable", "a-folder", "missing", ""})
        EXPECT_EQ(FindProgram(name), "") << name;
    // Empty entries of PATH stand for the current folder, as for the program starter.
    testsupport::TScopedEnv path("PATH", "/nonexistent::" + FBin);
    // Only the third entry holds gdbus, so neither the missing first entry nor the empty second
    // one stops the search.
    EXPECT_EQ(FindProgram("gdbus"), FBin + "/gdbus");
}

using TCall = TShellResult (*)(const std::string&, TShellDone);

// Runs a public call on aPath: its immediate result must be Ok; gives its final outcome.
static TShellResult FinalOutcome(TCall aCall, const std::string& aPath)
{
    // The callback may run on another thread, so the promise carries its result back.
    std::promise<TShellResult> done;
    auto later = done.get_future();
    const TShellResult now = aCall(aPath, [&](const TShellResult& r) { done.set_value(r); });
    EXPECT_TRUE(now.Ok) << now.Reason;
    EXPECT_TRUE(now.Reason.empty());
    // After an immediate failure no callback is expected, and the 20-second wait keeps a lost
    // callback from hanging the test. Both cases give a failing "no outcome" result.
    if (!now.Ok || later.wait_for(20s) != std::future_status::ready)
        return TShellResult{false, "no outcome"};
    return later.get();
}

// The public calls: what is known at once comes back at once, the rest through the callback.
TEST_F(ShellLinux, HandOffsReportWhetherAnythingCouldBeStarted)
{
    const TCall calls[] = {&OpenInExplorer, &ShowProperties, &OpenFile};

    // A helper that works: Ok now and Ok in the end.
    for (const TCall call : calls)
        EXPECT_TRUE(FinalOutcome(call, FDir).Ok);

    // Every helper answers with a failure: Ok now (something started), the reasons in the end.
    FGdbusRc.Set("1");
    // gdbus exits 1 and xdg-open exits 4. Something starts, so the immediate result is Ok, while
    // the final one is sfHelpersFailed with xdg-open's status in its reason.
    FXdgOpenRc.Set("4");
    for (const TCall call : calls) {
        const TShellResult end = FinalOutcome(call, FDir);
        EXPECT_FALSE(end.Ok);
        EXPECT_EQ(end.Failure, TShellFailure::sfHelpersFailed);
        EXPECT_NE(end.Reason.find("xdg-open ended with status 4"), std::string::npos) << end.Reason;
    }

    // gdbus without xdg-open: only worth starting when there is a session bus to call.
    fs::remove(FBin + "/xdg-open");
    {
        // There is no bus socket in the runtime folder and no bus address. With xdg-open gone
        // nothing can work, so each call fails at once with sfNoSessionBus and the log must not
        // grow.
        testsupport::TScopedEnv runtime("XDG_RUNTIME_DIR", FDir); // holds no bus socket
        testsupport::TScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        const std::size_t runs = Calls().size();
        for (const TCall call : calls) {
            const TShellResult none = call(FDir, {});
            EXPECT_FALSE(none.Ok);
            EXPECT_EQ(none.Failure, TShellFailure::sfNoSessionBus);
            EXPECT_NE(none.Reason.find("no session bus"), std::string::npos) << none.Reason;
        }
        EXPECT_EQ(Calls().size(), runs);
        // Any address counts as a bus, even one to a missing socket. So gdbus starts, and its
        // failure arrives through the callback together with xdg-open's absence.
        testsupport::TScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        const TShellResult end = FinalOutcome(&OpenFile, FDir);
        EXPECT_FALSE(end.Ok);
        EXPECT_NE(end.Reason.find("xdg-open was not found"), std::string::npos) << end.Reason;
    }

    // No helper installed, or no path: a failure at once, nothing run, the callback never called.
    const std::size_t runs = Calls().size();
    // Removing gdbus as well leaves no helper at all, which gives sfNoHelper; an empty path gives
    // sfNoPath.
    fs::remove(FBin + "/gdbus");
    for (const TCall call : calls) {
        bool called = false;
        const TShellResult none = call(FDir, [&](const TShellResult&) { called = true; });
        EXPECT_FALSE(none.Ok);
        EXPECT_EQ(none.Failure, TShellFailure::sfNoHelper);
        EXPECT_NE(none.Reason.find("xdg-open"), std::string::npos) << none.Reason;
        EXPECT_EQ(call("", {}).Failure, TShellFailure::sfNoPath);
        // The pause gives a wrongly scheduled callback time to run before called is checked.
        std::this_thread::sleep_for(50ms);
        EXPECT_FALSE(called);
    }
    EXPECT_EQ(Calls().size(), runs);
}
