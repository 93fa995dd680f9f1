// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows file-system backend under wine: the folder walk against the plain definition of a
// folder's total, long paths, reparse points (Unix links made by fixtures/reparse.sh, each aimed at
// a decoy folder inside the fixture tree), folder listings, the deleter's building blocks and the
// small file utilities. Trees that tests change are built by the test itself under T:\.
#include "platform/FileDeletion.h"
#include "platform/FileUtil.h"
#include "platform/FolderListing.h"
#include "platform/FolderWalk.h"
#include "platform/LongPath.h"
#include "platform/windows/WinString.h"
#include "windows/WinTestFiles.h"

#if QUARVEL_WINDOWS_ENGINE
#include "engine/results/DeleteWorker.h"
#include "engine/scan/Scanner.h"
#endif

#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Removes one entry, for the cases that do not look at the bytes it gave back.
int DeleteEntry(const TDeletionFolder& aFolder, const std::string& aName)
{
    // Receives the removed file's length; the helper drops it and hands back only the error code:
    // 0 on success, otherwise an errno number such as EACCES, ENOENT or EISDIR, as the deletion
    // tests below check.
    std::int64_t bytes = 0;
    return aFolder.DeleteEntry(aName, bytes);
}

// Every fixed path in the tests is built from this drive, so the fixture drive is set in the build
// alone.
const std::string kDrive = QUARVEL_FIXTURE_DRIVE;      // "T:"
const std::string kLongDrive = "\\\\?\\" + kDrive;     // "\\?\T:"
// Layout the tests rely on: scan holds a.bin and sub (b.bin of 200 bytes plus an entry named link
// aimed at the decoy), scan-link is itself a link, del holds f1.bin, sub\f2.bin and link entries,
// decoy holds keep1.bin and deep\keep2.bin, and none does not exist.
const std::string kReparse = kLongDrive + "\\reparse"; // made by fixtures/reparse.sh

// Any failure to read attributes reads as absent, whatever its cause; files and folders both count
// as present.
bool Exists(const std::string& aPath) { return ::GetFileAttributesW(Widen(aPath).c_str()) != INVALID_FILE_ATTRIBUTES; }

