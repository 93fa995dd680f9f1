// SPDX-License-Identifier: GPL-3.0-or-later
// TScanner::Refresh on real temporary trees: after the tree changes, a refresh of one folder must
// give exactly what a new scan of the whole tree gives. The tests change and delete files of
// their own trees; the program runs under an alarm.
#include "TempTree.h"

#include "engine/scan/Scanner.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace scantest;

namespace {

class ScanRefresh : public ::testing::Test {
protected:
    void SetUp() override { ::alarm(300); }
};

// Every total of a finished scan, read through the enumeration the views use (no expectations
// inside, so that it also serves in a child process).
TFolderList Totals(const TScanner& aScanner)
{
    TFolderList list;
    aScanner.Folders().VisitFolders(
        [&list](std::string_view aKey, std::int64_t aTotal) { list.emplace(std::string(aKey), aTotal); });
    return list;
}

std::shared_ptr<TScanner> ScanDone(const std::string& aPath, std::size_t aKeep = TScanner::kLargestFiles)
{
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aPath, 0, aKeep);
    return scanner->Wait() ? scanner : nullptr;
}

// What differs between two results, as text ("" when they agree).
std::string Differences(const TScanner& aGot, const TScanner& aWanted)
{
    std::ostringstream out;
    const TFolderList got = Totals(aGot);
    const TFolderList wanted = Totals(aWanted);
    for (const auto& [key, total] : wanted) {
        const auto it = got.find(key);
        if (it == got.end())
            out << " missing " << key << "=" << total << ";";
        else if (it->second != total)
            out << " " << key << "=" << it->second << " not " << total << ";";
        if (aGot.FolderSize(key) != total)
            out << " look-up of " << key << " disagrees;";
    }
    for (const auto& [key, total] : got)
        if (!wanted.contains(key))
            out << " extra " << key << "=" << total << ";";
    if (aGot.FolderCount() != aWanted.FolderCount())
        out << " " << aGot.FolderCount() << " folders, not " << aWanted.FolderCount() << ";";
    if (aGot.LargestFiles() != aWanted.LargestFiles())
        out << " largest files differ;";
    if (aGot.UnreadableFolders() != aWanted.UnreadableFolders())
        out << " " << aGot.UnreadableFolders() << " unreadable, not " << aWanted.UnreadableFolders() << ";";
    if (aGot.UnreadableList() != aWanted.UnreadableList())
        out << " the unreadable folders named differ;";
    return out.str();
}

void Remove(const std::string& aPath) { std::filesystem::remove_all(aPath); }

// The tree every case starts from, in aStart (made anew).
void MakeBaseTree(const std::string& aStart)
{
    Remove(aStart);
    std::filesystem::create_directories(aStart);
    const int fd = ::open(aStart.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    MakeFile(fd, "own at start", 5);
    MakeFile(fd, "keep/k", 100);
    MakeFile(fd, "target/own", 10);
    MakeFile(fd, "target/grow", 20);
    MakeFile(fd, "target/gone", 30);
    MakeFile(fd, "target/sub/deep/f", 40);
    MakeFile(fd, "target/sub2/g", 50);
    MakeFile(fd, "chain/a/b/leaf/x", 70);
    MakeFile(fd, "zero/z", 0);
    ::close(MakeDirs(fd, "empty/inner"));
    ::close(fd);
}

struct TCase {
    const char* FName;
    const char* FFolder; // below the start; "" for the start itself
    std::function<void(const std::string& aStart)> FChange;
};

void Make(const std::string& aPath, std::int64_t aSize)
{
    std::filesystem::create_directories(std::filesystem::path(aPath).parent_path());
    const int fd = ::open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (::ftruncate(fd, aSize) != 0)
            ADD_FAILURE() << aPath;
        ::close(fd);
    }
}

