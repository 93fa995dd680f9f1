// SPDX-License-Identifier: GPL-3.0-or-later
// TScanner and the folder walk on real temporary trees.
#include "TempTree.h"

#include "engine/core/AppLog.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/FolderWalk.h"
#include "support/LogFolderText.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace scantest;
using testsupport::RunUnprivileged;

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
    const std::string command = "python3 '" + MkTreeScript() + "' '" + aOut + "' --files " + std::to_string(aFiles) +
        " --seed 7 --shape " + aShape + " --jobs 1 --limits 0,4096 --manifest '" + manifest + "' > '" + figures +
        "' 2>/dev/null";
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
    for (const std::string& start : {temp / "link", temp / "missing", temp / "plain file", std::string()}) {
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

// The start path means what it means to the system: ".." after a link is the parent of its
// target, and a trailing "/" or "/." follows a link in the last name.
TEST(ScannerStart, PathIsResolvedAsTheSystemResolvesIt)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "deep/real/file", 100);
    MakeFile(temp.Fd(), "deep/beside", 7);
    MakeFile(temp.Fd(), "decoy", 1000); // what a lexical "link/.." would wrongly count
    ASSERT_EQ(::symlinkat((temp / "deep/real").c_str(), temp.Fd(), "link"), 0);

    for (const char* followed : {"link/", "link/.", "link//", "link/./"}) {
        SCOPED_TRACE(followed);
        const TFolderList list = ScanToEnd(temp / followed, 0);
        EXPECT_EQ(list.at(temp / "link"), 100);
        EXPECT_EQ(list.at(temp.Path()), 100);
        EXPECT_EQ(list.size(), 1 + KeysAbove(temp / "link").size());
    }
    for (const char* up : {"link/..", "link/../", "link/../real/.."}) {
        SCOPED_TRACE(up);
        const TFolderList list = ScanToEnd(temp / up, 0);
        EXPECT_EQ(list.at(temp / "deep"), 107);
        EXPECT_EQ(list.at(temp / "deep/real"), 100);
        EXPECT_EQ(list.at(temp.Path()), 107) << "keys above follow the resolved folder";
    }
    EXPECT_TRUE(ScanToEnd(temp / "link", 0).empty()) << "a last name without a trailing slash is not followed";
}

TEST(ScannerEntries, LinksAndSpecialFilesCountAsEmptyHardLinksOncePerName)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "a/data", 4096);
    ASSERT_EQ(::linkat(temp.Fd(), "a/data", temp.Fd(), "b-data-again", 0), 0);
    ::close(MakeDirs(temp.Fd(), "b"));
    ASSERT_EQ(::linkat(temp.Fd(), "a/data", temp.Fd(), "b/third name", 0), 0);
    ASSERT_EQ(::symlinkat("a", temp.Fd(), "link to a"), 0);              // not followed
    ASSERT_EQ(::symlinkat(temp.Path().c_str(), temp.Fd(), "a/loop"), 0); // would loop
    ASSERT_EQ(::symlinkat("a/data", temp.Fd(), "link to file"), 0);      // size 0, not the file's
    ASSERT_EQ(::mkfifoat(temp.Fd(), "a/fifo", 0644), 0);
    EXPECT_EQ(Sorted(ScanToEnd(temp.Path(), 0)), Sorted(Expected(temp, {{".", 3 * 4096}, {"a", 4096}, {"b", 4096}})));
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
    const std::string latin1 = "caf\xe9";           // not UTF-8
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
    for (std::size_t slash = deep.find('/');; slash = deep.find('/', slash + 1)) {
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
    walk.FFolders = {{TWalkFolder::kNoParent, "", 1, true},
                     {0, "usr", 0, false},
                     {1, "lib", 5, true},
                     {0, "tmp", 0, false},
                     {0, "huge", INT64_MAX, true}};
    TFolderWalk copy = walk;
    const TFolderTree tree = BuildFolderTree(copy, "/", {});
    EXPECT_EQ(
        ToMap(tree),
        (std::map<std::string, std::int64_t>{{"/", INT64_MAX}, {"/usr", 5}, {"/usr/lib", 5}, {"/huge", INT64_MAX}}));
    EXPECT_TRUE(tree.Saturated());
    for (const char* other : {"", "//usr", "/usr/", "/usrlib", "/usr//lib", "/tmp", "usr", "/usr/lib/x", "/hug"})
        EXPECT_FALSE(tree.FolderSize(other).has_value()) << other;
    // The same records below a start that is not the root.
    const TFolderTree below = BuildFolderTree(walk, "/mnt/disk", {"/mnt"});
    EXPECT_EQ(below.FolderSize("/mnt/disk/usr/lib"), 5);
    EXPECT_EQ(below.FolderSize("/mnt"), INT64_MAX);
    for (const char* other : {"/", "/mnt/diskusr", "/mnt/disk/", "/mnt/disk//usr", "/mnt/dis", "/usr"})
        EXPECT_FALSE(below.FolderSize(other).has_value()) << other;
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
            TFolderWalk walk = WalkFolderTree(temp.Path(), stop, {.Threads = threads, .MaxOpenFolders = maxOpen});
            EXPECT_EQ(ToMap(BuildFolderTree(walk, temp.Path(), above)), Sorted(expected));
        }
    }
}

