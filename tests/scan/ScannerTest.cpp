// SPDX-License-Identifier: GPL-3.0-or-later
// TScanner and the folder walk on real temporary trees.
#include "TempTree.h"

#include "platform/FolderWalk.h"
#include "scan/Scanner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include <sys/mount.h>
#include <sys/wait.h>

using namespace scantest;

namespace {

// The folders above aKey up to "/" (the tests' temporary folders lie on the root's file system or
// below a mount that the test makes itself).
std::vector<std::string> KeysAbove(const std::string& aKey)
{
    std::vector<std::string> keys;
    std::string key = aKey;
    while (key != "/") {
        key = key.substr(0, key.rfind('/'));
        if (key.empty())
            key = "/";
        keys.push_back(key);
    }
    return keys;
}

// Expected map for a tree in aTemp given as (relative folder, total) pairs plus the keys above.
TFolderList Expected(const TTempFolder& aTemp, std::initializer_list<std::pair<std::string, std::int64_t>> aRows)
{
    TFolderList list;
    std::int64_t total = 0;
    for (const auto& [relative, bytes] : aRows) {
        list[relative == "." ? aTemp.Path() : aTemp / relative] = bytes;
        if (relative == ".")
            total = bytes;
    }
    if (total > 0) {
        struct stat root {};
        struct stat start {};
        ::stat(aTemp.Path().c_str(), &start);
        for (const std::string& key : KeysAbove(aTemp.Path()))
            if (::stat(key.c_str(), &root) == 0 && root.st_dev == start.st_dev)
                list[key] = total;
    }
    return list;
}

struct TTreeFigures {
    std::map<std::string, std::int64_t> FValues; // key=value lines of mktree
    std::string FManifest;
};

std::string MkTreeScript() { return std::string(QUARVEL_SOURCE_DIR) + "/bench/mktree.py"; }

bool MakeTree(const std::string& aOut, const std::string& aShape, int aFiles, TTreeFigures& aFigures)
{
    const std::string manifest = aOut + ".manifest";
    const std::string figures = aOut + ".figures";
    const std::string command = "python3 '" + MkTreeScript() + "' '" + aOut + "' --files "
        + std::to_string(aFiles) + " --seed 7 --shape " + aShape + " --jobs 1 --limits 0,4096 --manifest '"
        + manifest + "' > '" + figures + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    std::ifstream in(figures);
    std::string line;
    while (std::getline(in, line))
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            aFigures.FValues[line.substr(0, eq)] = std::atoll(line.c_str() + eq + 1);
    std::ifstream man(manifest, std::ios::binary);
    std::stringstream all;
    all << man.rdbuf();
    aFigures.FManifest = all.str();
    std::remove(manifest.c_str());
    std::remove(figures.c_str());
    return true;
}

// Folder totals from the manifest (every regular file counts; without a limit an empty file
// does not, which leaves the totals alone but drops folders whose total is 0).
TFolderList FromManifest(const std::string& aManifest, const std::string& aRoot)
{
    TFolderList list;
    std::size_t pos = 0;
    while (pos < aManifest.size()) {
        std::size_t end = aManifest.find('\n', pos);
        if (end == std::string::npos)
            end = aManifest.size();
        const std::string line = aManifest.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        std::string relative = line.substr(tab2 + 1);
        const std::int64_t bytes = std::atoll(line.c_str());
        if (relative.starts_with("./"))
            relative.erase(0, 2);
        if (bytes > 0)
            list[relative == "." ? aRoot : aRoot + "/" + relative] = bytes;
    }
    if (list.count(aRoot))
        for (const std::string& key : KeysAbove(aRoot))
            list[key] = list[aRoot];
    return list;
}

} // namespace

// The invariant on generated trees with every awkward name, links that would loop or count twice
// if followed, empty folders and (deep, mixed) a path longer than PATH_MAX; with and without a
// size limit.
class ScannerGeneratedTree : public ::testing::TestWithParam<const char*> {};