// CREATE_ALWAYS replaces an existing file, and the attributes are set at creation, so a read-only
// file is still filled through this handle; the walk test reads back 4096 bytes from such a file.
void WriteBytes(const std::string& aPath, std::size_t aSize, DWORD aAttributes = FILE_ATTRIBUTE_NORMAL)
{
    HANDLE file = ::CreateFileW(Widen(aPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, aAttributes, nullptr);
    // An ASSERT in a void helper returns only from the helper; the test records the failure and
    // goes on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << aPath << ": " << SystemErrorText(::GetLastError());
    const std::string data(aSize, 'x');
    DWORD written = 0;
    // A zero size skips the write entirely, so an empty file passes without calling WriteFile.
    EXPECT_TRUE(aSize == 0 || ::WriteFile(file, data.data(), static_cast<DWORD>(aSize), &written, nullptr));
    ::CloseHandle(file);
}

void MakeFolder(const std::string& aPath)
{
    // An existing folder counts as made, so the loops below and TTestTree may name a folder that
    // is already there.
    ASSERT_TRUE(::CreateDirectoryW(Widen(aPath).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS) << aPath;
}

// A fresh folder under T:\ for one test, removed at its end.
class TTestTree {
public:
    // The root takes the long form so that trees deeper than the old path limit can be built below
    // it.
    explicit TTestTree(const std::string& aName) : FRoot(kLongDrive + "\\" + aName)
    {
        // Removing first clears whatever an aborted earlier run left behind, so each test starts
        // from an empty folder.
        RemoveTree(FRoot);
        MakeFolder(FRoot);
    }
    ~TTestTree() { RemoveTree(FRoot); }
    const std::string& Root() const { return FRoot; }
    // Joins with a backslash; aRelative may itself hold backslashes, as in tree / "a\\b\\c".
    std::string operator/(const std::string& aRelative) const { return FRoot + "\\" + aRelative; }

private:
    std::string FRoot;
};

// Every folder's total as the walk's records give it (own files plus all sub-folders), by path
// relative to the start ("" for the start); only folders with a counted file in or below them.
std::map<std::string, std::int64_t> TotalsOf(const TFolderWalk& aWalk)
{
    // Relies on index 0 being the start (no parent) and on every folder's record coming after its
    // parent's; the check below turns a break in that order into a failure.
    const std::size_t count = aWalk.FFolders.size();
    std::vector<std::string> paths(count);
    std::vector<std::int64_t> totals(count);
    std::vector<bool> counted(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TWalkFolder& folder = aWalk.FFolders[i];
        if (folder.FParent != TWalkFolder::kNoParent) {
            EXPECT_LT(folder.FParent, i) << "a folder comes after its parent";
            const std::string& parent = paths[folder.FParent];
            // Children of the start get their bare name and deeper folders a backslash join, e.g.
            // "a", then "a\\b", then "a\\b\\c".
            paths[i] = parent.empty() ? folder.FName : parent + "\\" + folder.FName;
        }
        // FBytes is only the folder's own counted bytes; sub-folders are added in the next loop.
        totals[i] = folder.FBytes;
        counted[i] = folder.FCounted;
    }
    // Runs from the last index down to 1, so each child has its full total before it is added to
    // its parent, which sits at a lower index. E.g. c's 4096 goes into b, then b's total into a,
    // then a's into the start. Index 0 is skipped as it has no parent; with zero folders the loop
    // never runs.
    for (std::size_t i = count; i-- > 1;) {
        totals[aWalk.FFolders[i].FParent] += totals[i];
        // A folder with no counted file of its own still appears when one below it has one.
        if (counted[i])
            counted[aWalk.FFolders[i].FParent] = true;
    }
    std::map<std::string, std::int64_t> result;
    for (std::size_t i = 0; i < count; ++i)
        if (counted[i])
            result[paths[i]] = totals[i];
    return result;
}

struct TFileSpec {
    const char* FPath;
    std::size_t FSize;
    DWORD FAttributes;
};

// The plain definition: a folder's total is the size of every file in or below it that is larger
// than the limit; folders without such a file have no total.
std::map<std::string, std::int64_t> ExpectedTotals(const std::vector<TFileSpec>& aFiles, std::int64_t aLimit)
{
    // Example for limit 100: only top.bin 500, a\hidden.bin 300, a\b\system.bin 101 and
    // a\b\c\ro.bin 4096 pass, giving "" 4997, a 4497, a\b 4197 and a\b\c 4096; d and e get no
    // entry.
    std::map<std::string, std::int64_t> totals;
    for (const TFileSpec& file : aFiles) {
        // A file exactly at the limit is left out, so limit.bin (100) drops at limit 100.
        if (static_cast<std::int64_t>(file.FSize) <= aLimit)
            continue;
        std::string folder = file.FPath;
        // Each pass cuts the last component and credits that folder; "a\\b\\c\\ro.bin" credits
        // a\b\c, a\b, a and then "", where the loop stops. A file at the top credits only "".
        do {
            const std::size_t cut = folder.rfind('\\');
            folder = cut == std::string::npos ? "" : folder.substr(0, cut);
            totals[folder] += static_cast<std::int64_t>(file.FSize);
        } while (!folder.empty());
    }
    return totals;
}

} // namespace

// --- The walk ------------------------------------------------------------------------------------

TEST(WinFolderWalk, TotalsEqualThePlainDefinitionForEveryLimitAndThreadCount)
{
    TTestTree tree("walk-totals");
    // a\empty and d (whose only file is 1 byte) test folders that must have no total at the higher
    // limits.
    for (const char* folder : {"a", "a\\b", "a\\b\\c", "a\\empty", "d", "d\\small", "e"})
        MakeFolder(tree / folder);
    // Sizes straddle the limits used below (0, 99, 100, 101, 4096) and the attributes cover
    // hidden, system and read-only files, none of which may be skipped.
    const std::vector<TFileSpec> files = {
        {"top.bin", 500, FILE_ATTRIBUTE_NORMAL},
        {"zero.bin", 0, FILE_ATTRIBUTE_NORMAL},
        {"a\\hidden.bin", 300, FILE_ATTRIBUTE_HIDDEN},
        {"a\\b\\system.bin", 101, FILE_ATTRIBUTE_SYSTEM},
        {"a\\b\\c\\ro.bin", 4096, FILE_ATTRIBUTE_READONLY},
        {"a\\b\\c\\limit.bin", 100, FILE_ATTRIBUTE_NORMAL},
        {"d\\small\\tiny.bin", 1, FILE_ATTRIBUTE_NORMAL},
        {"e\\mid.bin", 99, FILE_ATTRIBUTE_NORMAL},
    };
    for (const TFileSpec& file : files)
        WriteBytes(tree / file.FPath, file.FSize, file.FAttributes);

    // Never set, so every walk runs to its end.
    const std::atomic<bool> stopped{false};
    // At 0 every file but zero.bin counts; at 5000 none does, so the expected map is empty and the
    // byte count must be 0.
    for (const std::int64_t limit : {0, 100, 5000}) {
        // One and four threads must give the same totals, counts and entries.
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", threads " + std::to_string(threads));
            TWalkProgress progress;
            const TFolderWalk walk = WalkFolderTree(
                tree.Root(), stopped,
                {.FileSizeLimit = limit, .Threads = threads, .KeepEntries = true, .Progress = &progress});
            ASSERT_EQ(walk.FStart, TWalkStart::wsFolder);
            // Eight records whatever the limit: folders are kept even when nothing in them counts.
            EXPECT_EQ(walk.FFolders.size(), 8u); // the start and its seven folders
            EXPECT_EQ(walk.FUnreadable, 0u);
            EXPECT_EQ(TotalsOf(walk), ExpectedTotals(files, limit));
            const TWalkProgress::TCounts counts = progress.Counts();
            // Progress counts every file, including those at or below the limit: all eight.
            EXPECT_EQ(counts.FFiles, files.size());
            EXPECT_EQ(counts.FFolders, 8u);
            const auto expected = ExpectedTotals(files, limit);
            // The start's expected total, or 0 when no file passed the limit and the start has no
            // entry.
            EXPECT_EQ(counts.FBytes, expected.count("") ? expected.at("") : 0);

            // Every file is kept with its length, its space and its time, whatever the limit.
            std::map<std::string, std::int64_t> kept;
            // The files were written moments ago, so their modification times must lie within a
            // day of now.
            const std::int64_t now = std::time(nullptr);
            for (std::size_t folder = 0; folder < walk.FFolders.size(); ++folder)
                walk.FEntries.VisitFolder(folder, [&](TEntryPlace aPlace) {
                    const TWalkEntry entry = walk.FEntries.Entry(aPlace);
                    const std::string& name = walk.FFolders[folder].FName;
                    // The key uses only the folder's own name, not its full path, so a\b\c\ro.bin
                    // is looked up as "c\\ro.bin"; the start's name is empty, so top.bin keeps its
                    // bare name.
                    kept[name.empty() ? std::string(entry.Name) : name + "\\" + std::string(entry.Name)] = entry.Size;
                    EXPECT_EQ(entry.Kind, TEntryKind::ekFile);
                    EXPECT_GE(entry.Allocated, 0);
                    EXPECT_LT(std::abs(entry.Modified - now), 86400) << entry.Name;
                });
            // Entries are kept for all eight files even when the limit counts none of them.
            EXPECT_EQ(walk.FEntries.Count(), files.size());
            EXPECT_EQ(kept.at("top.bin"), 500);
            EXPECT_EQ(kept.at("c\\ro.bin"), 4096); // the folder's own name, for a look-up here
        }
    }
}

TEST(WinFolderWalk, StartThatIsMissingAFileOrAStopLeavesNothing)
{
    TTestTree tree("walk-start");
    WriteBytes(tree / "file.bin", 10);
    // False here means not stopped; the walks below fail before any stop would matter.
    const std::atomic<bool> running{false};
    // A missing path, a path that names a file and an empty path all report wsMissing.
    EXPECT_EQ(WalkFolderTree(tree / "nope", running).FStart, TWalkStart::wsMissing);
    EXPECT_EQ(WalkFolderTree(tree / "file.bin", running).FStart, TWalkStart::wsMissing);
    EXPECT_EQ(WalkFolderTree("", running).FStart, TWalkStart::wsMissing);

    // Set before the call: the start is still recognised as a folder, but nothing is counted.
    const std::atomic<bool> stopped{true};
    const TFolderWalk walk = WalkFolderTree(tree.Root(), stopped);
    EXPECT_EQ(walk.FStart, TWalkStart::wsFolder);
    EXPECT_TRUE(TotalsOf(walk).empty());
}

