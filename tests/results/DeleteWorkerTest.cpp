// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion run on real temporary trees. Every "outside" is a decoy folder inside the test's
// own tree, compared byte for byte before and after; the whole program runs under an alarm, so a
// deleter that wandered off would fail the test rather than empty the machine.
#include "engine/results/DeleteWorker.h"

#include "engine/core/AppLog.h"
#include "engine/results/DeleteReport.h"
#include "scan/TempTree.h"
#include "support/ChildProcess.h"
#include "support/LogFolderText.h"
#include "support/ScopedEnv.h"
#include "support/TestAlarm.h"
#include "support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using scantest::MakeDirs;
using testsupport::RunInChild;
using testsupport::Snapshot;
using testsupport::TTempFolder;

namespace {

// A file with the given bytes at aRelative below aRoot (folders made as needed).
void WriteFile(int aRoot, const std::string& aRelative, const std::string& aBytes)
{
    // The path is split at its last slash, so "c/sub/b.bin" gives a folder descriptor from
    // MakeDirs(aRoot, "c/sub") and the name "b.bin". With no slash the root is dup'ed, so the
    // close of dir at the end always closes a descriptor this helper owns.
    const std::size_t slash = aRelative.rfind('/');
    int dir = slash == std::string::npos ? ::dup(aRoot) : MakeDirs(aRoot, aRelative.substr(0, slash));
    const std::string name = slash == std::string::npos ? aRelative : aRelative.substr(slash + 1);
    // Only the last name goes to openat, relative to dir, so the call never sees the whole path.
    // O_TRUNC lets a test write the same file again in a loop and start it fresh.
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // An ASSERT here returns from this helper only, not from the calling test. The message carries
    // the relative path to show which file failed.
    ASSERT_GE(fd, 0) << aRelative;
    ASSERT_EQ(::write(fd, aBytes.data(), aBytes.size()), static_cast<ssize_t>(aBytes.size()));
    ::close(fd);
    ::close(dir);
}

// lstat does not follow links, so a dangling link still counts as existing.
bool Exists(const std::string& aPath)
{
    struct stat st {};
    return ::lstat(aPath.c_str(), &st) == 0;
}

// lstat again: a link to a folder is not a folder here. That makes Collected record such a link as
// a file.
bool IsDir(const std::string& aPath)
{
    struct stat st {};
    return ::lstat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies of what the worker reports after its run, so the worker itself can go out of scope.
struct TRun {
    TDeleteCounters FCounters;
    TDeleteEnd FEnd = TDeleteEnd::deNotRun;
    std::vector<TDeleteFailure> FFailures;
};

// The paths as the results screen collects them: each with the kind it has now.
std::vector<TDeleteItem> Collected(const std::vector<std::string>& aPaths)
{
    // The kind is read when collecting, as the results screen would read it, and the size is left
    // 0. In trash mode the byte count comes from that size, as the trash test's 4000 + 2 = 4002
    // shows.
    std::vector<TDeleteItem> items;
    for (const std::string& path : aPaths)
        items.push_back({path, IsDir(path), 0});
    return items;
}

TRun Delete(const std::vector<TDeleteItem>& aItems, const TDeleteWorker::TFileHook& aHook = {},
            TDeleteMode aMode = TDeleteMode::dmPermanent)
{
    // The run is synchronous on the calling thread. Logging is off so a test does not write to the
    // program log, except the one that turns it on itself.
    TDeleteWorker worker(aItems, aMode);
    worker.SetLogging(false);
    if (aHook)
        worker.SetBeforeFileHook(aHook);
    worker.DeleteItems();
    return {worker.Counters(), worker.EndReason(), worker.Failures()};
}

// Collects the kinds now, then runs permanently.
TRun Delete(const std::vector<std::string>& aPaths, const TDeleteWorker::TFileHook& aHook = {})
{
    return Delete(Collected(aPaths), aHook);
}

// "path-relative-to-aRoot kind code" for each failure, in order.
std::vector<std::string> FailureList(const TRun& aRun, const std::string& aRoot)
{
    std::vector<std::string> out;
    for (const TDeleteFailure& f : aRun.FFailures) {
        // Only paths below aRoot plus a slash lose that prefix; any other path stays whole. With a
        // root of /t, a failure at /t/c/work becomes "c/work 2 0": the kind as its number, then
        // the code (0 when there is none).
        const std::string path = f.Path.starts_with(aRoot + "/") ? f.Path.substr(aRoot.size() + 1) : f.Path;
        out.push_back(path + " " + std::to_string(static_cast<int>(f.Kind)) + " " + std::to_string(f.Code));
    }
    return out;
}

void ExpectCounts(const TRun& aRun, std::int64_t aTotal, std::int64_t aSuccess, std::int64_t aErrors)
{
    EXPECT_EQ(aRun.FCounters.FTotal, aTotal);
    EXPECT_EQ(aRun.FCounters.FSuccess, aSuccess);
    EXPECT_EQ(aRun.FCounters.FErrors, aErrors);
}

std::string Describe(const TRun& aRun, const std::string& aRoot = {})
{
    // Gives, for example, "2/1/1 end 1": total, success, errors, then the end reason as a number.
    // Child processes return this string, and the parent test compares it.
    std::string text = std::to_string(aRun.FCounters.FTotal) + "/" + std::to_string(aRun.FCounters.FSuccess) + "/" +
        std::to_string(aRun.FCounters.FErrors) + " end " + std::to_string(static_cast<int>(aRun.FEnd));
    if (!aRoot.empty())
        for (const std::string& failure : FailureList(aRun, aRoot))
            text += "; " + failure;
    return text;
}

// Drops to the unprivileged user "nobody" (65534) in a child; empty string when that failed.
bool BecomeNobody()
{
    // Groups and the group id are dropped before the user id, because once the user is nobody the
    // process may no longer change them. All three ids of each kind are set, so the child cannot
    // switch back.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
        ::setresuid(65534, 65534, 65534) == 0;
}

// Hands a tree to "nobody" so that the unprivileged cases can change it.
void ChownTree(const std::string& aPath)
{
    // Snapshot keys are relative and start with a slash, and folder keys end in one ("/",
    // "/sub/"). aPath plus a key is therefore a full path, with a trailing slash stripped below.
    for (const auto& [relative, what] : Snapshot(aPath)) {
        std::string path = aPath + relative;
        // The "/" key becomes aPath plus a slash, so stripping it makes the root folder itself
        // change owner too.
        if (!path.empty() && path.back() == '/')
            path.pop_back();
        ::lchown(path.c_str(), 65534, 65534);
    }
}

class DeleteWorkerTest : public ::testing::Test {
protected:
    // Joins a relative path onto this test's own temporary tree; every path a test touches comes
    // from here.
    std::string P(const std::string& aRelative) const { return FTree / aRelative; }
    TTempFolder FTree;
};

} // namespace

// The five files are a.txt, .hidden, b.bin, c and the fifo. Their bytes are 3 + 0 + 10000 + 0 =
// 10003, and each folder stays, including c itself.
TEST_F(DeleteWorkerTest, EmptiesCollectedFolderKeepsItsFoldersAndCountsEveryFile)
{
    // Empty files (below any size limit), hidden files, several levels, a special file.
    WriteFile(FTree.Fd(), "c/a.txt", "aaa");
    WriteFile(FTree.Fd(), "c/.hidden", "");
    WriteFile(FTree.Fd(), "c/sub/b.bin", std::string(10000, 'b'));
    WriteFile(FTree.Fd(), "c/sub/deeper/c", "");
    ::close(MakeDirs(FTree.Fd(), "c/empty"));
    ASSERT_EQ(::mkfifo(P("c/sub/fifo").c_str(), 0644), 0);
    WriteFile(FTree.Fd(), "keep/k", "kept");

    // The collected folder is emptied, not removed.
    const TRun run = Delete({P("c")});
    ExpectCounts(run, 5, 5, 0);
    EXPECT_EQ(run.FCounters.FBytes, 10003) << "the regular files' lengths; a fifo frees nothing";
    EXPECT_EQ(run.FEnd, TDeleteEnd::deCompleted);
    EXPECT_EQ(Snapshot(P("c")),
              (std::map<std::string, std::string>{
                  {"/", "dir"}, {"/empty/", "dir"}, {"/sub/", "dir"}, {"/sub/deeper/", "dir"}}));
    EXPECT_EQ(Snapshot(P("keep")).at("/k"), "file:kept");
}

// Each case writes the two files again because the previous case deleted them. The folders
// survive, so "c/sub" is still there afterwards.
TEST_F(DeleteWorkerTest, EachFileIsCountedOnceWhateverTheOrderOfOverlappingItems)
{
    struct TCase {
        const char* FName;
        std::vector<std::string> FItems;
    };
    // A second item that reaches an already deleted file finds nothing and counts nothing, so
    // every case totals 2.
    for (const TCase& c : {TCase{"folder first", {"c", "c/sub/f"}}, TCase{"file first", {"c/sub/f", "c"}},
                           TCase{"folder and its sub-folder", {"c", "c/sub"}},
                           TCase{"the same file twice", {"c/sub/f", "c/sub/f", "c/g"}}}) {
        SCOPED_TRACE(c.FName);
        WriteFile(FTree.Fd(), "c/sub/f", "f");
        WriteFile(FTree.Fd(), "c/g", "g");
        std::vector<std::string> items;
        for (const std::string& item : c.FItems)
            items.push_back(P(item));
        const TRun run = Delete(items);
        ExpectCounts(run, 2, 2, 0);
        EXPECT_FALSE(Exists(P("c/sub/f")));
        EXPECT_FALSE(Exists(P("c/g")));
        EXPECT_TRUE(IsDir(P("c/sub")));
    }
}

TEST_F(DeleteWorkerTest, VanishedItemsCountNothing)
{
    WriteFile(FTree.Fd(), "there", "x");
    // "there/below" fails to resolve because "there" is a file; like the two missing paths, it
    // counts nothing. Only "there" itself counts, though it comes last.
    const TRun run = Delete({P("gone-file"), P("gone-folder/inner"), P("there/below"), P("there")});
    ExpectCounts(run, 1, 1, 0);
    EXPECT_EQ(run.FEnd, TDeleteEnd::deCompleted);
}

TEST_F(DeleteWorkerTest, LinksInsideACollectedFolderAreDeletedThemselvesAndTheirTargetsStayUntouched)
{
    WriteFile(FTree.Fd(), "outside/precious", "do not touch");
    WriteFile(FTree.Fd(), "outside/deeper/more", "nor this");
    WriteFile(FTree.Fd(), "c/own", "mine");
    ::close(MakeDirs(FTree.Fd(), "c/sub"));
    // Three links of different shapes: absolute to a folder, relative to a file and dangling. Each
    // is removed as an entry, making 4 with "own", and no target changes.
    ASSERT_EQ(::symlink(P("outside").c_str(), P("c/to-folder").c_str()), 0);
    // The path is resolved from c/sub, so "../../outside/precious" names the decoy file.
    ASSERT_EQ(::symlink("../../outside/precious", P("c/sub/to-file").c_str()), 0);
    ASSERT_EQ(::symlink(P("nowhere").c_str(), P("c/dangling").c_str()), 0);
    const auto outside = Snapshot(P("outside"));

    const TRun run = Delete({P("c")});
    ExpectCounts(run, 4, 4, 0);
    EXPECT_EQ(Snapshot(P("outside")), outside);
    EXPECT_EQ(Snapshot(P("c")), (std::map<std::string, std::string>{{"/", "dir"}, {"/sub/", "dir"}}));
}

TEST_F(DeleteWorkerTest, ACollectedPathThatBecameALinkCountsOneErrorAndIsLeftAlone)
{
    WriteFile(FTree.Fd(), "outside/precious", "do not touch");
    WriteFile(FTree.Fd(), "outside/sub/file", "nor this");
    const auto outside = Snapshot(P("outside"));
    // Collected: a folder, a file, and a file below a folder; each replaced by a link since the scan.
    ASSERT_EQ(::symlink(P("outside").c_str(), P("folder").c_str()), 0);
    ASSERT_EQ(::symlink(P("outside/precious").c_str(), P("file").c_str()), 0);
    ASSERT_EQ(::symlink(P("outside").c_str(), P("parent").c_str()), 0);

    // Because Collected uses lstat, "folder" and "file" are collected as non-folders, while
    // "parent/sub" resolves through the link as a folder. All four still count as errors, and the
    // links stay where they are.
    const TRun run = Delete({P("folder"), P("file"), P("parent/sub"), P("parent/precious")});
    ExpectCounts(run, 4, 0, 4);
    EXPECT_EQ(run.FEnd, TDeleteEnd::deCompleted);
    EXPECT_EQ(Snapshot(P("outside")), outside);
    EXPECT_TRUE(Exists(P("folder")) && Exists(P("file")) && Exists(P("parent")));
}

TEST_F(DeleteWorkerTest, AFolderSwappedForALinkDuringTheRunDoesNotRedirectIt)
{
    WriteFile(FTree.Fd(), "outside/precious", "do not touch");
    WriteFile(FTree.Fd(), "outside/sub/file", "nor this");
    WriteFile(FTree.Fd(), "c/first", "1");
    WriteFile(FTree.Fd(), "c/next/n1", "n");
    const auto outside = Snapshot(P("outside"));

    // Held at the collected folder's own file, before "next" is entered: "next" goes away and a
    // link to the decoy takes its place.
    const TRun run = Delete({P("c")}, [&](const std::string& aName) {
        // The hook runs before each file with its name. At "first", the folder not yet entered is
        // moved out and a link takes its name.
        if (aName == "first") {
            ASSERT_EQ(::rename(P("c/next").c_str(), P("moved-away").c_str()), 0);
            ASSERT_EQ(::symlink(P("outside").c_str(), P("c/next").c_str()), 0);
        }
    });
    // Of the two counted, one is "first" and the other is the link, removed as an entry of c. n1
    // went with the moved folder and is never counted.
    EXPECT_EQ(Snapshot(P("outside")), outside);
    EXPECT_EQ(Snapshot(P("moved-away")).at("/n1"), "file:n");
    EXPECT_FALSE(Exists(P("c/next"))) << "the link is an entry of the collected folder";
    ExpectCounts(run, 2, 2, 0);
}

TEST_F(DeleteWorkerTest, AFolderMovedAwayWhileItIsBeingEmptiedIsLeftAloneCountedAndTheRunGoesOn)
{
    WriteFile(FTree.Fd(), "outside/precious", "do not touch");
    WriteFile(FTree.Fd(), "c/work/a", "a");
    WriteFile(FTree.Fd(), "c/work/b", "b");
    WriteFile(FTree.Fd(), "c/zz/after", "z");
    WriteFile(FTree.Fd(), "later/x", "x");
    const auto outside = Snapshot(P("outside"));

    // Held inside "work" (its descriptor open): the folder moves out and a link takes its name.
    bool swapped = false;
    const TRun run = Delete({P("c"), P("later")}, [&](const std::string& aName) {
        // The flag makes the swap happen once; only the first of "a" and "b" triggers it. Since
        // the hook runs before the file, neither file is deleted.
        if (!swapped && (aName == "a" || aName == "b")) {
            swapped = true;
            ASSERT_EQ(::rename(P("c/work").c_str(), P("moved-away").c_str()), 0);
            ASSERT_EQ(::symlink(P("outside").c_str(), P("c/work").c_str()), 0);
        }
    });
    EXPECT_EQ(run.FEnd, TDeleteEnd::deCompleted);
    // The moved folder counts one error of its own, so 2 successes (zz/after and later/x) plus 1
    // error give a total of 3.
    ExpectCounts(run, 3, 2, 1);
    EXPECT_EQ(FailureList(run, FTree.Path()), std::vector<std::string>{"c/work 2 0"});
    // Three entries: the folder's own "/" plus a and b.
    EXPECT_EQ(Snapshot(P("moved-away")).size(), 3U) << "the moved folder keeps both files";
    EXPECT_EQ(Snapshot(P("outside")), outside);
    EXPECT_FALSE(Exists(P("c/zz/after")) || Exists(P("later/x"))) << "the rest of the run goes on";
}

TEST_F(DeleteWorkerTest, AnItemWhoseKindChangedSinceItWasCollectedIsLeftAlone)
{
    // Collected: a file and a folder. Since then, a folder took the file's name and a file the folder's.
    WriteFile(FTree.Fd(), "was-file/inside", "kept");
    WriteFile(FTree.Fd(), "was-folder", "kept too");
    WriteFile(FTree.Fd(), "fine", "x");
    const TRun run =
        Delete(std::vector<TDeleteItem>{{P("was-file"), false, 4}, {P("was-folder"), true, 8}, {P("fine"), false, 1}});
    ExpectCounts(run, 3, 1, 2);
    EXPECT_EQ(FailureList(run, FTree.Path()), (std::vector<std::string>{"was-file 3 0", "was-folder 4 0"}));
    EXPECT_TRUE(Exists(P("was-file/inside")) && Exists(P("was-folder")));
    EXPECT_FALSE(Exists(P("fine")));
}

TEST_F(DeleteWorkerTest, FailuresAreKeptUpToTheBoundAndTheRestCounted)
{
    ASSERT_EQ(::symlink(P("outside").c_str(), P("link").c_str()), 0);
    // The same link collected as a folder kMaxKeptDeleteFailures + 5 times. The link is left alone
    // each time, so every copy fails again rather than vanishing.
    const std::vector<TDeleteItem> items(kMaxKeptDeleteFailures + 5, TDeleteItem{P("link"), true, 0});
    TDeleteWorker worker(items);
    worker.SetLogging(false);
    worker.DeleteItems();
    // Each failure is counted, but only the bound is kept; the 5 beyond it show up in
    // DroppedFailures alone.
    EXPECT_EQ(worker.Counters().FErrors, static_cast<std::int64_t>(kMaxKeptDeleteFailures + 5));
    EXPECT_EQ(worker.Failures().size(), kMaxKeptDeleteFailures);
    EXPECT_EQ(worker.DroppedFailures(), 5);
    EXPECT_EQ(worker.Failures().front().Kind, TDeleteFailureKind::dfLink);
}

TEST_F(DeleteWorkerTest, PathsLongerThanPathMax)
{
    std::string relative = "c";
    // Each step adds 201 characters, and the loop ends at the first length of 2 * PATH_MAX or
    // more, so the whole path is too long for a single path-based system call.
    while (relative.size() < 2 * PATH_MAX)
        relative += "/" + std::string(200, 'd');
    WriteFile(FTree.Fd(), relative + "/deep-file", "deep");
    WriteFile(FTree.Fd(), relative + "/collected-file", "alone");

    // The deep file is collected on its own before its ancestor, so it goes first and c finds only
    // deep-file below it: 2 files in all.
    const TRun run = Delete({P(relative + "/collected-file"), P("c")});
    ExpectCounts(run, 2, 2, 0);
    const int deepest = MakeDirs(FTree.Fd(), relative);
    ASSERT_GE(deepest, 0);
    // The deepest folder still exists but is empty.
    EXPECT_TRUE(scantest::ListNames(deepest).empty());
    ::close(deepest);
}

TEST_F(DeleteWorkerTest, CountersReachTheCallbackWhileTheRunGoesAndAreConsistent)
{
    for (int i = 0; i < 20; ++i)
        WriteFile(FTree.Fd(), "c/f" + std::to_string(i), "x");
    {
        std::vector<TDeleteCounters> seen;
        TDeleteWorker worker(Collected({P("c")}));
        worker.SetProgress([&](const TDeleteCounters& aCounters) { seen.push_back(aCounters); },
                           std::chrono::milliseconds(-1));
        worker.DeleteItems();
        ASSERT_EQ(seen.size(), 20U) << "an interval below zero reports after every file";
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].FTotal, static_cast<std::int64_t>(i) + 1);
            // Each report is one file further, and total always equals success plus errors at
            // every point, so the figures agree even mid-run.
            EXPECT_EQ(seen[i].FTotal, seen[i].FSuccess + seen[i].FErrors);
        }
    }
    // The first run deleted the 20 files, so they are written again.
    for (int i = 0; i < 20; ++i)
        WriteFile(FTree.Fd(), "c/f" + std::to_string(i), "x");
    int calls = 0;
    TDeleteWorker worker(Collected({P("c")}));
    // No interval is given, so the default applies; 20 tiny files finish before it.
    worker.SetProgress([&](const TDeleteCounters&) { ++calls; });
    worker.DeleteItems();
    EXPECT_EQ(calls, 0) << "a run shorter than the interval reports only through its end";
    EXPECT_EQ(worker.Counters().FTotal, 20);
}