// The biggest files against the reference on generated trees (awkward names, links, paths beyond
// PATH_MAX), for a few sizes of the list, with and without a size limit.
TEST(ScannerLargestFiles, GeneratedTreesAgreeWithTheReference)
{
    TTempFolder temp;
    for (const char* shape : {"mixed", "deep"}) {
        const std::string root = temp / shape;
        TTreeFigures figures;
        ASSERT_TRUE(MakeTree(root, shape, 1000, figures)) << "mktree failed: " << MkTreeScript();
        for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{4096}}) {
            TReferenceScan reference;
            reference.Scan(root, limit);
            for (const std::size_t keep : {std::size_t{1}, std::size_t{37}, std::size_t{5000}}) {
                SCOPED_TRACE(std::string(shape) + ", limit " + std::to_string(limit) + ", keep " +
                             std::to_string(keep));
                std::shared_ptr<TScanner> scanner = TScanner::Create();
                scanner->Scan(root, limit, keep);
                ASSERT_TRUE(scanner->Wait());
                EXPECT_EQ(scanner->LargestFiles(), reference.Largest(keep));
            }
        }
    }
}

// Equal sizes are ordered nearer the start first, then by the bytes of the whole path ("a-b/f"
// before "a/same", since '-' comes before '/'), also where the list ends inside a run of equal sizes spread over the shares of a
// big folder; every name of a hard-linked file counts; links, special files and files not above
// the limit never do; and the list does not depend on how many threads walk or how few folders
// they keep open.
TEST(ScannerLargestFiles, TiesHardLinksAndTheLimitWhateverTheThreads)
{
    TTempFolder temp;
    for (const char* name : {"c", "a/same", "a/z", "a/sub/x", "a-b/f", "b/same"})
        MakeFile(temp.Fd(), name, 500);
    MakeFile(temp.Fd(), "deep/er/big", 9000);
    ASSERT_EQ(::linkat(temp.Fd(), "deep/er/big", temp.Fd(), "b/big again", 0), 0);
    MakeFile(temp.Fd(), "at limit", 100);
    MakeFile(temp.Fd(), "small/s", 50);
    ASSERT_EQ(::symlinkat("deep/er/big", temp.Fd(), "link"), 0);
    ASSERT_EQ(::mkfifoat(temp.Fd(), "pipe", 0644), 0);
    const int many = MakeDirs(temp.Fd(), "many"); // listed in several reads, sized in shares
    for (int i = 0; i < 3000; ++i)
        MakeFileAt(many, std::string(200, 'n') + std::to_string(i), 200 + i % 7);
    ::close(many);

    TReferenceScan reference;
    reference.Scan(temp.Path(), 100);
    const std::vector<TLargeFile> top = reference.Largest(8);
    ASSERT_EQ(top.size(), 8u);
    EXPECT_EQ(top[0], (TLargeFile{temp / "b/big again", 9000}));
    EXPECT_EQ(top[1], (TLargeFile{temp / "deep/er/big", 9000}));
    EXPECT_EQ(top[2], (TLargeFile{temp / "c", 500}));
    EXPECT_EQ(top[3], (TLargeFile{temp / "a-b/f", 500}));
    EXPECT_EQ(top[4], (TLargeFile{temp / "a/same", 500}));
    EXPECT_EQ(top[7], (TLargeFile{temp / "a/sub/x", 500}));

    for (const std::size_t keep : {std::size_t{0}, std::size_t{3}, std::size_t{12}, std::size_t{10000}}) {
        const std::vector<TLargeFile> expected = reference.Largest(keep);
        for (const unsigned threads : {1u, 3u, 8u}) {
            for (const unsigned maxOpen : {1u, 128u}) {
                SCOPED_TRACE("keep " + std::to_string(keep) + ", " + std::to_string(threads) + " threads, " +
                             std::to_string(maxOpen) + " open");
                std::atomic<bool> stop{false};
                const TFolderWalk walk = WalkFolderTree(
                    temp.Path(), stop,
                    {.FileSizeLimit = 100, .Threads = threads, .MaxOpenFolders = maxOpen, .LargestFiles = keep});
                EXPECT_EQ(LargeFilesOf(walk, temp.Path()), expected);
            }
        }
    }

    // More threads than files.
    TTempFolder few;
    MakeFile(few.Fd(), "only/one", 7);
    std::atomic<bool> stop{false};
    const TFolderWalk walk = WalkFolderTree(few.Path(), stop, {.Threads = 8, .LargestFiles = 5});
    EXPECT_EQ(LargeFilesOf(walk, few.Path()), (std::vector<TLargeFile>{{few / "only/one", 7}}));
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
    const TUnmount unmountTmpfs(temp / "tmpfs");
    MakeFile(temp.Fd(), "tmpfs/sub/inside", 50);
    ASSERT_EQ(::mount((temp / "own").c_str(), (temp / "bind").c_str(), nullptr, MS_BIND, nullptr), 0);
    const TUnmount unmountBind(temp / "bind");

    EXPECT_EQ(Sorted(ScanToEnd(temp.Path(), 0)), Sorted(Expected(temp, {{".", 100}, {"own", 100}})));
    // A scan inside the mount stops its keys above at the mount point.
    EXPECT_EQ(Sorted(ScanToEnd(temp / "tmpfs/sub", 0)),
              (std::map<std::string, std::int64_t>{{temp / "tmpfs/sub", 50}, {temp / "tmpfs", 50}}));
    // The mount point itself is scanned (it is a drive root), with nothing above it.
    EXPECT_EQ(Sorted(ScanToEnd(temp / "tmpfs", 0)),
              (std::map<std::string, std::int64_t>{{temp / "tmpfs/sub", 50}, {temp / "tmpfs", 50}}));
}