TEST(WinFolderWalk, StopDuringTheWalkEndsItSoonOnEveryThread)
{
    TTestTree tree("walk-stop");
    // Forty folders of 10 bytes each: 400 bytes if the walk were to finish.
    for (int i = 0; i < 40; ++i) {
        MakeFolder(tree / ("f" + std::to_string(i)));
        WriteBytes(tree / ("f" + std::to_string(i) + "\\x.bin"), 10);
    }
    std::atomic<bool> stopped{false};
    std::atomic<int> opened{0};
    // Called once per folder opened, from any of the four threads, hence the atomic counter; the
    // third open raises the stop flag.
    const TWalkHook stopAtTheThird = [&](const std::string&) {
        if (++opened == 3)
            stopped = true;
    };
    const TFolderWalk walk = WalkFolderTree(tree.Root(), stopped, {.Threads = 4, .Hook = stopAtTheThird});
    EXPECT_EQ(walk.FStart, TWalkStart::wsFolder);
    // Fewer than ten opens leaves room for opens already under way on other threads when the flag
    // went up, while proving the walk did not go on through all forty.
    EXPECT_LT(opened.load(), 10);
    // Below 400 shows some folders went uncounted; operator[] on the temporary map gives 0 when
    // the start has no total, which also passes.
    EXPECT_LT(TotalsOf(walk)[""], 400);
}

TEST(WinFolderWalk, FolderThatVanishesBeforeItIsOpenedCountsNothingAndIsNotUnreadable)
{
    TTestTree tree("walk-vanish");
    MakeFolder(tree / "keep");
    MakeFolder(tree / "gone");
    WriteBytes(tree / "keep\\k.bin", 10);
    WriteBytes(tree / "gone\\g.bin", 20);
    const std::atomic<bool> stopped{false};
    std::vector<std::string> opened;
    // The hook runs before the walk opens the named folder, so removing "gone" here makes that
    // open find nothing.
    const TWalkHook removeGone = [&](const std::string& aName) {
        opened.push_back(aName);
        if (aName == "gone")
            RemoveTree(tree / "gone");
    };
    // One thread, so the hook appends to the vector without racing.
    const TFolderWalk walk = WalkFolderTree(tree.Root(), stopped, {.Threads = 1, .Hook = removeGone});
    EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()), (std::set<std::string>{"keep", "gone"}));
    // Only keep's 10 bytes count; gone's 20 bytes vanished with it and gone has no entry at all.
    EXPECT_EQ(TotalsOf(walk), (std::map<std::string, std::int64_t>{{"", 10}, {"keep", 10}}));
    // A folder that disappeared is not counted as unreadable.
    EXPECT_EQ(walk.FUnreadable, 0u);
}

TEST(WinFolderWalk, ReparsePointFolderIsNeverEnteredAndCountsAsAnEmptyEntry)
{
    const std::atomic<bool> stopped{false};
    TWalkProgress progress;
    const TFolderWalk walk =
        WalkFolderTree(kReparse + "\\scan", stopped, {.Threads = 2, .KeepEntries = true, .Progress = &progress});
    ASSERT_EQ(walk.FStart, TWalkStart::wsFolder);
    std::map<std::string, TEntryKind> kinds;
    for (std::size_t folder = 0; folder < walk.FFolders.size(); ++folder)
        walk.FEntries.VisitFolder(folder, [&](TEntryPlace aPlace) {
            // Names are unique across scan and scan\sub in the fixture, so keying by bare name
            // loses nothing.
            kinds[std::string(walk.FEntries.Entry(aPlace).Name)] = walk.FEntries.Entry(aPlace).Kind;
        });
    EXPECT_EQ(kinds.at("link"), TEntryKind::ekLink);
    EXPECT_EQ(kinds.at("a.bin"), TEntryKind::ekFile);
    // The decoy's 3000 bytes behind scan\sub\link are not counted; the link is one empty entry.
    EXPECT_EQ(TotalsOf(walk), (std::map<std::string, std::int64_t>{{"", 300}, {"sub", 200}}));
    // Only scan and sub get folder records; the link is an entry, not a folder.
    EXPECT_EQ(walk.FFolders.size(), 2u);
    // Three file entries: a.bin, sub\b.bin and the link, which counts as an empty one.
    EXPECT_EQ(progress.Counts().FFiles, 3u);

    // A start that is itself a link is not entered.
    const TFolderWalk linked = WalkFolderTree(kReparse + "\\scan-link", stopped);
    // A start that is a link reports wsLink and has no folder records at all.
    EXPECT_EQ(linked.FStart, TWalkStart::wsLink);
    EXPECT_TRUE(linked.FFolders.empty());
    std::string reason;
    EXPECT_EQ(ExamineStartFolder(kReparse + "\\scan-link", reason), TStartKind::skLink);
    EXPECT_EQ(ExamineStartFolder(kReparse + "\\scan", reason), TStartKind::skFolder);
    EXPECT_EQ(ExamineStartFolder(kReparse + "\\scan\\a.bin", reason), TStartKind::skNotFolder);
    // A path that is not a folder, or is missing, also leaves a reason text.
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ExamineStartFolder(kReparse + "\\none", reason), TStartKind::skMissing);
    EXPECT_FALSE(reason.empty());
    // The drive root with its trailing backslash is an ordinary folder start.
    EXPECT_EQ(ExamineStartFolder(kLongDrive + "\\", reason), TStartKind::skFolder);
}