const std::vector<TCase>& Cases()
{
    static const std::vector<TCase> cases{
        {"files grown, added and deleted", "target",
         [](const std::string& s) {
             Make(s + "/target/grow", 2000);
             Make(s + "/target/new", 5);
             Remove(s + "/target/gone");
         }},
        {"a sub-folder removed", "target", [](const std::string& s) { Remove(s + "/target/sub"); }},
        {"a new sub-folder", "target", [](const std::string& s) { Make(s + "/target/fresh/inner/f", 80); }},
        {"the folder deleted", "target", [](const std::string& s) { Remove(s + "/target"); }},
        {"the folder replaced by a link", "target",
         [](const std::string& s) {
             Remove(s + "/target");
             std::filesystem::create_directory_symlink("keep", s + "/target");
         }},
        {"only empty files left", "target",
         [](const std::string& s) {
             Remove(s + "/target");
             Make(s + "/target/empty", 0);
         }},
        {"a deeper folder grown", "target/sub/deep",
         [](const std::string& s) { Make(s + "/target/sub/deep/f", 4000); }},
        {"the only counted file below three folders deleted", "chain/a/b/leaf",
         [](const std::string& s) { Remove(s + "/chain/a/b/leaf/x"); }},
        {"a folder counted for the first time", "empty/inner",
         [](const std::string& s) { Make(s + "/empty/inner/f", 5); }},
        {"nothing changed", "target", [](const std::string&) {}},
        {"the start itself", "",
         [](const std::string& s) {
             Remove(s + "/keep");
             Make(s + "/target/sub2/g", 1);
             Make(s + "/top", 7);
         }},
        {"the start emptied", "",
         [](const std::string& s) {
             for (const char* name : {"own at start", "keep", "target", "chain"})
                 Remove(s + "/" + name);
         }},
    };
    return cases;
}

// Runs every case with the start at aStart; returns what went wrong ("" when nothing did).
std::string RunCases(const std::string& aStart, const std::vector<TCase>& aCases)
{
    std::string failures;
    for (const TCase& test : aCases) {
        MakeBaseTree(aStart);
        const std::shared_ptr<TScanner> base = ScanDone(aStart);
        if (!base)
            return std::string(test.FName) + ": the first scan failed";
        const TFolderList before = Totals(*base);
        test.FChange(aStart);
        const std::string key = *test.FFolder ? aStart + "/" + test.FFolder : aStart;
        const std::shared_ptr<TScanner> refreshed = base->Refresh(key);
        const std::shared_ptr<TScanner> full = ScanDone(aStart);
        std::string problems;
        if (!refreshed || !refreshed->Wait() || !full) {
            problems = " did not finish";
        } else {
            problems = Differences(*refreshed, *full);
            // The same again, from the refreshed result.
            const std::shared_ptr<TScanner> again = refreshed->Refresh(key);
            if (!again || !again->Wait())
                problems += " a second refresh did not finish;";
            else if (const std::string second = Differences(*again, *full); !second.empty())
                problems += " second refresh:" + second;
        }
        if (Totals(*base) != before)
            problems += " the old scanner changed;";
        if (!problems.empty())
            failures += std::string(test.FName) + ":" + problems + "\n";
    }
    return failures;
}

} // namespace

// Every change, refreshed, gives what a full scan gives: every folder's total (those above the
// start included), the biggest files and the unreadable folders; the old result stays as it was.
TEST_F(ScanRefresh, AnyChangeRefreshedEqualsAFullScan)
{
    TTempFolder temp;
    EXPECT_EQ(RunCases(temp / "start", Cases()), "");
}