TEST_P(ScannerGeneratedTree, TotalsMatchTheGeneratorsManifestAndTheReferenceScan)
{
    TTempFolder temp;
    const std::string root = temp / "tree";
    TTreeFigures figures;
    ASSERT_TRUE(MakeTree(root, GetParam(), 1000, figures)) << "mktree failed: " << MkTreeScript();

    const TFolderList unlimited = ScanToEnd(root, 0);
    EXPECT_EQ(unlimited.at(root), figures.FValues.at("file_bytes"));
    EXPECT_EQ(Sorted(unlimited), Sorted(FromManifest(figures.FManifest, root)));

    const TFolderList limited = ScanToEnd(root, 4096);
    EXPECT_EQ(limited.at(root), figures.FValues.at("file_bytes_gt_4096"));
    TReferenceScan reference;
    EXPECT_EQ(Sorted(limited), Sorted(reference.Scan(root, 4096)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScannerGeneratedTree, ::testing::Values("wide", "deep", "mixed"));

TEST(ScannerTrees, LimitIsStrictAndFoldersWithoutCountedFilesHaveNoKey)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "at/exactly", 1000);     // == limit: left out
    MakeFile(temp.Fd(), "above/one more", 1001); // limit + 1: counts
    MakeFile(temp.Fd(), "small/a", 10);
    MakeFile(temp.Fd(), "small/b", 999);
    ::close(MakeDirs(temp.Fd(), "empty/inner"));
    MakeFile(temp.Fd(), ".hidden/.file", 5000);
    EXPECT_EQ(Sorted(ScanToEnd(temp.Path(), 1000)),
              Sorted(Expected(temp, {{".", 6001}, {"above", 1001}, {".hidden", 5000}})));

    // Limit 0: an empty file is not counted either.
    TTempFolder zero;
    MakeFile(zero.Fd(), "empty file", 0);
    MakeFile(zero.Fd(), "sub/empty too", 0);
    EXPECT_TRUE(ScanToEnd(zero.Path(), 0).empty());
    MakeFile(zero.Fd(), "sub/one byte", 1);
    EXPECT_EQ(Sorted(ScanToEnd(zero.Path(), 0)), Sorted(Expected(zero, {{".", 1}, {"sub", 1}})));
}

TEST(ScannerStart, LinkMissingOrFileGiveAnEmptyFinishedScan)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "real/file", 100);
    ASSERT_EQ(::symlinkat("real", temp.Fd(), "link"), 0);
    MakeFile(temp.Fd(), "plain file", 100);
    for (const std::string& start : {temp / "link", temp / "link/", temp / "missing", temp / "plain file",
                                     std::string()}) {
        SCOPED_TRACE(start);
        EXPECT_TRUE(ScanToEnd(start, 0).empty());
    }
    // Through a link in a leading component the start is an ordinary folder, keyed as given.
    MakeFile(temp.Fd(), "real/inner/f", 7);
    const TFolderList inner = ScanToEnd(temp / "link/inner//", 0);
    EXPECT_EQ(inner.at(temp / "link/inner"), 7);
    EXPECT_EQ(inner.at(temp / "link"), 7);
    EXPECT_EQ(inner.at("/"), 7);
}

TEST(ScannerEntries, LinksAndSpecialFilesCountAsEmptyHardLinksOncePerName)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "a/data", 4096);
    ASSERT_EQ(::linkat(temp.Fd(), "a/data", temp.Fd(), "b-data-again", 0), 0);
    ::close(MakeDirs(temp.Fd(), "b"));
    ASSERT_EQ(::linkat(temp.Fd(), "a/data", temp.Fd(), "b/third name", 0), 0);
    ASSERT_EQ(::symlinkat("a", temp.Fd(), "link to a"), 0);                  // not followed
    ASSERT_EQ(::symlinkat(temp.Path().c_str(), temp.Fd(), "a/loop"), 0);    // would loop
    ASSERT_EQ(::symlinkat("a/data", temp.Fd(), "link to file"), 0);         // size 0, not the file's
    ASSERT_EQ(::mkfifoat(temp.Fd(), "a/fifo", 0644), 0);
    EXPECT_EQ(Sorted(ScanToEnd(temp.Path(), 0)),
              Sorted(Expected(temp, {{".", 3 * 4096}, {"a", 4096}, {"b", 4096}})));
}