// A file system mounted on a folder after the walk found it, just before the walk opens it: the
// walk never enters it, whatever the number of threads or of folders kept open.
TEST(ScannerMounts, MountMadeWhileTheWalkIsPausedIsNotEntered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    TTempFolder temp;
    MakeFile(temp.Fd(), "a/f", 100);
    MakeFile(temp.Fd(), "a/target/under the mount", 5); // hidden once the mount is made
    MakeFile(temp.Fd(), "b/g", 20);
    MakeFile(temp.Fd(), "elsewhere/big", 3000); // a bind mount of it lies on the same device
    const std::string target = temp / "a/target";
    const TFolderList expected{{temp.Path(), 3120}, {temp / "a", 100}, {temp / "b", 20}, {temp / "elsewhere", 3000}};
    for (const bool bind : {false, true}) {
        for (const unsigned threads : {1u, 2u}) {
            for (const unsigned maxOpen : {1u, 128u}) {
                SCOPED_TRACE(std::string(bind ? "bind" : "tmpfs") + ", " + std::to_string(threads) + " threads, " +
                             std::to_string(maxOpen) + " open");
                std::atomic<bool> mounted{false};
                std::atomic<int> mountError{0};
                const TWalkHook pause = [&](const std::string& aName) {
                    if (aName != "target" || mounted.exchange(true))
                        return;
                    const int made = bind
                        ? ::mount((temp / "elsewhere").c_str(), target.c_str(), nullptr, MS_BIND, nullptr)
                        : ::mount("quarvel-test", target.c_str(), "tmpfs", 0, "size=1m");
                    if (made != 0) {
                        mountError = errno;
                        return;
                    }
                    if (!bind) {
                        const int fd = ::open((target + "/huge").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                        if (fd >= 0) {
                            [[maybe_unused]] const int sized = ::ftruncate(fd, std::int64_t{1} << 40);
                            ::close(fd);
                        }
                    }
                };
                std::atomic<bool> stop{false};
                TFolderWalk walk =
                    WalkFolderTree(temp.Path(), stop, {.Threads = threads, .MaxOpenFolders = maxOpen, .Hook = pause});
                ::umount2(target.c_str(), MNT_DETACH);
                if (mountError != 0)
                    GTEST_SKIP() << "mount not permitted: " << std::strerror(mountError);
                EXPECT_TRUE(mounted);
                EXPECT_EQ(ToMap(BuildFolderTree(walk, temp.Path(), {})), expected);
            }
        }
    }
}

TEST(ScannerErrors, UnreadableFoldersContributeNothingAndAreCounted)
{
    TTempFolder temp;
    EXPECT_TRUE(RunUnprivileged(temp, [&temp] {
        MakeFile(temp.Fd(), "open/f", 10);
        MakeFile(temp.Fd(), "closed/g", 20);
        MakeFile(temp.Fd(), "closed/sub/h", 40);
        MakeFile(temp.Fd(), "listable/k", 160); // may be listed, but its files cannot be sized
        MakeFile(temp.Fd(), "z-after/i", 80);
        ::fchmodat(temp.Fd(), "closed", 0, 0);
        ::fchmodat(temp.Fd(), "listable", 0444, 0);
        std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(temp.Path(), 0);
        EXPECT_TRUE(scanner->Wait());
        const TFolderList list = ToMap(scanner->Folders());
        ::fchmodat(temp.Fd(), "closed", 0755, 0);
        ::fchmodat(temp.Fd(), "listable", 0755, 0);
        EXPECT_EQ(list.at(temp.Path()), 90);
        EXPECT_EQ(list.at(temp / "open"), 10);
        EXPECT_EQ(list.at(temp / "z-after"), 80);
        EXPECT_FALSE(list.count(temp / "closed"));
        EXPECT_FALSE(list.count(temp / "listable"));
        EXPECT_EQ(scanner->UnreadableFolders(), 2u);
        EXPECT_EQ(scanner->Progress().FUnreadable, 2u) << "the live count agrees with the result";

        // A start that may be read but not searched cannot be sized at all; one below a folder
        // that may not be searched cannot even be examined, which does not make it missing.
        ::fchmodat(temp.Fd(), "listable", 0444, 0);
        std::string reason;
        EXPECT_EQ(ExamineStartFolder(temp / "listable", reason), TStartKind::skNoSearch);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(ExamineStartFolder(temp / "listable/k", reason), TStartKind::skUnexamined);
        EXPECT_EQ(reason, std::strerror(EACCES));
        EXPECT_EQ(ExamineStartFolder(temp / "nothing here", reason), TStartKind::skMissing);
        EXPECT_EQ(reason, std::strerror(ENOENT));
        ::fchmodat(temp.Fd(), "listable", 0755, 0);
    })) << "the check as an unprivileged user failed";
}

// Each unreadable folder is kept with the system's reason, answered by key, and written to the
// log when the scan ends.
TEST(ScannerErrors, UnreadableFoldersAreNamedWithTheirReasonAndLogged)
{
    TTempFolder temp;
    EXPECT_TRUE(RunUnprivileged(temp, [&temp] {
        const std::string logs = temp / "logs";
        ::close(MakeDirs(temp.Fd(), "logs"));
        MakeFile(temp.Fd(), "tree/open/f", 10);
        MakeFile(temp.Fd(), "tree/closed/g", 20);
        MakeFile(temp.Fd(), "tree/deep/closed too/h", 40);
        MakeFile(temp.Fd(), "tree/listable/k", 80); // listed, but its files cannot be sized
        ::fchmodat(temp.Fd(), "tree/closed", 0, 0);
        ::fchmodat(temp.Fd(), "tree/deep/closed too", 0, 0);
        ::fchmodat(temp.Fd(), "tree/listable", 0444, 0);
        AppLog().Initialize("Quarvel", "qrv", logs, 7, TLogLevel::All);
        std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(temp / "tree", 0);
        const bool done = scanner->Wait();
        AppLog().Commit();
        const std::string log = testsupport::LogFolderText(logs);
        AppLog().Initialize("Quarvel", "qrv", "", 7, TLogLevel::None);
        for (const char* name : {"tree/closed", "tree/deep/closed too", "tree/listable"})
            ::fchmodat(temp.Fd(), name, 0755, 0);
        ASSERT_TRUE(done);

        const std::string denied = std::strerror(EACCES);
        const std::vector<TUnreadableFolder> expected{
            {temp / "tree/closed", denied}, {temp / "tree/deep/closed too", denied}, {temp / "tree/listable", denied}};
        EXPECT_EQ(scanner->UnreadableList(), expected);
        EXPECT_EQ(scanner->UnreadableFolders(), 3u);
        EXPECT_TRUE(scanner->IsUnreadable(temp / "tree/deep/closed too"));
        for (const std::string& key : {temp / "tree/deep", temp / "tree/open", temp / "tree/closed/g", temp / "tree"})
            EXPECT_FALSE(scanner->IsUnreadable(key)) << key;
        for (const TUnreadableFolder& folder : expected) {
            const std::string entry = "Could not read the folder " + folder.Key + ": " + denied + "\r\n";
            EXPECT_NE(log.find(applog_detail::Utf8ToUtf16Le(entry)), std::string::npos) << entry;
        }
        EXPECT_EQ(log.find(applog_detail::Utf8ToUtf16Le("more folders")), std::string::npos);
    })) << "the check as an unprivileged user failed";
}

// However many folders cannot be read, the list given out and the log name the first thousand
// by key and count the rest; the scan itself knows every one.
TEST(ScannerErrors, UnreadableFoldersBeyondTheBoundAreCounted)
{
    TTempFolder temp;
    EXPECT_TRUE(RunUnprivileged(temp, [&temp] {
        const std::string logs = temp / "logs";
        ::close(MakeDirs(temp.Fd(), "logs"));
        const int tree = MakeDirs(temp.Fd(), "tree");
        const std::size_t count = TScanner::kUnreadableKept + 2;
        const auto name = [](std::size_t aIndex) {
            char text[16];
            std::snprintf(text, sizeof text, "d%04zu", aIndex);
            return std::string(text);
        };
        // Made in reverse, so that neither the listing's order nor the order found is the key's.
        for (std::size_t i = count; i-- > 0;) {
            ::close(MakeDirs(tree, name(i)));
            ::fchmodat(tree, name(i).c_str(), 0, 0);
        }
        AppLog().Initialize("Quarvel", "qrv", logs, 7, TLogLevel::All);
        std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(temp / "tree", 0);
        const bool done = scanner->Wait();
        AppLog().Commit();
        const std::string log = testsupport::LogFolderText(logs);
        AppLog().Initialize("Quarvel", "qrv", "", 7, TLogLevel::None);
        for (std::size_t i = 0; i < count; ++i)
            ::fchmodat(tree, name(i).c_str(), 0755, 0);
        ::close(tree);
        ASSERT_TRUE(done);

        EXPECT_EQ(scanner->UnreadableFolders(), count);
        const std::vector<TUnreadableFolder> named = scanner->UnreadableList();
        ASSERT_EQ(named.size(), TScanner::kUnreadableKept);
        EXPECT_EQ(named.front().Key, temp / ("tree/" + name(0)));
        EXPECT_EQ(named.back().Key, temp / ("tree/" + name(TScanner::kUnreadableKept - 1)));
        EXPECT_EQ(scanner->UnreadableList(count + 5).size(), count);
        EXPECT_TRUE(scanner->IsUnreadable(temp / ("tree/" + name(count - 1)))) << "beyond the bound too";
        const auto logged = [&log](const std::string& aText) {
            return log.find(applog_detail::Utf8ToUtf16Le(aText)) != std::string::npos;
        };
        EXPECT_TRUE(logged("Could not read the folder " + (temp / ("tree/" + name(TScanner::kUnreadableKept - 1)))));
        EXPECT_FALSE(logged("Could not read the folder " + (temp / ("tree/" + name(TScanner::kUnreadableKept)))));
        EXPECT_TRUE(logged("Could not read 2 more folders\r\n"));
    })) << "the check as an unprivileged user failed";
}

// Home folders are often mode 711 (or 111): they may be searched, not listed. A folder below one
// is scanned, and the folders above it, that one included, carry its total.
TEST(ScannerStart, FoldersAboveThatMayOnlyBeSearched)
{
    TTempFolder temp;
    EXPECT_TRUE(RunUnprivileged(temp, [&temp] {
        MakeFile(temp.Fd(), "home/ann/Photos/p", 10);
        MakeFile(temp.Fd(), "home/ann/notes", 5);
        MakeFile(temp.Fd(), "home/bob/secret", 1000);
        char cwd[PATH_MAX];
        ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
        for (const mode_t mode : {0711, 0111}) {
            SCOPED_TRACE(mode);
            ASSERT_EQ(::fchmodat(temp.Fd(), "home", mode, 0), 0);
            const TFolderList list = ScanToEnd(temp / "home/ann", 0);
            EXPECT_EQ(list.at(temp / "home/ann"), 15);
            EXPECT_EQ(list.at(temp / "home/ann/Photos"), 10);
            EXPECT_EQ(list.at(temp / "home"), 15);
            EXPECT_EQ(list.at(temp.Path()), 15);
            // The same from inside, as ".".
            ASSERT_EQ(::chdir((temp / "home/ann").c_str()), 0);
            EXPECT_EQ(ScanToEnd(".", 0), list);
            ASSERT_EQ(::chdir(cwd), 0);
        }
        ::fchmodat(temp.Fd(), "home", 0755, 0);
    })) << "the check as an unprivileged user failed";
}

TEST(ScannerLifetime, StopEarlyOrLateAndReleaseAfterTheThread)
{
    TTempFolder temp;
    for (int i = 0; i < 300; ++i)
        MakeFile(temp.Fd(), "d" + std::to_string(i % 20) + "/s" + std::to_string(i) + "/f", 100);

    // Stop right after Scan: the thread may not even have started, or (on a
    // busy machine) may already have finished. Either way the outcome is
    // whole: a stopped scan is never called done, a finished one is exact.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::shared_ptr<TScanner> early = TScanner::Create();
        early->Scan(temp.Path(), 0);
        early->Stop();
        const bool finished = early->Wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(early->ScanDone(), finished);
        if (finished)
            EXPECT_EQ(early->FolderSize(temp.Path()), 300 * 100);
        else
            EXPECT_FALSE(early->FolderSize(temp.Path()).has_value());
    }

    // A stop before Scan is not undone by it.
    std::shared_ptr<TScanner> before = TScanner::Create();
    before->Stop();
    before->Scan(temp.Path(), 0);
    EXPECT_FALSE(before->Wait());
    EXPECT_EQ(before->FolderCount(), 0u);
    EXPECT_FALSE(before->FolderSize(temp.Path()).has_value()) << "a stopped scan answers no look-up";

    // Stop after the end changes nothing.
    std::shared_ptr<TScanner> late = TScanner::Create();
    late->Scan(temp.Path(), 0);
    EXPECT_TRUE(late->Wait());
    late->Stop();
    EXPECT_TRUE(late->ScanDone());
    EXPECT_EQ(late->Folders().FolderSize(temp.Path()), 300 * 100);
    EXPECT_EQ(late->FolderSize(temp.Path()), 300 * 100);
    EXPECT_EQ(late->FolderSize(temp / "d0"), 15 * 100);
    EXPECT_FALSE(late->FolderSize(temp / "d0/").has_value()) << "keys have no trailing separator";
    EXPECT_FALSE(late->FolderSize(temp / "missing").has_value());
    // One scan per scanner: a second Scan leaves the finished result alone.
    late->Scan(temp / "d0", 0);
    EXPECT_TRUE(late->Wait());
    EXPECT_EQ(late->Folders().FolderSize(temp.Path()), 300 * 100);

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
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (std::size_t i = 0; i < scanners.size(); ++i) {
        // Poll as the drives screen does, and read the map only after seeing it done.
        while (!scanners[i]->ScanDone() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!scanners[i]->ScanDone()) {
            for (const std::shared_ptr<TScanner>& scanner : scanners) {
                scanner->Stop();
                scanner->Wait(); // before the tree goes away
            }
            FAIL() << "scanner " << i << " not done after a minute";
        }
        TReferenceScan reference;
        EXPECT_EQ(ToMap(scanners[i]->Folders()), Sorted(reference.Scan(temp.Path(), limits[i])));
        EXPECT_EQ(scanners[i]->FileSizeLimit(), limits[i]);
    }
}