TEST_F(DeleteWorkerTest, AStopRequestEndsTheRunAtTheNextFileBoundary)
{
    for (int i = 0; i < 6; ++i)
        WriteFile(FTree.Fd(), "c/f" + std::to_string(i), "x");
    WriteFile(FTree.Fd(), "d/untouched", "x");
    // The run goes on its own thread, as in the program; the stop comes from this one while the
    // worker is held at its third file.
    TDeleteWorker worker(Collected({P("c"), P("d")}));
    // atThird tells this thread the worker is held; stopSent holds the worker until the stop has
    // been requested.
    std::promise<void> atThird;
    std::promise<void> stopSent;
    int files = 0;
    worker.SetBeforeFileHook([&](const std::string&) {
        // The hook runs before the third file, so only two files are gone when the stop arrives.
        if (++files == 3) {
            atThird.set_value();
            stopSent.get_future().wait();
        }
    });
    std::thread run([&] { worker.DeleteItems(); });
    atThird.get_future().wait();
    // The stop is requested before the worker is released, so the worker sees it as soon as the
    // hook returns.
    worker.RequestStop();
    stopSent.set_value();
    run.join();
    EXPECT_EQ(worker.EndReason(), TDeleteEnd::deStopped);
    EXPECT_EQ(worker.Counters().FTotal, 2);
    EXPECT_EQ(worker.Counters().FSuccess, 2);
    const int c = MakeDirs(FTree.Fd(), "c");
    // Six files minus the two deleted leaves four. The third is neither deleted nor counted, and
    // "d" is never reached.
    EXPECT_EQ(scantest::ListNames(c).size(), 4U);
    ::close(c);
    EXPECT_TRUE(Exists(P("d/untouched")));
}