// The start lies below a mount point with folders between (a private memory file system, as
// root): the folders above the start end at the mount point. A file system mounted on the
// folder after the scan is not entered by the refresh, as a full scan would not enter it.
TEST_F(ScanRefresh, BelowAMountPointAndAMountMadeAfterTheScan)
{
    TTempFolder temp;
    ::close(MakeDirs(temp.Fd(), "mnt"));
    const std::string result = testsupport::RunInChild([&]() -> std::string {
        if (::geteuid() != 0)
            return "skip: mounting needs root";
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: no private mount namespace";
        if (::mount("quarvel-test", (temp / "mnt").c_str(), "tmpfs", 0, "size=16m") != 0)
            return "skip: mounting a tmpfs is not permitted";
        const std::string start = temp / "mnt/x/y/start";
        std::string failures = RunCases(start, Cases());
        failures += RunCases(start, {{"a file system mounted on the folder", "target", [](const std::string& s) {
                                          ::mount("quarvel-test", (s + "/target").c_str(), "tmpfs", 0, "size=1m");
                                          Make(s + "/target/on the mount", 9);
                                      }}});
        const std::shared_ptr<TScanner> scan = ScanDone(start);
        if (!scan || scan->FolderSize(temp / "mnt") != scan->FolderSize(start) || scan->FolderSize(temp.Path()))
            failures += "the folders above the start do not end at the mount point\n";
        ::umount2((start + "/target").c_str(), MNT_DETACH);
        return failures;
    });
    if (result.starts_with("skip"))
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}

// Folders that could not be read: those in the refreshed folder are read again, those outside
// it still count and keep their names; a refreshed folder that can no longer be read is named.
TEST_F(ScanRefresh, UnreadableFoldersInsideAreReadAgainThoseOutsideStay)
{
    TTempFolder temp;
    ASSERT_EQ(::fchown(temp.Fd(), 65534, 65534), 0);
    const std::string result = testsupport::RunInChild([&]() -> std::string {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return "could not become nobody";
        MakeFile(temp.Fd(), "in/locked/f", 5);
        MakeFile(temp.Fd(), "in/f", 10);
        MakeFile(temp.Fd(), "out/locked/f", 7);
        MakeFile(temp.Fd(), "out/f", 20);
        ::fchmodat(temp.Fd(), "in/locked", 0, 0);
        ::fchmodat(temp.Fd(), "out/locked", 0, 0);
        const std::shared_ptr<TScanner> base = ScanDone(temp.Path());
        if (!base || base->UnreadableFolders() != 2)
            return "the first scan should find 2 unreadable folders";
        ::fchmodat(temp.Fd(), "in/locked", 0755, 0);
        const std::shared_ptr<TScanner> refreshed = base->Refresh(temp / "in");
        const std::shared_ptr<TScanner> full = ScanDone(temp.Path());
        if (!refreshed || !refreshed->Wait() || !full)
            return "did not finish";
        std::string found =
            Differences(*refreshed, *full) + " " + std::to_string(refreshed->UnreadableFolders()) + " unreadable";
        ::fchmodat(temp.Fd(), "in", 0, 0);
        const std::shared_ptr<TScanner> locked = refreshed->Refresh(temp / "in");
        const std::shared_ptr<TScanner> lockedFull = ScanDone(temp.Path());
        ::fchmodat(temp.Fd(), "in", 0755, 0);
        ::fchmodat(temp.Fd(), "out/locked", 0755, 0);
        if (!locked || !locked->Wait() || !lockedFull)
            return "did not finish";
        found += "; then" + Differences(*locked, *lockedFull);
        for (const TUnreadableFolder& folder : locked->UnreadableList())
            found += " " + folder.Key.substr(temp.Path().size());
        return found;
    });
    EXPECT_EQ(result, " 1 unreadable; then /in /out/locked");
}