// Under a descriptor limit far below what the walk would like to keep open, the totals stay
// exact; with no descriptor left at all, the scan fails and says so instead of counting less.
TEST(ScannerDescriptors, LowLimitGivesExactTotalsOrAVisibleFailure)
{
    TTempFolder temp;
    std::string path;
    for (int depth = 0; depth < 40; ++depth) {
        for (const char* side : {"left", "right", "third", "fourth"})
            MakeFile(temp.Fd(), path + side + "/file", depth + 1);
        path += depth % 2 ? "left/" : "fourth/";
    }
    TReferenceScan reference;
    const TFolderList expected = reference.Scan(temp.Path(), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int highest = 2;
        for (int fd = 3; fd < 4096; ++fd)
            if (::fcntl(fd, F_GETFD) >= 0)
                highest = fd;
        // The start, a listing per thread, one step of a reopening: a handful is enough.
        for (const rlim_t spare : {10, 6, 4}) { // lowered step by step: raising needs privilege
            const struct rlimit limit {
                static_cast<rlim_t>(highest + 1) + spare, static_cast<rlim_t>(highest + 1) + spare
            };
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(4);
            std::shared_ptr<TScanner> scanner = TScanner::Create();
            scanner->Scan(temp.Path(), 0);
            const bool done = scanner->Wait();
            if (done ? ToMap(scanner->Folders()) != expected : !scanner->Failed())
                ::_exit(1); // a wrong total, or no word of the failure
            if (spare >= 6 && !done)
                ::_exit(2); // enough to finish
        }
        while (::dup(0) >= 0) {}
        std::shared_ptr<TScanner> starved = TScanner::Create();
        starved->Scan(temp.Path(), 0);
        const bool done = starved->Wait();
        ::_exit(!done && starved->Failed() && !starved->ScanDone() ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
        << " (1 wrong total, 2 did not finish, 3 starved scan not reported as failed)";
}

// A comb (every level holds a file, a leaf folder and the next level, so that while the walk is
// deep every level still has a folder waiting) and a chain of 20-byte names: exact totals, and
// a number of folder opens that grows with the number of folders, not with depth times folders.
TEST(ScannerScale, CombAndChainNeedOpensInProportionToTheirFolders)
{
    TTempFolder temp;
    // Removing thousands of nested folders takes a disk many seconds; a memory file system
    // (mounted when the tests run as root) drops them at once.
    ::close(MakeDirs(temp.Fd(), "fs"));
    const TUnmount unmount(MountMemory(temp / "fs", "64m"));
    const int fs = ::openat(temp.Fd(), "fs", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    constexpr int kDepth = 3000;
    int level = MakeDirs(fs, "comb");
    for (int i = 0; i < kDepth; ++i) {
        MakeFileAt(level, "f", 1);
        const int leaf = MakeDirAt(level, "leaf");
        MakeFileAt(leaf, "g", 2);
        ::close(leaf);
        const int next = MakeDirAt(level, "next");
        ::close(level);
        level = next;
    }
    ::close(level);
    level = MakeDirs(fs, "chain");
    for (int i = 0; i < kDepth; ++i) {
        const int next = MakeDirAt(level, "twenty-byte-name-" + std::to_string(100 + i % 900));
        ::close(level);
        level = next;
    }
    MakeFileAt(level, "bottom", 9);
    ::close(level);
    ::close(fs);

    for (const unsigned threads : {1u, 2u, 4u}) {
        for (const unsigned maxOpen : {8u, 128u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(maxOpen) + " open");
            std::atomic<bool> stop{false};
            TFolderWalk comb = WalkFolderTree(temp / "fs/comb", stop, {.Threads = threads, .MaxOpenFolders = maxOpen});
            const std::size_t combFolders = comb.FFolders.size();
            EXPECT_EQ(combFolders, 2u * kDepth + 1);
            // One thread reopens a folder at most a few times. Several threads share the stack, so
            // a thread may find its branch closed by another and climb back to it; that varies
            // with timing (1 to 6.3 opens a folder over 80 runs here, beside other tests and
            // under ThreadSanitizer; up to 27 in earlier versions of the walk) but not with depth,
            // where reopening name by name from the top costs ~1500 here: the bound sits far from
            // both.
            const std::size_t perFolder = threads == 1 ? 4 : 100;
            EXPECT_LE(comb.FOpenCalls, perFolder * combFolders) << "reopening depends on depth";
            const TFolderTree combTree = BuildFolderTree(comb, temp / "fs/comb", {});
            std::string key = temp / "fs/comb";
            for (int i = 0; i < kDepth; ++i, key += "/next") {
                if (i % 250 != 0 && i != kDepth - 1)
                    continue;
                EXPECT_EQ(combTree.FolderSize(key), 3 * (kDepth - i)) << "level " << i;
                EXPECT_EQ(combTree.FolderSize(key + "/leaf"), 2) << "level " << i;
            }
            EXPECT_EQ(combTree.FolderCount(), 2u * kDepth);
            EXPECT_FALSE(combTree.FolderSize(key).has_value()) << "the empty last level has no total";

            TFolderWalk chain =
                WalkFolderTree(temp / "fs/chain", stop, {.Threads = threads, .MaxOpenFolders = maxOpen});
            EXPECT_EQ(chain.FFolders.size(), kDepth + 1u);
            EXPECT_LE(chain.FOpenCalls, 4u * (kDepth + 1));
            const TFolderTree chainTree = BuildFolderTree(chain, temp / "fs/chain", {});
            std::size_t visited = 0;
            std::size_t longest = 0;
            chainTree.VisitFolders([&](std::string_view aKey, std::int64_t aTotal) {
                ++visited;
                longest = std::max(longest, aKey.size());
                EXPECT_EQ(aTotal, 9);
            });
            EXPECT_EQ(visited, kDepth + 1u);
            EXPECT_EQ(longest, (temp / "fs/chain").size() + std::size_t{kDepth} * 21u);
            std::string deepest = temp / "fs/chain";
            for (int i = 0; i < kDepth; ++i)
                deepest += "/twenty-byte-name-" + std::to_string(100 + i % 900);
            EXPECT_EQ(chainTree.FolderSize(deepest), 9);
            EXPECT_FALSE(chainTree.FolderSize(deepest + "x").has_value());
        }
    }
}

// A tree of aFolders folders, each with a few files of different sizes, plus one folder whose
// listing takes several reads (its files are sized in shares by all threads). Returns the files
// and bytes it holds.
TScanProgress MakeProgressTree(const TTempFolder& aTemp, int aFolders)
{
    TScanProgress made;
    made.FFolders = 1;
    for (int i = 0; i < aFolders; ++i) {
        const std::string folder = "d" + std::to_string(i % 7) + "/e" + std::to_string(i);
        for (int f = 0; f <= i % 3; ++f) {
            const std::int64_t size = 100 + i * 10 + f;
            MakeFile(aTemp.Fd(), folder + "/f" + std::to_string(f), size);
            made.FBytes += size;
            ++made.FFiles;
            ++made.FCounted;
        }
    }
    made.FFolders += 7 + static_cast<std::uint64_t>(aFolders);
    const int big = MakeDirs(aTemp.Fd(), "big");
    ++made.FFolders;
    for (int i = 0; i < 3000; ++i) {
        MakeFileAt(big, "a-rather-long-file-name-" + std::to_string(i), i % 5 == 0 ? 0 : i);
        made.FBytes += i % 5 == 0 ? 0 : i;
        ++made.FFiles;
        made.FCounted += i % 5 == 0 ? 0 : 1;
    }
    ::close(big);
    return made;
}

// The live figures may be read from any thread while the walk runs: they never go down, show a
// part of the tree while the walk is under way, and end at the tree's own counts.
TEST(ScannerProgress, GrowsDuringTheWalkAndEndsAtTheTreesCounts)
{
    TTempFolder temp;
    const TScanProgress made = MakeProgressTree(temp, 120);
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        TWalkProgress progress;
        std::atomic<bool> stop{false};
        std::atomic<bool> walking{true};
        std::vector<TScanProgress> seenInWalk;
        const TWalkHook look = [&](const std::string&) { seenInWalk.push_back(progress.Counts()); };
        bool monotonic = true;
        std::uint64_t reads = 0;
        std::thread reader([&] {
            TScanProgress last;
            while (walking.load()) {
                const TScanProgress now = progress.Counts();
                monotonic &= now.FFiles >= last.FFiles && now.FFolders >= last.FFolders && now.FBytes >= last.FBytes &&
                    now.FCounted >= last.FCounted && now.FAllocated >= last.FAllocated;
                last = now;
                ++reads;
            }
        });
        TFolderWalk walk = WalkFolderTree(
            temp.Path(), stop, {.Threads = threads, .Hook = threads == 1 ? look : TWalkHook{}, .Progress = &progress});
        walking = false;
        reader.join();
        EXPECT_TRUE(monotonic) << "after " << reads << " reads";
        const TScanProgress end = progress.Counts();
        EXPECT_EQ(end.FFiles, made.FFiles);
        EXPECT_EQ(end.FBytes, made.FBytes);
        EXPECT_EQ(end.FFolders, made.FFolders);
        EXPECT_EQ(end.FUnreadable, 0u);
        EXPECT_EQ(end.FCounted, made.FCounted);
        EXPECT_EQ(walk.FFolders.size(), made.FFolders);
        if (threads == 1) {
            // One thread lists in order: the first look comes before any sub-folder is listed.
            ASSERT_FALSE(seenInWalk.empty());
            EXPECT_EQ(seenInWalk.front().FFolders, 1u);
            EXPECT_LT(seenInWalk.front().FFiles, made.FFiles);
            for (std::size_t i = 1; i < seenInWalk.size(); ++i)
                EXPECT_GE(seenInWalk[i].FFolders, seenInWalk[i - 1].FFolders + 1);
        }
        const std::string now = progress.FolderNow();
        EXPECT_EQ(now.rfind(temp.Path(), 0), 0u) << now;
    }
}

// The scanner hands the same figures on; after the scan they are its final counts.
TEST(ScannerProgress, ScannerReportsTheWalksCounts)
{
    TTempFolder temp;
    const TScanProgress made = MakeProgressTree(temp, 30);
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    EXPECT_EQ(scanner->Progress().FFiles, 0u);
    EXPECT_TRUE(scanner->FolderNow().empty());
    scanner->Scan(temp.Path() + "/", 0);
    ASSERT_TRUE(scanner->Wait());
    const TScanProgress end = scanner->Progress();
    EXPECT_EQ(end.FFiles, made.FFiles);
    EXPECT_EQ(end.FFolders, made.FFolders);
    EXPECT_EQ(end.FBytes, made.FBytes);
    EXPECT_EQ(scanner->FolderSize(temp.Path()).value_or(-1), made.FBytes);
    EXPECT_EQ(scanner->FolderNow().rfind(temp.Path() + "/", 0), 0u) << "one separator after a trailing one";
    EXPECT_EQ(scanner->FolderNow().find("//"), std::string::npos);
}

namespace {

void WriteBytes(int aDir, const std::string& aName, std::size_t aSize)
{
    const int fd = ::openat(aDir, aName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << aName;
    const std::string bytes(aSize, 'x');
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::fsync(fd); // allocated now, not at some later flush
    ::close(fd);
}

std::int64_t BlocksOf(int aDir, const std::string& aName)
{
    struct stat st {};
    EXPECT_EQ(::fstatat(aDir, aName.c_str(), &st, AT_SYMLINK_NOFOLLOW), 0) << aName;
    return static_cast<std::int64_t>(st.st_blocks) * 512;
}

} // namespace

// What the share found is made of: the files seen and counted, the space they take (a sparse
// file's holes take none; a file with three names is counted once) and the inodes they are.
TEST(ScannerProgress, SpaceTakenAndInodesCountEachFileOnce)
{
    constexpr std::int64_t kSparse = std::int64_t{100} << 30;
    TTempFolder temp;
    MakeFile(temp.Fd(), "sparse", kSparse);
    WriteBytes(temp.Fd(), "data", 8192);
    ::close(MakeDirs(temp.Fd(), "b"));
    ::close(MakeDirs(temp.Fd(), "c/d"));
    ASSERT_EQ(::linkat(temp.Fd(), "data", temp.Fd(), "b/data 2", 0), 0);
    ASSERT_EQ(::linkat(temp.Fd(), "data", temp.Fd(), "c/d/data 3", 0), 0);
    WriteBytes(temp.Fd(), "small", 100);
    ASSERT_EQ(::symlinkat("data", temp.Fd(), "link"), 0);
    const std::int64_t taken =
        BlocksOf(temp.Fd(), "sparse") + BlocksOf(temp.Fd(), "data") + BlocksOf(temp.Fd(), "small");
    ASSERT_LT(BlocksOf(temp.Fd(), "sparse"), std::int64_t{1} << 20) << "the file system keeps holes";

    for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{4096}}) {
        SCOPED_TRACE(limit);
        std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(temp.Path(), limit);
        ASSERT_TRUE(scanner->Wait());
        const TScanProgress end = scanner->Progress();
        EXPECT_EQ(end.FFiles, 6u) << "every name: sparse, data and its two more names, small, link";
        EXPECT_EQ(end.FCounted, limit == 0 ? 5u : 4u) << "the link is empty; small is below 4096";
        EXPECT_EQ(end.FSizeLimit, limit);
        EXPECT_EQ(end.FBytes, kSparse + std::int64_t{3} * 8192 + (limit == 0 ? 100 : 0))
            << "lengths: every name counts";
        EXPECT_EQ(end.FFolders, 4u);
        EXPECT_EQ(end.Inodes(), 8u) << "4 folders, 4 files: the two extra names of data are no inodes";
        // The three names of data each carry a third of its space, rounded down.
        EXPECT_LE(end.FAllocated, taken);
        EXPECT_GE(end.FAllocated, taken - 2);
        EXPECT_NEAR(*FoundShare(end, {taken, 0}), 1.0, 1e-3) << "the sparse file does not make it jump";
        EXPECT_EQ(*FoundShare(end, {kSparse, 8}), 1.0) << "inodes where the drive counts them";
    }
}

// Each scan's start and end go to the daily log: the path, the size limit, files seen and
// counted, folders, unreadable ones, the time taken, and whether it was stopped.
TEST(ScannerLog, EveryScanIsWrittenToTheLog)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "a/big", 10000);
    MakeFile(temp.Fd(), "a/small", 10);
    MakeFile(temp.Fd(), "b/empty", 0);
    const std::string logs = temp / "logs";
    ::close(MakeDirs(temp.Fd(), "logs"));
    AppLog().Initialize("Quarvel", "qrv", logs, 7, TLogLevel::All);
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(temp / "a", 4096);
    ASSERT_TRUE(scanner->Wait());
    std::shared_ptr<TScanner> stopped = TScanner::Create();
    stopped->Stop();
    stopped->Scan(temp / "b", 0);
    EXPECT_FALSE(stopped->Wait());
    AppLog().Commit();
    const std::string text = testsupport::LogFolderText(logs);
    AppLog().Initialize("Quarvel", "qrv", "", 7, TLogLevel::None);
    for (const std::string& part :
         {"Scan started: " + (temp / "a") + ", files larger than 4096 bytes count",
          "Scan completed: " + (temp / "a") +
              ", 2 files seen, 1 counted, 10000 bytes, 1 folders, 0 could not be read, ",
          "Scan started: " + (temp / "b") + ", files larger than 0 bytes count",
          "Scan stopped: " + (temp / "b") + ", 0 files seen, 0 counted, 0 bytes, 0 folders, 0 could not be read, "})
        EXPECT_NE(text.find(applog_detail::Utf8ToUtf16Le(part)), std::string::npos) << part;
    // The time taken ends the entry: "0.01 s".
    EXPECT_NE(text.find(applog_detail::Utf8ToUtf16Le(" s\r\n")), std::string::npos);
}