TEST(WinFolderWalk, TreeDeeperThanTheOldPathLimitIsWalkedListedAndDeleted)
{
    TTestTree tree("walk-deep");
    std::string path = tree.Root();
    std::string relative;
    const std::string name(40, 'd');
    // Twelve levels of 41 characters each (backslash and name) add about 492 characters to the
    // root.
    for (int level = 0; level < 12; ++level) { // about 500 characters
        path += "\\" + name;
        relative += (relative.empty() ? "" : "\\") + name;
        MakeFolder(path);
    }
    // Guards the point of the test: the path must be well past the old limit before the walk,
    // listing and deletion are checked.
    ASSERT_GT(path.size(), 400u);
    WriteBytes(path + "\\deep.bin", 777);

    const std::atomic<bool> stopped{false};
    const auto totals = TotalsOf(WalkFolderTree(tree.Root(), stopped, {.Threads = 3}));
    // Thirteen totals: the start and each of the twelve levels, all carrying the one 777-byte
    // file.
    EXPECT_EQ(totals.size(), 13u);
    EXPECT_EQ(totals.at(""), 777);
    // The deepest folder's key is the twelve names joined with backslashes.
    EXPECT_EQ(totals.at(relative), 777);

    std::vector<std::pair<std::string, std::int64_t>> listed;
    EXPECT_TRUE(ListFolder(path, TListWhat::lwFiles,
                           [&](std::string_view aName, std::int64_t aSize) { listed.emplace_back(aName, aSize); }));
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, std::int64_t>>{{"deep.bin", 777}}));

    TDeletionFolder folder;
    TDeletionFolder holder;
    std::string leaf;
    // For a file the parent folder is opened into holder and the name goes into leaf; folder is
    // left unset.
    ASSERT_EQ(OpenCollectedItem(path + "\\deep.bin", folder, holder, leaf), TCollectedKind::ckFile);
    EXPECT_EQ(leaf, "deep.bin");
    // The deletion goes through the held parent folder, not through the long path.
    EXPECT_EQ(DeleteEntry(holder, leaf), 0);
    EXPECT_FALSE(Exists(path + "\\deep.bin"));
}

// --- Folder keys ---------------------------------------------------------------------------------

TEST(WinFolderKeys, KeysAreLongFormWithoutTrailingSeparator)
{
    // Two 300-character components make a path far past the old limit, which must come through
    // unchanged.
    const std::string longName(300, 'n');
    const struct {
        // FKey has no trailing separator; FStart is the same except that a drive root or a UNC
        // share root gets one. Doubled separators, "." and ".." are resolved, ".." at the drive
        // root stays there, and forward slashes become backslashes.
        std::string FPath, FKey, FStart;
    } cases[] = {
        {"C:\\", "\\\\?\\C:", "\\\\?\\C:\\"},
        {"\\\\?\\C:\\", "\\\\?\\C:", "\\\\?\\C:\\"},
        {"\\\\?\\C:", "\\\\?\\C:", "\\\\?\\C:\\"},
        {"C:\\Windows\\", "\\\\?\\C:\\Windows", "\\\\?\\C:\\Windows"},
        {"\\\\?\\C:\\a\\\\b\\.\\c\\", "\\\\?\\C:\\a\\b\\c", "\\\\?\\C:\\a\\b\\c"},
        {"\\\\?\\C:\\a\\b\\..\\c", "\\\\?\\C:\\a\\c", "\\\\?\\C:\\a\\c"},
        {"\\\\?\\C:\\..\\x", "\\\\?\\C:\\x", "\\\\?\\C:\\x"},
        {"D:/Photos/2024", "\\\\?\\D:\\Photos\\2024", "\\\\?\\D:\\Photos\\2024"},
        {"\\\\server\\share\\docs", "\\\\?\\UNC\\server\\share\\docs", "\\\\?\\UNC\\server\\share\\docs"},
        {"\\\\server\\share", "\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share\\"},
        {"C:\\" + longName + "\\" + longName, "\\\\?\\C:\\" + longName + "\\" + longName,
         "\\\\?\\C:\\" + longName + "\\" + longName},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderKeyOf(c.FPath), c.FKey) << c.FPath;
        EXPECT_EQ(StartPathOf(c.FPath), c.FStart) << c.FPath;
    }
    // An empty path gives an empty key rather than a drive key.
    EXPECT_EQ(FolderKeyOf(""), "");
}

TEST(WinFolderKeys, FoldersAboveReachTheDriveKey)
{
    // Nearest first, ending at the drive key.
    EXPECT_EQ(FolderKeysAboveUpToMount(kReparse + "\\scan\\sub"),
              (std::vector<std::string>{kReparse + "\\scan", kReparse, kLongDrive}));
    EXPECT_EQ(FolderKeysAboveUpToMount(kLongDrive + "\\reparse"), (std::vector<std::string>{kLongDrive}));
    // The drive itself has nothing above it, and a missing path gets nothing either.
    EXPECT_TRUE(FolderKeysAboveUpToMount(kLongDrive + "\\").empty());
    EXPECT_TRUE(FolderKeysAboveUpToMount(kReparse + "\\none").empty());
    // A start that is a reparse point stands for a mount of its own.
    EXPECT_TRUE(FolderKeysAboveUpToMount(kReparse + "\\scan-link").empty());
}

// --- Listing -------------------------------------------------------------------------------------

TEST(WinFolderListing, FoldersAndFilesApartReparsePointAsEmptyFile)
{
    std::map<std::string, std::int64_t> files;
    std::set<std::string> folders;
    // Files come with their sizes; the link is listed among the files with size 0.
    ASSERT_TRUE(ListFolder(kReparse + "\\scan\\sub", TListWhat::lwFiles,
                           [&](std::string_view aName, std::int64_t aSize) { files[std::string(aName)] = aSize; }));
    // Folders are reported with size 0 each; the link does not appear among them.
    ASSERT_TRUE(ListFolder(kReparse + "\\scan", TListWhat::lwFolders, [&](std::string_view aName, std::int64_t aSize) {
        folders.insert(std::string(aName));
        EXPECT_EQ(aSize, 0);
    }));
    EXPECT_EQ(files, (std::map<std::string, std::int64_t>{{"b.bin", 200}, {"link", 0}}));
    EXPECT_EQ(folders, (std::set<std::string>{"sub"}));

    // The drive root in both forms, and folders that cannot be listed.
    int rootEntries = 0;
    // The drive root is listed both in short form with a trailing backslash and in long form
    // without one.
    EXPECT_TRUE(
        ListFolder(kDrive + "\\", TListWhat::lwFolders, [&](std::string_view, std::int64_t) { ++rootEntries; }));
    EXPECT_TRUE(ListFolder(kLongDrive, TListWhat::lwFolders, [&](std::string_view, std::int64_t) {}));
    EXPECT_GT(rootEntries, 0);
    // Fails the test if called: a link, a missing path and a file must each make ListFolder return
    // false without reporting any name.
    const auto never = [](std::string_view aName, std::int64_t) { ADD_FAILURE() << aName; };
    EXPECT_FALSE(ListFolder(kReparse + "\\scan-link", TListWhat::lwFiles, never));
    EXPECT_FALSE(ListFolder(kReparse + "\\none", TListWhat::lwFiles, never));
    EXPECT_FALSE(ListFolder(kReparse + "\\scan\\a.bin", TListWhat::lwFiles, never));
}