// The biggest files: those of the folder are replaced by what is there now, the list is cut to
// the number kept, and a file outside that ranked below it does not come back.
TEST_F(ScanRefresh, BiggestFilesOfTheFolderAreReplaced)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "o1", 1000);
    MakeFile(temp.Fd(), "o2", 900);
    MakeFile(temp.Fd(), "o3", 700);
    MakeFile(temp.Fd(), "in/t1", 950);
    MakeFile(temp.Fd(), "in/t2", 800);
    const std::shared_ptr<TScanner> base = ScanDone(temp.Path(), 3);
    ASSERT_TRUE(base);
    EXPECT_EQ(base->LargestFiles(),
              (std::vector<TLargeFile>{{temp / "o1", 1000}, {temp / "in/t1", 950}, {temp / "o2", 900}}));

    MakeFile(temp.Fd(), "in/t2", 990);
    std::shared_ptr<TScanner> refreshed = base->Refresh(temp / "in");
    ASSERT_TRUE(refreshed && refreshed->Wait());
    EXPECT_EQ(refreshed->LargestFiles(),
              (std::vector<TLargeFile>{{temp / "o1", 1000}, {temp / "in/t2", 990}, {temp / "in/t1", 950}}));

    // o2 and o3 were cut from the list: emptying the folder does not bring them back.
    Remove(temp / "in");
    refreshed = refreshed->Refresh(temp / "in");
    ASSERT_TRUE(refreshed && refreshed->Wait());
    EXPECT_EQ(refreshed->LargestFiles(), (std::vector<TLargeFile>{{temp / "o1", 1000}}));
}

// Refresh needs a finished scan that walked a folder, and a folder key at or below its start.
TEST_F(ScanRefresh, OnlyAFinishedScanAndItsOwnFolders)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "tree/a/f", 5);
    ASSERT_EQ(::symlinkat("tree", temp.Fd(), "link"), 0);
    EXPECT_EQ(TScanner::Create()->Refresh(temp / "tree"), nullptr) << "never scanned";
    const std::shared_ptr<TScanner> link = ScanDone(temp / "link");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->Refresh(temp / "link"), nullptr) << "the start was a link";

    const std::shared_ptr<TScanner> scan = ScanDone(temp / "tree");
    ASSERT_TRUE(scan);
    for (const std::string& key : {temp.Path(), temp / "tre", temp / "treex", temp / "tree/", temp / "tree/a/../a",
                                   temp / "tree//a", std::string("/")}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(scan->Refresh(key), nullptr);
    }
    for (const std::string& key : {temp / "tree", temp / "tree/a", temp / "tree/not there"}) {
        SCOPED_TRACE(key);
        const std::shared_ptr<TScanner> refreshed = scan->Refresh(key);
        ASSERT_NE(refreshed, nullptr);
        EXPECT_TRUE(refreshed->Wait());
        EXPECT_EQ(Totals(*refreshed), Totals(*scan));
    }
}