TEST_F(DeleteWorkerTest, AnotherFileSystemMountedInsideACollectedFolderIsNotEntered)
{
    WriteFile(FTree.Fd(), "c/own", "x");
    ::close(MakeDirs(FTree.Fd(), "c/mnt"));
    ::close(MakeDirs(FTree.Fd(), "c/bind"));
    ::close(MakeDirs(FTree.Fd(), "m"));
    WriteFile(FTree.Fd(), "outside/precious", "do not touch");
    const std::string result = RunInChild([&]() -> std::string {
        // A private mount namespace in the child keeps these mounts from reaching the host, and
        // they vanish with the child.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: no private mount namespace";
        if (::mount("tmpfs", P("c/mnt").c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount("tmpfs", P("m").c_str(), "tmpfs", 0, "size=1m") != 0)
            return "skip: mounting a tmpfs is not permitted";
        // A bind mount shows a folder of the same file system (same device) at a second place.
        if (::mount(P("outside").c_str(), P("c/bind").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "skip: bind mounts are not permitted";
        // Written after mounting, so the files live on the tmpfs rather than in the test tree.
        std::ofstream(P("c/mnt/on-other-fs")) << "other";
        std::ofstream(P("m/file")) << "other";
        // Inside: not entered. Collected itself: a mount in the collected folder's place.
        const TRun run = Delete({P("c"), P("m")});
        const bool kept = Exists(P("c/mnt/on-other-fs")) && Exists(P("m/file")) && Exists(P("outside/precious"));
        // Of the two counted, c/own is the success, checked gone below. Nothing on either tmpfs or
        // behind the bind mount may disappear.
        return Describe(run) + (kept ? " kept" : " LOST");
    });
    if (result.starts_with("skip"))
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "2/1/1 end 1 kept");
    EXPECT_FALSE(Exists(P("c/own")));
}

TEST_F(DeleteWorkerTest, FilesOnAReadOnlyFileSystemCountAsErrors)
{
    ::close(MakeDirs(FTree.Fd(), "ro"));
    const std::string result = RunInChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: no private mount namespace";
        if (::mount("tmpfs", P("ro").c_str(), "tmpfs", 0, "size=1m") != 0)
            return "skip: mounting a tmpfs is not permitted";
        ::mkdir(P("ro/c").c_str(), 0755);
        // Both files are written while the tmpfs is still writable; the remount below then freezes
        // them.
        std::ofstream(P("ro/c/a")) << "a";
        std::ofstream(P("ro/c/b")) << "b";
        if (::mount(nullptr, P("ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "skip: cannot remount read-only";
        const TRun run = Delete({P("ro/c")});
        return Describe(run) + (Exists(P("ro/c/a")) && Exists(P("ro/c/b")) ? " kept" : " LOST");
    });
    if (result.starts_with("skip"))
        GTEST_SKIP() << result;
    // Both files count, and both fail.
    EXPECT_EQ(result, "2/0/2 end 1 kept");
}

TEST_F(DeleteWorkerTest, FilesAFolderRefusesCountAsErrorsAndTheRunGoesOn)
{
    // The folder's permission decides on Linux, not the file's read-only mode.
    WriteFile(FTree.Fd(), "c/ok", "x");
    // Mode 0444 on a file inside a writable folder does not stop its deletion.
    WriteFile(FTree.Fd(), "c/read-only", "x");
    ::chmod(P("c/read-only").c_str(), 0444);
    WriteFile(FTree.Fd(), "c/locked/a", "a");
    WriteFile(FTree.Fd(), "c/locked/b", "b");
    WriteFile(FTree.Fd(), "c/zlast/z", "z");
    ::chmod(FTree.Path().c_str(), 0755);
    ChownTree(P("c"));
    ::chmod(P("c/locked").c_str(), 0555);
    const std::string result = RunInChild([&]() -> std::string {
        if (!BecomeNobody())
            return "skip: cannot become nobody";
        return Describe(Delete({P("c")}));
    });
    if (result.starts_with("skip"))
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "5/3/2 end 1");
    EXPECT_TRUE(Exists(P("c/locked/a")) && Exists(P("c/locked/b")));
    EXPECT_FALSE(Exists(P("c/read-only")) || Exists(P("c/zlast/z")));
}

TEST_F(DeleteWorkerTest, AnImmutableFileCountsAsAnError)
{
    WriteFile(FTree.Fd(), "c/fixed", "x");
    WriteFile(FTree.Fd(), "c/free", "x");
    const int fd = ::open(P("c/fixed").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "this file system has no file attributes";
    }
    // An immutable file cannot be unlinked, not even by root.
    flags |= FS_IMMUTABLE_FL;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        ::close(fd);
        GTEST_SKIP() << "the immutable attribute is not supported here";
    }
    const TRun run = Delete({P("c")});
    // The attribute is cleared again before any check can fail, because otherwise the temporary
    // tree could never be removed.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    ExpectCounts(run, 2, 1, 1);
    EXPECT_TRUE(Exists(P("c/fixed")));
}

TEST_F(DeleteWorkerTest, AFolderThatCannotBeReadCountsOneErrorAndTheRunGoesOn)
{
    WriteFile(FTree.Fd(), "a/done", "x");
    WriteFile(FTree.Fd(), "b/own", "x");
    WriteFile(FTree.Fd(), "b/sealed/inside", "x");
    WriteFile(FTree.Fd(), "b/shut/inside", "x");
    WriteFile(FTree.Fd(), "c/untouched", "x");
    ::chmod(FTree.Path().c_str(), 0755);
    // The whole tree, its root included, changes owner to nobody, so only the two modes below
    // stand in the way.
    ChownTree(FTree.Path());
    ::chmod(P("b/sealed").c_str(), 0311); // passable, not listable
    ::chmod(P("b/shut").c_str(), 0);      // cannot even be opened
    const std::string result = RunInChild([&]() -> std::string {
        if (!BecomeNobody())
            return "skip: cannot become nobody";
        // Successes are a/done, b/own and c/untouched. Each sealed folder counts once, and the
        // files inside them count nothing.
        return Describe(Delete({P("a"), P("b"), P("c")}), FTree.Path());
    });
    if (result.starts_with("skip"))
        GTEST_SKIP() << result;
    // Both folders count once with the system's reason; the order of the two follows the listing.
    EXPECT_TRUE(result == "5/3/2 end 1; b/sealed 1 13; b/shut 1 13" ||
                result == "5/3/2 end 1; b/shut 1 13; b/sealed 1 13")
        << result;
    EXPECT_TRUE(Exists(P("b/sealed/inside")));
    EXPECT_FALSE(Exists(P("c/untouched"))) << "the items after it are handled";
}

TEST_F(DeleteWorkerTest, TheReasonsReadAsTheUserAndTheLogSeeThem)
{
    EXPECT_EQ(DescribeDeleteFailure({"/x", TDeleteFailureKind::dfFile, EACCES}, false),
              "could not be deleted: Permission denied");
    EXPECT_EQ(DescribeDeleteFailure({"/x", TDeleteFailureKind::dfFolderMoved, 0}, false),
              "folder was moved or replaced during the run; left alone");
    // The second argument is the number of dropped failures; it adds the "more failures" line.
    EXPECT_EQ(DeleteFailureDetails({{"/a", TDeleteFailureKind::dfLink, 0}}, 2),
              "/a: is a symbolic link now; left alone\n2 more failures were left out of this list.\n");
    TDeleteCounters counters;
    EXPECT_EQ(DeleteOutcomeText(TDeleteEnd::deCompleted, counters), "Operation completed");
    counters.FErrors = 1234;
    // The count is grouped by thousands with a space, so 1234 becomes "1 234". A stopped run reads
    // "Stopped" whatever its errors.
    EXPECT_EQ(DeleteOutcomeText(TDeleteEnd::deCompleted, counters), "Completed with errors: 1 234");
    EXPECT_EQ(DeleteOutcomeText(TDeleteEnd::deStopped, counters), "Stopped");
}

TEST_F(DeleteWorkerTest, EveryRunIsWrittenToTheLogWithItsFailures)
{
    const std::string logs = P("logs");
    // Logging is sent to a folder inside the test tree, so the log written by this run can be read
    // back.
    AppLog().Initialize("Quarvel", "qrv", logs, 7, TLogLevel::All);
    WriteFile(FTree.Fd(), "c/a", "aaaa");
    ASSERT_EQ(::symlink(P("outside").c_str(), P("link").c_str()), 0);
    TDeleteWorker worker(Collected({P("c"), P("link")}));
    worker.DeleteItems();
    // Commit before reading, so the run's lines are in the files; then logging is switched off
    // again so that later tests write nothing.
    AppLog().Commit();
    const std::string text = testsupport::LogFolderText(logs);
    AppLog().Initialize("Quarvel", "qrv", "", 7, TLogLevel::None);
    for (const std::string& part :
         {"Deletion started (permanently), 2 collected items:\r\n  folder " + P("c") + "\r\n  file " + P("link"),
          "Deletion permanently completed with errors: 2 files, 1 done, 1 errors, 4 bytes\r\n  " + P("link") +
              ": is a symbolic link now; left alone"})
        EXPECT_NE(text.find(applog_detail::Utf8ToUtf16Le(part)), std::string::npos) << part;
}

TEST_F(DeleteWorkerTest, ToTheTrashEachItemGoesWholeAndCountsItsCollectedSize)
{
    // The trash goes below P("data") for this test, as in the freedesktop layout ("Trash/files"
    // and "Trash/info").
    testsupport::TScopedEnv data("XDG_DATA_HOME", P("data"));
    WriteFile(FTree.Fd(), "c/sub/f", "ffff");
    WriteFile(FTree.Fd(), "loose", "ll");
    WriteFile(FTree.Fd(), "now-a-folder/x", "x");
    const TRun run = Delete(std::vector<TDeleteItem>{{P("c"), true, 4000},
                                                     {P("c/sub/f"), false, 4},
                                                     {P("loose"), false, 2},
                                                     {P("now-a-folder"), false, 1},
                                                     {P("gone"), false, 9}},
                            {}, TDeleteMode::dmTrash);
    // The file inside the trashed folder went with it and counts nothing of its own.
    ExpectCounts(run, 3, 2, 1);
    // Bytes come from the collected sizes, 4000 for c and 2 for loose, not from what is on disk.
    // "c/sub/f" went with c, and "gone" counts nothing.
    EXPECT_EQ(run.FCounters.FBytes, 4002);
    EXPECT_EQ(FailureList(run, FTree.Path()), std::vector<std::string>{"now-a-folder 3 0"});
    EXPECT_FALSE(Exists(P("c")) || Exists(P("loose")));
    // The folder is moved whole, with its contents intact, and each trashed item gets its own
    // .trashinfo file.
    EXPECT_EQ(Snapshot(P("data/Trash/files/c")).at("/sub/f"), "file:ffff");
    EXPECT_TRUE(Exists(P("data/Trash/info/c.trashinfo")) && Exists(P("data/Trash/info/loose.trashinfo")));
    EXPECT_TRUE(Exists(P("now-a-folder/x")));
}