// A folder whose listing needs several reads (far more than one 64 KiB buffer of names).
TEST(ScannerEntries, BigFolderIsListedWhole)
{
    TTempFolder temp;
    const int big = MakeDirs(temp.Fd(), "big");
    std::int64_t total = 0;
    for (int i = 1; i <= 700; ++i) {
        MakeFileAt(big, std::string(240, 'n') + std::to_string(i), i);
        total += i;
    }
    ::close(MakeDirs(big, "last/inner"));
    MakeFileAt(big, "zz", 1);
    MakeFile(temp.Fd(), "big/last/inner/f", 2);
    ::close(big);
    EXPECT_EQ(Sorted(ScanToEnd(temp.Path(), 0)),
              Sorted(Expected(temp, {{".", total + 3}, {"big", total + 3}, {"big/last", 2}, {"big/last/inner", 2}})));
}

TEST(ScannerNames, RawBytesNewlinesAndPathsBeyondPathMax)
{
    TTempFolder temp;
    const std::string latin1 = "caf\xe9";         // not UTF-8
    const std::string broken = "x\xff\xfe\xe6\x97"; // truncated sequence
    const std::string newline = "two\nlines";
    MakeFile(temp.Fd(), latin1 + "/" + broken + "/f", 3);
    MakeFile(temp.Fd(), newline + "/g", 5);

    // A chain of folders whose full path is far beyond PATH_MAX.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += (i ? "/" : "") + std::string(200, static_cast<char>('a' + i % 26));
    ASSERT_GT(deep.size(), static_cast<std::size_t>(PATH_MAX));
    MakeFile(temp.Fd(), deep + "/leaf", 11);

    TFolderList expected = Expected(temp, {{".", 19}, {latin1, 3}, {latin1 + "/" + broken, 3}, {newline, 5}});
    for (std::size_t slash = deep.find('/'); ; slash = deep.find('/', slash + 1)) {
        expected[temp / deep.substr(0, slash)] = 11;
        if (slash == std::string::npos)
            break;
    }
    EXPECT_EQ(Sorted(ScanToEnd(temp.Path(), 0)), Sorted(expected));

    // A start path beyond PATH_MAX works as well, keys above included.
    const TFolderList fromDeep = ScanToEnd(temp / deep, 0);
    EXPECT_EQ(fromDeep.at(temp / deep), 11);
    EXPECT_EQ(fromDeep.at(temp.Path()), 11);
    EXPECT_EQ(fromDeep.at("/"), 11);
}

TEST(ScannerKeys, RelativeStartIsKeyedAbsolutelyAndRootKeysHaveOneSlash)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "rel/f", 9);
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(temp.Path().c_str()), 0);
    const TFolderList list = ScanToEnd("rel", 0);
    const TFolderList dot = ScanToEnd(".", 0);
    const TFolderList dots = ScanToEnd("rel/.././/rel/", 0);
    ASSERT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(list.at(temp / "rel"), 9);
    EXPECT_EQ(list.at("/"), 9);
    EXPECT_EQ(Sorted(dot), Sorted(list));
    EXPECT_EQ(Sorted(dots), Sorted(list));

    // Folder records as the walk of "/" gives them.
    TFolderWalk walk;
    walk.FStart = TWalkStart::wsFolder;
    walk.FFolders = {{TWalkFolder::kNoParent, "", 1, true}, {0, "usr", 0, false}, {1, "lib", 5, true},
                     {0, "tmp", 0, false}, {0, "huge", INT64_MAX, true}};
    EXPECT_EQ(Sorted(BuildFolderList(walk, "/", {})),
              (std::map<std::string, std::int64_t>{{"/", INT64_MAX}, {"/usr", 5}, {"/usr/lib", 5},
                                                   {"/huge", INT64_MAX}}));
}