TEST(WinFolderListing, NamesOutsideLatin1ComeBackAsUtf8)
{
    TTestTree tree("list-names");
    const std::string name = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x82\xAC.txt"; // "Привет €.txt"
    WriteBytes(tree / name, 5);
    std::vector<std::string> names;
    ASSERT_TRUE(ListFolder(tree.Root(), TListWhat::lwFiles,
                           [&](std::string_view aName, std::int64_t) { names.emplace_back(aName); }));
    // The name round-trips byte for byte through the wide system calls.
    EXPECT_EQ(names, std::vector<std::string>{name});
}

// --- Deletion ------------------------------------------------------------------------------------

TEST(WinFileDeletion, ReadOnlyFileFailsAndStaysOtherFilesGoFoldersStay)
{
    TTestTree tree("del-readonly");
    MakeFolder(tree / "sub");
    WriteBytes(tree / "one.bin", 1);
    WriteBytes(tree / "ro.bin", 2, FILE_ATTRIBUTE_READONLY);
    WriteBytes(tree / "sub\\two.bin", 3);

    TDeletionFolder folder;
    TDeletionFolder holder;
    std::string name;
    // The tree root itself is a collected folder, so it is opened into folder.
    ASSERT_EQ(OpenCollectedItem(tree.Root(), folder, holder, name), TCollectedKind::ckFolder);
    std::vector<TDeletionEntry> entries;
    int error = -1;
    // error is set to 0 on success; starting it at -1 shows that List wrote it.
    ASSERT_TRUE(folder.List(entries, error));
    EXPECT_EQ(error, 0);
    std::map<std::string, bool> kinds;
    for (const TDeletionEntry& entry : entries)
        kinds[entry.FName] = entry.FFolder;
    // FFolder tells folders from files; ro.bin counts as a plain file.
    EXPECT_EQ(kinds, (std::map<std::string, bool>{{"one.bin", false}, {"ro.bin", false}, {"sub", true}}));

    EXPECT_TRUE(folder.StillInPlace());
    std::int64_t bytes = -1;
    // Starting bytes at -1 shows that the call set it.
    EXPECT_EQ(folder.DeleteEntry("one.bin", bytes), 0);
    EXPECT_EQ(bytes, 1) << "a removed file gives back its length";
    // The read-only attribute is not cleared to force the removal.
    EXPECT_EQ(DeleteEntry(folder, "ro.bin"), EACCES);
    // A second removal of the same name reports that it is gone.
    EXPECT_EQ(DeleteEntry(folder, "one.bin"), ENOENT);
    // DeleteEntry removes files only; a folder name gives EISDIR.
    EXPECT_EQ(DeleteEntry(folder, "sub"), EISDIR);
    EXPECT_TRUE(Exists(tree / "ro.bin"));
    EXPECT_EQ(::GetFileAttributesW(Widen(tree / "ro.bin").c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

    TDeletionFolder sub;
    // one.bin was removed above, so it is missing rather than a file.
    EXPECT_EQ(folder.OpenSubFolder("one.bin", sub), TSubFolderOpen::soMissing);
    EXPECT_EQ(folder.OpenSubFolder("ro.bin", sub), TSubFolderOpen::soNotFolder);
    ASSERT_EQ(folder.OpenSubFolder("sub", sub), TSubFolderOpen::soFolder);
    EXPECT_EQ(DeleteEntry(sub, "two.bin"), 0);
    // Emptying sub leaves sub itself in place.
    EXPECT_TRUE(Exists(tree / "sub"));
}

TEST(WinFileDeletion, CollectedPathsByKind)
{
    TTestTree tree("del-kinds");
    MakeFolder(tree / "f");
    WriteBytes(tree / "f\\x.bin", 1);
    TDeletionFolder folder;
    TDeletionFolder holder;
    std::string name;
    // For a file only holder (its parent) is valid, and name is the file's name.
    EXPECT_EQ(OpenCollectedItem(tree / "f\\x.bin", folder, holder, name), TCollectedKind::ckFile);
    EXPECT_TRUE(holder.Valid());
    EXPECT_FALSE(folder.Valid());
    EXPECT_EQ(name, "x.bin");
    // The same file by its ordinary path.
    EXPECT_EQ(OpenCollectedItem(RemoveLongPathPrefix(tree / "f\\x.bin"), folder, holder, name), TCollectedKind::ckFile);
    // A missing file, a missing parent and a path that runs below a file all give ckMissing.
    EXPECT_EQ(OpenCollectedItem(tree / "f\\gone.bin", folder, holder, name), TCollectedKind::ckMissing);
    EXPECT_EQ(OpenCollectedItem(tree / "nothere\\gone.bin", folder, holder, name), TCollectedKind::ckMissing);
    EXPECT_EQ(OpenCollectedItem(tree / "f\\x.bin\\below", folder, holder, name), TCollectedKind::ckMissing);
    // The drive root is a folder item and fills folder.
    EXPECT_EQ(OpenCollectedItem(kLongDrive, folder, holder, name), TCollectedKind::ckFolder);
    EXPECT_TRUE(folder.Valid());
    // Links, and paths that pass through one, are never worked on.
    EXPECT_EQ(OpenCollectedItem(kReparse + "\\del\\link", folder, holder, name), TCollectedKind::ckLink);
    EXPECT_EQ(OpenCollectedItem(kReparse + "\\del\\link\\keep1.bin", folder, holder, name), TCollectedKind::ckLink);
    EXPECT_EQ(OpenCollectedItem(kReparse + "\\del\\link\\deep", folder, holder, name), TCollectedKind::ckLink);
    EXPECT_FALSE(folder.Valid());
    EXPECT_FALSE(holder.Valid());
}

TEST(WinFileDeletion, FolderMovedAwayIsNoLongerInPlace)
{
    TTestTree tree("del-moved");
    MakeFolder(tree / "f");
    WriteBytes(tree / "f\\x.bin", 1);
    TDeletionFolder folder;
    TDeletionFolder holder;
    std::string name;
    // The held folder is the one opened here, not whatever the name points to later.
    ASSERT_EQ(OpenCollectedItem(tree / "f", folder, holder, name), TCollectedKind::ckFolder);
    EXPECT_TRUE(folder.StillInPlace());
    ASSERT_TRUE(::MoveFileExW(Widen(tree / "f").c_str(), Widen(tree / "away").c_str(), 0));
    MakeFolder(tree / "f"); // another folder of the same name takes its place
    // The name now leads to another folder, so the held one is no longer in place.
    EXPECT_FALSE(folder.StillInPlace());
    ::RemoveDirectoryW(Widen(tree / "f").c_str());
    ASSERT_TRUE(::MoveFileExW(Widen(tree / "away").c_str(), Widen(tree / "f").c_str(), 0));
    // Once the original folder is back under its name, it counts as in place again.
    EXPECT_TRUE(folder.StillInPlace());
}

TEST(WinFileDeletion, EmptyingAFolderNeverReachesThroughItsReparsePoints)
{
    // Empties reparse\del the way the deletion worker does, with the building blocks alone.
    std::int64_t total = 0;
    std::int64_t deleted = 0;
    std::vector<std::string> failed;
    // Deletes the files first and then recurses through sub-folders opened with OpenSubFolder,
    // which reports a link as soNotFolder, so the recursion never steps through one.
    std::function<void(const TDeletionFolder&)> empty = [&](const TDeletionFolder& aFolder) {
        std::vector<TDeletionEntry> entries;
        int error = 0;
        // An ASSERT inside the lambda returns only from the lambda; the failure is still recorded.
        ASSERT_TRUE(aFolder.List(entries, error));
        for (const TDeletionEntry& entry : entries) {
            if (entry.FFolder)
                continue;
            ++total;
            if (DeleteEntry(aFolder, entry.FName) == 0)
                ++deleted;
            else
                failed.push_back(entry.FName);
        }
        // A second pass over the same listing, after the files are gone, so sub-folders are
        // entered only once their parent's files have been tried.
        for (const TDeletionEntry& entry : entries) {
            TDeletionFolder sub;
            if (entry.FFolder && aFolder.OpenSubFolder(entry.FName, sub) == TSubFolderOpen::soFolder)
                empty(sub);
        }
    };
    TDeletionFolder folder;
    TDeletionFolder holder;
    std::string name;
    ASSERT_EQ(OpenCollectedItem(kReparse + "\\del", folder, holder, name), TCollectedKind::ckFolder);
    TDeletionFolder sub;
    // The link is refused as a folder, which is what keeps the recursion out of the decoy.
    EXPECT_EQ(folder.OpenSubFolder("link", sub), TSubFolderOpen::soNotFolder);
    empty(folder);

    EXPECT_EQ(deleted, 2); // f1.bin, sub\f2.bin
    EXPECT_FALSE(Exists(kReparse + "\\del\\f1.bin"));
    EXPECT_FALSE(Exists(kReparse + "\\del\\sub\\f2.bin"));
    // Only files are removed, so the emptied sub-folder stays.
    EXPECT_TRUE(Exists(kReparse + "\\del\\sub"));
    // Each link is one entry: removed itself where the system allows it (wine's Unix links cannot
    // be), and whatever happened to it, the decoy behind it keeps every file.
    EXPECT_EQ(total, 4);
    for (const std::string& link : failed)
        EXPECT_EQ(link, "link");
    EXPECT_TRUE(Exists(kReparse + "\\decoy\\keep1.bin"));
    EXPECT_TRUE(Exists(kReparse + "\\decoy\\deep\\keep2.bin"));
}

#if QUARVEL_WINDOWS_ENGINE
TEST(WinFileDeletion, WorkerCountsAFolderWithAReadOnlyFile)
{
    TTestTree tree("del-worker");
    MakeFolder(tree / "c");
    MakeFolder(tree / "c\\sub");
    WriteBytes(tree / "c\\a.bin", 1);
    WriteBytes(tree / "c\\ro.bin", 1, FILE_ATTRIBUTE_READONLY);
    WriteBytes(tree / "c\\sub\\b.bin", 1);
    WriteBytes(tree / "single.bin", 1);
    // Four items: the folder c, a file inside it, a separate file and one that does not exist.
    TDeleteWorker worker({{tree / "c", true, 3},
                          {tree / "c\\sub\\b.bin", false, 1},
                          {tree / "single.bin", false, 1},
                          {tree / "gone.bin", false, 1}});
    worker.SetLogging(false);
    worker.DeleteItems();
    EXPECT_EQ(worker.EndReason(), TDeleteEnd::deCompleted);
    // Success 3 and bytes 3 come from the three files that go (a.bin, b.bin, single.bin, 1 byte
    // each) while the missing item still counts as a success; c fails because of its read-only
    // file.
    EXPECT_EQ(worker.Counters().FTotal, 4);
    EXPECT_EQ(worker.Counters().FSuccess, 3);
    EXPECT_EQ(worker.Counters().FErrors, 1);
    EXPECT_EQ(worker.Counters().FBytes, 3);
    ASSERT_EQ(worker.Failures().size(), 1U);
    // The failure names the read-only file, not the folder item that held it.
    EXPECT_EQ(worker.Failures()[0].Path, tree / "c\\ro.bin");
    EXPECT_EQ(worker.Failures()[0].Code, EACCES);
    EXPECT_TRUE(Exists(tree / "c\\ro.bin"));
    // c\sub is still there after the run, next to the read-only file.
    EXPECT_TRUE(Exists(tree / "c\\sub"));
}

TEST(WinFolderWalk, ScannerKeysReachTheDriveKey)
{
    auto scanner = TScanner::Create();
    scanner->Scan(kDrive + "\\reparse\\scan", 0);
    ASSERT_TRUE(scanner->Wait());
    // Sizes are stored under long-form keys; reparse and the drive key get 300 as well, since only
    // scan was walked below them.
    EXPECT_EQ(scanner->FolderSize(kReparse + "\\scan"), 300);
    EXPECT_EQ(scanner->FolderSize(kReparse + "\\scan\\sub"), 200);
    EXPECT_EQ(scanner->FolderSize(kReparse), 300);
    EXPECT_EQ(scanner->FolderSize(kLongDrive), 300);
    // The decoy lies outside the scan, so it has no size; reaching it through the link would have
    // given it one.
    EXPECT_EQ(scanner->FolderSize(kReparse + "\\decoy"), std::nullopt);

    // The drive's root as the drives list hands it over ("T:\"), whose key has no backslash.
    auto root = TScanner::Create();
    // The drive root in short form with a trailing backslash.
    root->Scan(kDrive + "\\", 0);
    ASSERT_TRUE(root->Wait());
    EXPECT_EQ(root->FolderSize(kReparse + "\\scan"), 300);
    // At least 300, since the drive also holds the other fixture folders and test trees.
    EXPECT_GE(root->FolderSize(kLongDrive).value_or(0), 300);
    // The drive key has no trailing separator, so the key with one finds nothing.
    EXPECT_EQ(root->FolderSize(kLongDrive + "\\"), std::nullopt);

    // A start that is a link: nothing counted, and the scan is done.
    auto linked = TScanner::Create();
    linked->Scan(kDrive + "\\reparse\\scan-link", 0);
    // A link start still finishes the scan, and records nothing, not even for the drive.
    EXPECT_TRUE(linked->Wait());
    EXPECT_EQ(linked->FolderSize(kReparse + "\\scan-link"), std::nullopt);
    EXPECT_EQ(linked->FolderSize(kLongDrive), std::nullopt);
}
#endif

// --- File utilities ------------------------------------------------------------------------------

TEST(WinFileUtil, WriteFileAtomicReplacesKeepsAttributesAndLeavesNoTemporaryFile)
{
    TTestTree tree("util-atomic");
    const std::string target = tree / "new\\folder\\settings.ini";
    // The result is false when no error occurred; on failure the message calls the function again
    // to get the text. The missing folders new\folder are created on the way.
    ASSERT_FALSE(WriteFileAtomic(target, "one")) << WriteFileAtomic(target, "one").Text();
    // Hidden before the second write, to check that the replacement keeps the attribute.
    ASSERT_TRUE(::SetFileAttributesW(Widen(target).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_FALSE(WriteFileAtomic(target, "second content"));
    std::string text;
    ASSERT_FALSE(ReadSmallFile(target, text, 1024));
    EXPECT_EQ(text, "second content");
    EXPECT_TRUE(::GetFileAttributesW(Widen(target).c_str()) & FILE_ATTRIBUTE_HIDDEN);
    std::vector<std::string> names;
    ASSERT_TRUE(ListFolder(tree / "new\\folder", TListWhat::lwFiles,
                           [&](std::string_view aName, std::int64_t) { names.emplace_back(aName); }));
    // Only settings.ini: no temporary file is left beside the target.
    EXPECT_EQ(names, std::vector<std::string>{"settings.ini"});

    // A prepared file that is never committed changes nothing and leaves nothing behind.
    {
        // Destroyed at the end of the block without a commit.
        TPendingFile pending;
        ASSERT_FALSE(pending.Prepare(target, "third"));
    }
    ASSERT_FALSE(ReadSmallFile(target, text, 1024));
    EXPECT_EQ(text, "second content");
    names.clear();
    // The result is not checked; the count below covers it.
    ListFolder(tree / "new\\folder", TListWhat::lwFiles,
               [&](std::string_view aName, std::int64_t) { names.emplace_back(aName); });
    EXPECT_EQ(names.size(), 1u);

    // An ordinary path (no long-path prefix) works the same.
    ASSERT_FALSE(WriteFileAtomic(RemoveLongPathPrefix(target), "plain"));
    ASSERT_FALSE(ReadSmallFile(RemoveLongPathPrefix(target), text, 1024));
    EXPECT_EQ(text, "plain");
}

TEST(WinFileUtil, ErrorsCarryErrnoNumbersAndTheSystemText)
{
    TTestTree tree("util-errors");
    WriteBytes(tree / "big.bin", 100);
    std::string text = "stale";
    // A 100-byte file with a limit of 99 fails with EFBIG and clears the "stale" text.
    TFileError e = ReadSmallFile(tree / "big.bin", text, 99);
    EXPECT_EQ(e.Code, EFBIG);
    EXPECT_TRUE(text.empty());
    // A limit equal to the file's size is allowed.
    EXPECT_FALSE(ReadSmallFile(tree / "big.bin", text, 100));
    EXPECT_EQ(text.size(), 100u);

    e = ReadSmallFile(tree / "missing.txt", text, 100);
    EXPECT_EQ(e.Code, ENOENT);
    EXPECT_NE(e.Text().find("missing.txt"), std::string::npos);
    // The text carries the system's message as well as the path, so it is longer than ": " plus
    // the path alone.
    EXPECT_GT(e.Text().size(), std::string(": " + tree / "missing.txt").size());
    // A default TFileError holds no error and gives an empty text.
    EXPECT_EQ(TFileError{}.Text(), "");

    // Creating a folder where a file already stands gives ENOTDIR; a path below that file gives
    // some non-zero code.
    EXPECT_EQ(CreateFolders(tree / "big.bin").Code, ENOTDIR);
    EXPECT_NE(CreateFolders(tree / "big.bin\\below").Code, 0);
    EXPECT_FALSE(CreateFolders(tree / "a\\b\\c"));
    // Creating existing folders again is not an error.
    EXPECT_FALSE(CreateFolders(tree / "a\\b\\c")); // already there
    std::string deep = tree.Root();
    // Ten components of 51 characters each add 510 characters, past the old limit.
    for (int i = 0; i < 10; ++i)
        deep += "\\" + std::string(50, 'p');
    EXPECT_FALSE(CreateFolders(deep));
    EXPECT_FALSE(WriteFileAtomic(deep + "\\f.txt", "deep"));
    EXPECT_FALSE(ReadSmallFile(deep + "\\f.txt", text, 10));
    EXPECT_EQ(text, "deep");

    // A read-only target is not silently made writable.
    WriteBytes(tree / "ro.ini", 3, FILE_ATTRIBUTE_READONLY);
    // The read-only file is refused with EACCES instead of being replaced.
    EXPECT_EQ(WriteFileAtomic(tree / "ro.ini", "new").Code, EACCES);
}

namespace {

// Leaves out the names it is given, and a folder "tmp" in a folder "build" (by path); a folder's
// state is the number of its path in the list of paths it has seen.
class TNamesAndBuildTmp final : public IWalkNameRule {
public:
    // Names in aNames are left out wherever they occur; tmp only directly inside a folder whose
    // path ends in /build.
    explicit TNamesAndBuildTmp(std::set<std::string> aNames) : FNames(std::move(aNames)) {}
    // StartState then receives the rules' StartPath, which is how the seen paths start with
    // "T:/walk-rules".
    bool ReadsPaths() const override { return true; }
    TFolderState StartState(std::string_view aStartPath) const override { return Number(std::string(aStartPath)); }
    // Each child gets a fresh number for its parent's path plus '/' and its name: the start is 0,
    // and Enter(0, "build") yields the number of "T:/walk-rules/build".
    TFolderState Enter(TFolderState aFolder, std::string_view aName) const override
    {
        return Number(FSeen[aFolder] + "/" + std::string(aName));
    }
    bool Excludes(TFolderState aFolder, std::string_view aName) const override
    {
        // Records every folder path it is asked about, for the check at the end of the test.
        const std::string& path = FSeen[aFolder];
        FPaths.insert(path);
        return FNames.count(std::string(aName)) > 0 || (aName == "tmp" && path.ends_with("/build"));
    }
    // Written from const methods without a lock, so it holds only while the walk runs on one
    // thread.
    mutable std::set<std::string> FPaths; // the folder paths asked with (one thread in the test)

private:
    // Appends the path and returns its index as the state; the same path entered twice gets two
    // numbers.
    TFolderState Number(std::string aPath) const
    {
        FSeen.push_back(std::move(aPath));
        return static_cast<TFolderState>(FSeen.size() - 1);
    }
    std::set<std::string> FNames;
    mutable std::vector<std::string> FSeen;
};

} // namespace

TEST(WinFolderWalk, RulesLeaveOutNamesPathsHiddenEntriesAndTaggedCaches)
{
    TTestTree tree("walk-rules");
    for (const char* folder : {"keep", "node_modules", "build", "build\\tmp", ".hidden", "cache", "badcache"})
        MakeFolder(tree / folder);
    WriteBytes(tree / "keep\\a.bin", 100);
    WriteBytes(tree / "keep\\b.o", 200);
    WriteBytes(tree / "node_modules\\x.js", 300);
    WriteBytes(tree / "build\\tmp\\t.bin", 400);
    WriteBytes(tree / "build\\out.bin", 5);
    WriteBytes(tree / ".hidden\\h.bin", 600);
    WriteBytes(tree / ".dot", 7);
    WriteBytes(tree / "cache\\blob", 800);
    // A tag with the matching signature makes cache an excluded folder.
    PutFile(tree / "cache\\CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc55");
    WriteBytes(tree / "badcache\\blob", 9);
    // Its last character differs, so badcache is not taken as tagged and its tag file is counted
    // like any file.
    PutFile(tree / "badcache\\CACHEDIR.TAG", "Signature: 8a477f597d28d172789f06886806bc5X");

    const auto names = std::make_shared<TNamesAndBuildTmp>(std::set<std::string>{"node_modules", "b.o"});
    // Hidden leaves out names beginning with a dot (.hidden, .dot); CacheTags leaves out folders
    // holding a valid tag; StartPath, with forward slashes, is what the name rule sees as the
    // start.
    TWalkRules rules{.Names = names, .StartPath = "T:/walk-rules", .Hidden = true, .CacheTags = true};
    const std::atomic<bool> stopped{false};
    const TFolderWalk walk = WalkFolderTree(tree.Root(), stopped, {.Threads = 1, .KeepEntries = true, .Rules = rules});
    ASSERT_EQ(walk.FStart, TWalkStart::wsFolder);
    // The start totals a.bin 100, out.bin 5, badcache's blob 9 and its 43-byte tag file (11
    // characters of "Signature: " plus 32). node_modules, b.o, build\tmp, .hidden, .dot and cache
    // add nothing.
    EXPECT_EQ(TotalsOf(walk),
              (std::map<std::string, std::int64_t>{
                  {"", 100 + 5 + 9 + 43}, {"keep", 100}, {"build", 5}, {"badcache", 9 + 43}}));
    std::map<std::string, TFolderState> states;
    // Starts at 1 to skip the start, whose name is empty.
    for (std::size_t i = 1; i < walk.FFolders.size(); ++i)
        states[walk.FFolders[i].FName] = walk.FFolderFacts[i].State;
    for (const char* gone : {"node_modules", "tmp", ".hidden", "cache"})
        EXPECT_EQ(states[gone], TFolderState::fsExcluded) << gone;
    // The bad tag leaves badcache walked as usual.
    EXPECT_EQ(states["badcache"], TFolderState::fsListed);
    std::set<std::string> excluded;
    for (std::size_t folder = 0; folder < walk.FFolders.size(); ++folder)
        walk.FEntries.VisitFolder(folder, [&](TEntryPlace aPlace) {
            const TWalkEntry entry = walk.FEntries.Entry(aPlace);
            if (entry.Kind == TEntryKind::ekExcluded)
                excluded.insert(std::string(entry.Name));
        });
    // Only files show up as excluded entries; excluded folders are marked by their state instead.
    EXPECT_EQ(excluded, (std::set<std::string>{".dot", "b.o"}));
    // The path reaches the rule as StartPath plus "/build"; on failure the first path seen is
    // shown.
    EXPECT_TRUE(names->FPaths.count("T:/walk-rules/build")) << *names->FPaths.begin();
    // The tag check looks at the tag file's contents, not just its name.
    EXPECT_TRUE(FolderHoldsCacheDirTag(tree / "cache"));
    EXPECT_FALSE(FolderHoldsCacheDirTag(tree / "badcache"));
}