// A refresh goes down from the start one name at a time and never through a link: whatever now
// stands on the way above the folder in place of a folder of the scan (a link to a decoy tree,
// a file, nothing, the start itself turned into a link) refuses the refresh and says what and
// where; nothing of the decoy is counted and the old result stays. The folder itself replaced by
// a link is not followed either: it is gone, as a full scan would find it.
TEST_F(ScanRefresh, ALinkOnTheWayDownRefusesTheRefresh)
{
    struct TBarCase {
        const char* FName;
        const char* FBarredAt; // below the scan's start "t"; "" for the start itself
        TWayBar FBar;
        std::function<void(const TTempFolder&)> FChange;
    };
    const auto swapForLink = [](const char* aName, const char* aTarget) {
        return [aName, aTarget](const TTempFolder& aTemp) {
            Remove(aTemp / aName);
            ASSERT_EQ(::symlinkat(aTarget, aTemp.Fd(), aName), 0);
        };
    };
    const std::vector<TBarCase> cases{
        {"a folder on the way made a link to a decoy", "a", TWayBar::wbLink, swapForLink("t/a", "../decoy")},
        {"a folder on the way made an absolute link", "a", TWayBar::wbLink,
         [](const TTempFolder& aTemp) {
             Remove(aTemp / "t/a");
             std::filesystem::create_directory_symlink(aTemp / "decoy", aTemp / "t/a");
         }},
        {"the start made a link", "", TWayBar::wbLink,
         [](const TTempFolder& aTemp) {
             std::filesystem::rename(aTemp / "t", aTemp / "t-moved");
             ASSERT_EQ(::symlinkat("decoy", aTemp.Fd(), "t"), 0);
         }},
        {"a folder on the way made a file", "a", TWayBar::wbNotFolder,
         [](const TTempFolder& aTemp) {
             Remove(aTemp / "t/a");
             MakeFile(aTemp.Fd(), "t/a", 7777);
         }},
        {"a folder on the way removed", "a", TWayBar::wbGone, [](const TTempFolder& aTemp) { Remove(aTemp / "t/a"); }},
    };
    for (const TBarCase& test : cases) {
        SCOPED_TRACE(test.FName);
        TTempFolder temp;
        MakeFile(temp.Fd(), "t/a/b/f", 100);
        MakeFile(temp.Fd(), "t/a/own", 10);
        MakeFile(temp.Fd(), "decoy/b/bait", 7777);
        const std::shared_ptr<TScanner> base = ScanDone(temp / "t");
        ASSERT_TRUE(base);
        const TFolderList before = Totals(*base);
        test.FChange(temp);

        const std::shared_ptr<TScanner> refreshed = base->Refresh(temp / "t/a/b");
        ASSERT_TRUE(refreshed);
        EXPECT_FALSE(refreshed->Wait());
        EXPECT_TRUE(refreshed->Failed());
        EXPECT_EQ(refreshed->Failure(), TScanner::TFailure::sfWayBarred);
        const std::string at = *test.FBarredAt ? temp / (std::string("t/") + test.FBarredAt) : temp / "t";
        EXPECT_EQ(refreshed->WayBarred(), (TScanner::TWayBarred{test.FBar, at, {}}));
        EXPECT_EQ(refreshed->Progress().FBytes, 0) << "nothing was walked";
        EXPECT_EQ(Totals(*base), before);
        EXPECT_EQ(base->WayBarred(), TScanner::TWayBarred{});
    }

    // The folder itself replaced by a link to the decoy: not followed, it has no total.
    TTempFolder temp;
    MakeFile(temp.Fd(), "t/a/b/f", 100);
    MakeFile(temp.Fd(), "decoy/bait", 7777);
    const std::shared_ptr<TScanner> base = ScanDone(temp / "t");
    ASSERT_TRUE(base);
    Remove(temp / "t/a/b");
    ASSERT_EQ(::symlinkat("../../decoy", temp.Fd(), "t/a/b"), 0);
    const std::shared_ptr<TScanner> refreshed = base->Refresh(temp / "t/a/b");
    ASSERT_TRUE(refreshed && refreshed->Wait());
    EXPECT_FALSE(refreshed->FolderSize(temp / "t/a/b"));
    EXPECT_FALSE(refreshed->FolderSize(temp / "t"));
}

// A file system mounted on a folder on the way after the scan (a private memory file system, as
// root) bars the way: the refresh would otherwise splice another file system's folder in.
TEST_F(ScanRefresh, AMountOnTheWayDownRefusesTheRefresh)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "t/a/b/f", 100);
    const std::string result = testsupport::RunInChild([&]() -> std::string {
        if (::geteuid() != 0)
            return "skip: mounting needs root";
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return "skip: no private mount namespace";
        const std::shared_ptr<TScanner> base = ScanDone(temp / "t");
        if (!base)
            return "the scan failed";
        if (::mount("quarvel-test", (temp / "t/a").c_str(), "tmpfs", 0, "size=1m") != 0)
            return "skip: mounting a tmpfs is not permitted";
        MakeFile(temp.Fd(), "t/a/b/on the mount", 9);
        const std::shared_ptr<TScanner> refreshed = base->Refresh(temp / "t/a/b");
        const bool done = refreshed && refreshed->Wait();
        ::umount2((temp / "t/a").c_str(), MNT_DETACH);
        if (done)
            return "the refresh went onto the mount";
        const TScanner::TWayBarred& barred = refreshed->WayBarred();
        return barred.Bar == TWayBar::wbOtherMount && barred.Key == temp / "t/a" ? "" : "not barred at t/a";
    });
    if (result.starts_with("skip"))
        GTEST_SKIP() << result;
    EXPECT_EQ(result, "");
}