// A tree deep and bushy enough that a small budget of open folders forces the walk to open
// folders again through their ancestors.
TEST(ScannerWalk, FewOpenFoldersAndManyThreadsGiveTheSameTotals)
{
    TTempFolder temp;
    std::string path;
    for (int depth = 0; depth < 30; ++depth) {
        for (const char* side : {"left", "right", "third"})
            MakeFile(temp.Fd(), path + side + "/file", depth + 1);
        path += "left/";
    }
    TReferenceScan reference;
    const TFolderList expected = reference.Scan(temp.Path(), 0);
    const std::vector<std::string> above = FolderKeysAboveUpToMount(temp.Path());
    for (unsigned threads : {1u, 2u, 5u}) {
        for (unsigned maxOpen : {1u, 3u, 128u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(maxOpen) + " open");
            std::atomic<bool> stop{false};
            TFolderWalk walk = WalkFolderTree(temp.Path(), 0, stop, threads, maxOpen);
            EXPECT_EQ(Sorted(BuildFolderList(walk, temp.Path(), above)), Sorted(expected));
        }
    }
}

TEST(ScannerMounts, OtherFileSystemsAndBindMountsAreNotEntered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    TTempFolder temp;
    MakeFile(temp.Fd(), "own/file", 100);
    ::close(MakeDirs(temp.Fd(), "tmpfs"));
    ::close(MakeDirs(temp.Fd(), "bind"));
    if (::mount("quarvel-test", (temp / "tmpfs").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mount not permitted: " << std::strerror(errno);
    struct TUnmount {
        std::string FPath;
        ~TUnmount() { ::umount2(FPath.c_str(), MNT_DETACH); }
    } unmountTmpfs{temp / "tmpfs"};
    MakeFile(temp.Fd(), "tmpfs/sub/inside", 50);
    ASSERT_EQ(::mount((temp / "own").c_str(), (temp / "bind").c_str(), nullptr, MS_BIND, nullptr), 0);
    TUnmount unmountBind{temp / "bind"};

    EXPECT_EQ(Sorted(ScanToEnd(temp.Path(), 0)), Sorted(Expected(temp, {{".", 100}, {"own", 100}})));
    // A scan inside the mount stops its keys above at the mount point.
    EXPECT_EQ(Sorted(ScanToEnd(temp / "tmpfs/sub", 0)),
              (std::map<std::string, std::int64_t>{{temp / "tmpfs/sub", 50}, {temp / "tmpfs", 50}}));
    // The mount point itself is scanned (it is a drive root), with nothing above it.
    EXPECT_EQ(Sorted(ScanToEnd(temp / "tmpfs", 0)),
              (std::map<std::string, std::int64_t>{{temp / "tmpfs/sub", 50}, {temp / "tmpfs", 50}}));
}

TEST(ScannerErrors, UnreadableFolderContributesNothing)
{
    TTempFolder temp;
    // Permissions do not bind root: as root, the walk runs in a child process as "nobody".
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::fchown(temp.Fd(), 65534, 65534), 0);
    }
    const pid_t child = asRoot ? ::fork() : 0;
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (asRoot && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        MakeFile(temp.Fd(), "open/f", 10);
        MakeFile(temp.Fd(), "closed/g", 20);
        MakeFile(temp.Fd(), "closed/sub/h", 40);
        MakeFile(temp.Fd(), "z-after/i", 80);
        ::fchmodat(temp.Fd(), "closed", 0, 0);
        std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(temp.Path(), 0);
        const bool done = scanner->Wait();
        const TFolderList& list = scanner->FolderList();
        const bool right = done && list.count(temp.Path()) && list.at(temp.Path()) == 90 && list.at(temp / "open") == 10
            && list.at(temp / "z-after") == 80 && !list.count(temp / "closed");
        ::fchmodat(temp.Fd(), "closed", 0755, 0);
        EXPECT_TRUE(right);
        if (asRoot)
            ::_exit(right ? 0 : 1);
        return;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(ScannerLifetime, StopEarlyOrLateAndReleaseAfterTheThread)
{
    TTempFolder temp;
    for (int i = 0; i < 300; ++i)
        MakeFile(temp.Fd(), "d" + std::to_string(i % 20) + "/s" + std::to_string(i) + "/f", 100);

    // Stop right after Scan: the thread may not even have started.
    std::shared_ptr<TScanner> early = TScanner::Create();
    early->Scan(temp.Path(), 0);
    early->Stop();
    EXPECT_FALSE(early->Wait());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(early->ScanDone());

    // A stop before Scan is not undone by it.
    std::shared_ptr<TScanner> before = TScanner::Create();
    before->Stop();
    before->Scan(temp.Path(), 0);
    EXPECT_FALSE(before->Wait());
    EXPECT_TRUE(before->FolderList().empty());
    EXPECT_FALSE(before->FolderSize(temp.Path()).has_value()) << "a stopped scan answers no look-up";

    // Stop after the end changes nothing.
    std::shared_ptr<TScanner> late = TScanner::Create();
    late->Scan(temp.Path(), 0);
    EXPECT_TRUE(late->Wait());
    late->Stop();
    EXPECT_TRUE(late->ScanDone());
    EXPECT_EQ(late->FolderList().at(temp.Path()), 300 * 100);
    EXPECT_EQ(late->FolderSize(temp.Path()), 300 * 100);
    EXPECT_EQ(late->FolderSize(temp / "d0"), 15 * 100);
    EXPECT_FALSE(late->FolderSize(temp / "d0/").has_value()) << "keys have no trailing separator";
    EXPECT_FALSE(late->FolderSize(temp / "missing").has_value());
    // One scan per scanner: a second Scan leaves the finished result alone.
    late->Scan(temp / "d0", 0);
    EXPECT_TRUE(late->Wait());
    EXPECT_EQ(late->FolderList().at(temp.Path()), 300 * 100);

    // Stopped at some point during the walk, or not at all: never done after the stop.
    for (int delayUs : {0, 50, 200, 1000}) {
        std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(temp.Path(), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        const bool doneBefore = scanner->ScanDone();
        scanner->Stop();
        const bool done = scanner->Wait();
        EXPECT_TRUE(done || !doneBefore) << "a stop must not undo a finished scan";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(scanner->ScanDone(), done) << "the outcome is final once the thread is done";
    }

    // The owner drops the scanner at once; its thread keeps it alive until the walk is over.
    std::weak_ptr<TScanner> watch;
    {
        std::shared_ptr<TScanner> dropped = TScanner::Create();
        dropped->Scan(temp.Path(), 0);
        watch = dropped;
    }
    for (int i = 0; i < 2000 && !watch.expired(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(watch.expired());

    // Never started: nothing to wait for.
    EXPECT_FALSE(TScanner::Create()->Wait());
}

TEST(ScannerConcurrency, SeveralScannersAtOnceAgreeWithTheReference)
{
    TTempFolder temp;
    for (int i = 0; i < 300; ++i)
        MakeFile(temp.Fd(), "p" + std::to_string(i % 7) + "/q" + std::to_string(i % 23) + "/f" + std::to_string(i),
                 (i * 7919) % 20000);
    const std::vector<std::int64_t> limits{0, 4096, 10000, 0, 65536, 1};
    std::vector<std::shared_ptr<TScanner>> scanners;
    for (const std::int64_t limit : limits) {
        scanners.push_back(TScanner::Create());
        scanners.back()->Scan(temp.Path(), limit);
    }
    for (std::size_t i = 0; i < scanners.size(); ++i) {
        // Poll as the drives screen does, and read the map only after seeing it done.
        while (!scanners[i]->ScanDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        TReferenceScan reference;
        EXPECT_EQ(Sorted(scanners[i]->FolderList()), Sorted(reference.Scan(temp.Path(), limits[i])));
        EXPECT_EQ(scanners[i]->FileSizeLimit(), limits[i]);
    }
}