// A scan or a folder rescan that cannot start, or whose walk throws, ends: failed with its reason,
// idle, never done, and said in the log.
TEST(ScannerFailure, NoThreadOrAThrowingWalkEndsAsFailedWithItsReason)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "a/file", 10);
    const std::string logs = temp / "logs";
    ::close(MakeDirs(temp.Fd(), "logs"));
    std::shared_ptr<TScanner> finished = TScanner::Create();
    finished->Scan(temp / "a", 0);
    ASSERT_TRUE(finished->Wait());
    struct TCase {
        TScanner::TInjectedFault FFault;
        TScanner::TFailure FFailure;
        const char* FLogged;
    };
    AppLog().Initialize("Quarvel", "qrv", logs, 7, TLogLevel::All);
    for (const TCase& c : {TCase{TScanner::TInjectedFault::ifNoThread, TScanner::TFailure::sfNoThread,
                                 "failed: no thread could be started for it, no total"},
                           TCase{TScanner::TInjectedFault::ifWalkThrows, TScanner::TFailure::sfNoMemory,
                                 "failed: not enough memory or threads, no total"}}) {
        SCOPED_TRACE(c.FLogged);
        TScanner::InjectFault(c.FFault);
        std::shared_ptr<TScanner> scan = TScanner::Create();
        scan->Scan(temp / "a", 0);
        const std::shared_ptr<TScanner> refresh = finished->Refresh(temp / "a");
        TScanner::InjectFault(TScanner::TInjectedFault::ifNone);
        ASSERT_NE(refresh, nullptr);
        for (const std::shared_ptr<TScanner>& scanner : {scan, refresh}) {
            EXPECT_FALSE(scanner->Wait());
            EXPECT_TRUE(scanner->Idle());
            EXPECT_TRUE(scanner->Failed());
            EXPECT_FALSE(scanner->ScanDone());
            EXPECT_EQ(scanner->Failure(), c.FFailure);
            EXPECT_FALSE(ScanFailedText(scanner->Failure()).empty());
        }
        AppLog().Commit();
        const std::string text = testsupport::LogFolderText(logs);
        for (const char* what : {"Scan ", "Folder rescan "})
            EXPECT_NE(text.find(applog_detail::Utf8ToUtf16Le(what + std::string(c.FLogged))), std::string::npos)
                << what;
    }
    AppLog().Initialize("Quarvel", "qrv", "", 7, TLogLevel::None);
    // The faults are gone: the next scan is an ordinary one.
    std::shared_ptr<TScanner> again = TScanner::Create();
    again->Scan(temp / "a", 0);
    EXPECT_TRUE(again->Wait());
    EXPECT_EQ(again->Failure(), TScanner::TFailure::sfNone);
}
