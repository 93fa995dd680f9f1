// SPDX-License-Identifier: GPL-3.0-or-later
// Move to Trash on real temporary trees. The home trash is $XDG_DATA_HOME/Trash inside the test's
// own tree; trashes at the top of another file system are tried on a tmpfs mounted in a private
// mount namespace of a child (as root; skipped where that is not permitted). Every "outside" is a
// decoy folder inside the tree, compared before and after; the program runs under an alarm.
#include "platform/Trash.h"

#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/TestAlarm.h"
#include "support/TreeSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ListNames;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::Snapshot;
using testsupport::TScopedEnv;
using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace {

bool Exists(const std::string& aPath)
{
    // lstat does not follow links, so a link counts as existing even when its target is missing.
    struct stat st {};
    return ::lstat(aPath.c_str(), &st) == 0;
}

// The permission bits in octal ("700"); "-" when it does not exist.
std::string ModeOf(const std::string& aPath)
{
    struct stat st {};
    // lstat reports a link's own mode. The 07777 mask keeps the setuid, setgid and sticky bits, so
    // a sticky world-writable folder reads "1777".
    if (::lstat(aPath.c_str(), &st) != 0)
        return "-";
    char text[8];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

void MakeDir(const std::string& aPath, mode_t aMode = 0755)
{
    // mkdir's mode is reduced by the umask, so chmod sets aMode afterwards. Only the last folder
    // gets it; the parents made on the way keep the default.
    std::filesystem::create_directories(aPath);
    ::chmod(aPath.c_str(), aMode);
}

// The names in a folder, sorted; empty when it does not exist.
std::vector<std::string> Names(const std::string& aPath)
{
    // O_DIRECTORY makes open fail on a missing path or on something that is not a folder, and both
    // give an empty list.
    const int fd = ::open(aPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::vector<std::string> names = ListNames(fd);
    ::close(fd);
    // Sorting makes comparisons independent of the order in which the folder lists its names.
    std::sort(names.begin(), names.end());
    return names;
}

std::string PercentDecode(const std::string& aText)
{
    std::string out;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        // Each "%XX" becomes the byte with that hex value, so "a%20b" gives "a b". A '%' with
        // fewer than two characters after it is copied as it is.
        if (aText[i] == '%' && i + 2 < aText.size()) {
            out += static_cast<char>(std::stoi(aText.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += aText[i];
        }
    }
    return out;
}

// The Path= value of an info file, checked for the file's whole form; "<bad info>" otherwise.
std::string InfoPath(const std::string& aInfoFile)
{
    // The regex is built only once. regex_match demands the whole text: the header, the Path line,
    // a DeletionDate as YYYY-MM-DDTHH:MM:SS and a final newline, with nothing more. A mismatch
    // returns the text itself so the failing check shows it.
    static const std::regex form(
        "\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    const std::string text = ReadFile(aInfoFile);
    std::smatch match;
    return std::regex_match(text, match, form) ? match[1].str() : "<bad info: " + text + ">";
}

// Each test works in its own tree with XDG_DATA_HOME set to the tree's data folder, so the home
// trash is data/Trash inside the tree.
class TrashLinuxTest : public ::testing::Test {
protected:
    std::string P(const std::string& aRelative) const { return FTree / aRelative; }
    std::string HomeTrash(const std::string& aRelative = "") const
    {
        return P("data/Trash") + (aRelative.empty() ? "" : "/" + aRelative);
    }

    // FTree is declared first because FDataHome's initializer calls P.
    TTempFolder FTree;
    TScopedEnv FDataHome{"XDG_DATA_HOME", P("data")};
};

} // namespace

TEST_F(TrashLinuxTest, FileAndFolderGoToTheHomeTrashWithTheirOriginalPath)
{
    // In the trash the name keeps its raw bytes, while the info file's Path is percent-encoded:
    // blank as %20, '%' as %25, 0xFF as %FF, the é as %C3%A9, '#' as %23 and '?' as %3F.
    const std::string fileName = "a b%\xff\xc3\xa9#?.txt"; // a blank, a percent, a non-UTF-8 byte, an é
    WriteFile(P("docs/" + fileName), "file bytes");
    WriteFile(P("docs/sub/inner"), "inner bytes");

    // The second argument says whether the caller collected a folder.
    const TTrashResult file = MoveToTrash(P("docs/" + fileName), false);
    ASSERT_EQ(file.Outcome, TTrashOutcome::toTrashed) << file.Code;
    EXPECT_EQ(file.Code, 0);
    EXPECT_EQ(file.TrashPath, HomeTrash("files/" + fileName));
    EXPECT_EQ(ReadFile(file.TrashPath), "file bytes");
    EXPECT_FALSE(Exists(P("docs/" + fileName)));
    EXPECT_EQ(InfoPath(HomeTrash("info/" + fileName + ".trashinfo")),
              FTree.Path() + "/docs/a%20b%25%FF%C3%A9%23%3F.txt");

    const TTrashResult folder = MoveToTrash(P("docs/sub"), true);
    ASSERT_EQ(folder.Outcome, TTrashOutcome::toTrashed) << folder.Code;
    EXPECT_EQ(folder.TrashPath, HomeTrash("files/sub"));
    EXPECT_EQ(ReadFile(HomeTrash("files/sub/inner")), "inner bytes");
    EXPECT_FALSE(Exists(P("docs/sub")));
    EXPECT_EQ(InfoPath(HomeTrash("info/sub.trashinfo")), FTree.Path() + "/docs/sub");

    // The trash and the folders above it that were missing are the user's alone.
    for (const std::string& made : {P("data"), HomeTrash(), HomeTrash("files"), HomeTrash("info")})
        EXPECT_EQ(ModeOf(made), "700") << made;
    EXPECT_EQ(ModeOf(HomeTrash("info/sub.trashinfo")), "600");
}

TEST_F(TrashLinuxTest, HomeTrashFallsBackToTheHomeFolderWithoutAnAbsoluteDataHome)
{
    // An unset, empty or relative XDG_DATA_HOME falls back to $HOME/.local/share. The same name is
    // trashed three times, so the later ones get numbers, and only the start of TrashPath is
    // compared.
    TScopedEnv home("HOME", P("home"));
    MakeDir(P("home"));
    for (const std::optional<std::string>& dataHome :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/data")}) {
        FDataHome.Set(dataHome);
        WriteFile(P("item"), "x");
        const TTrashResult result = MoveToTrash(P("item"), false);
        EXPECT_EQ(result.Outcome, TTrashOutcome::toTrashed) << dataHome.value_or("(unset)");
        EXPECT_EQ(result.TrashPath.substr(0, P("home/.local/share/Trash/files/item").size()),
                  P("home/.local/share/Trash/files/item"));
    }
    EXPECT_EQ(Names(P("home/.local/share/Trash/files")), (std::vector<std::string>{"item", "item.2", "item.3"}));
    // The relative value must not have created a folder in the tree.
    EXPECT_FALSE(Exists(P("relative")));
}

TEST_F(TrashLinuxTest, NamesAlreadyInTheTrashGetTheNextNumberAndStayRestorable)
{
    struct TCase {
        std::string FName;
        bool FFolder;
        std::vector<std::string> FTrashNames; // for the same name trashed from three places
    };
    // The number goes before the last extension, so "archive.tar.gz" becomes "archive.tar.2.gz". A
    // name without a dot, or whose only dot leads it as in ".profile", gets the number at the end.
    // So does a folder: "v1.0" is not split.
    const std::vector<TCase> cases = {
        {"photo.jpg", false, {"photo.jpg", "photo.2.jpg", "photo.3.jpg"}},
        {"archive.tar.gz", false, {"archive.tar.gz", "archive.tar.2.gz", "archive.tar.3.gz"}},
        {"README", false, {"README", "README.2", "README.3"}},
        {".profile", false, {".profile", ".profile.2", ".profile.3"}},
        {"v1.0", true, {"v1.0", "v1.0.2", "v1.0.3"}},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> got;
        for (const char* place : {"one", "two", "three"}) {
            const std::string path = P(std::string(place) + "/" + c.FName);
            if (c.FFolder)
                WriteFile(path + "/content", place);
            else
                WriteFile(path, place);
            const TTrashResult result = MoveToTrash(path, c.FFolder);
            ASSERT_EQ(result.Outcome, TTrashOutcome::toTrashed) << c.FName;
            got.push_back(result.TrashPath.substr(HomeTrash("files/").size()));
        }
        EXPECT_EQ(got, c.FTrashNames) << c.FName;
        // Each info file names its own item's place: moving every item back restores them all.
        for (const std::string& name : got) {
            // The three items come from different folders. Decoding each Path and moving the item
            // there brings back every place's content only if each info file names its own item.
            const std::string original = PercentDecode(InfoPath(HomeTrash("info/" + name + ".trashinfo")));
            ASSERT_FALSE(Exists(original)) << original;
            ASSERT_EQ(::rename(HomeTrash("files/" + name).c_str(), original.c_str()), 0) << original;
            ::unlink(HomeTrash("info/" + name + ".trashinfo").c_str());
        }
        for (const char* place : {"one", "two", "three"})
            EXPECT_EQ(ReadFile(P(std::string(place) + "/" + c.FName + (c.FFolder ? "/content" : ""))), place);
    }
}

TEST_F(TrashLinuxTest, EntryInFilesWithoutInfoIsSkippedAndLeftAlone)
{
    // A name counts as taken if it exists in files or has an info file. x.txt is in files without
    // info, and x.2.txt has info without a file, so the new item gets x.3.txt and neither stray
    // entry is touched.
    WriteFile(HomeTrash("files/x.txt"), "orphan");
    MakeDir(HomeTrash("info"));
    WriteFile(HomeTrash("info/x.2.txt.trashinfo"), "someone else's");
    WriteFile(P("x.txt"), "mine");
    const TTrashResult result = MoveToTrash(P("x.txt"), false);
    ASSERT_EQ(result.Outcome, TTrashOutcome::toTrashed);
    EXPECT_EQ(result.TrashPath, HomeTrash("files/x.3.txt"));
    EXPECT_EQ(Names(HomeTrash("files")), (std::vector<std::string>{"x.3.txt", "x.txt"}));
    EXPECT_EQ(Names(HomeTrash("info")), (std::vector<std::string>{"x.2.txt.trashinfo", "x.3.txt.trashinfo"}));
    EXPECT_EQ(ReadFile(HomeTrash("files/x.txt")), "orphan");
    EXPECT_EQ(ReadFile(HomeTrash("info/x.2.txt.trashinfo")), "someone else's");
}

TEST_F(TrashLinuxTest, NamesNearTheLengthLimitAreShortenedAtACharacterBoundary)
{
    std::string longName; // 248 bytes of two-byte characters and an extension: 252 bytes
    for (int i = 0; i < 124; ++i)
        longName += "\xc3\xa9";
    longName += ".txt";
    ASSERT_LE(longName.size(), static_cast<std::size_t>(NAME_MAX));
    std::vector<std::string> got;
    for (const char* place : {"one", "two"}) {
        WriteFile(P(std::string(place) + "/" + longName), place);
        const TTrashResult result = MoveToTrash(P(std::string(place) + "/" + longName), false);
        ASSERT_EQ(result.Outcome, TTrashOutcome::toTrashed) << result.Code;
        got.push_back(result.TrashPath.substr(HomeTrash("files/").size()));
    }
    // The info file adds ".trashinfo", 10 bytes, to the trashed name, and the result must stay
    // within NAME_MAX. 252 + 10 is too long. 241 + 4 + 10 = 255 would fit, but 241 bytes ends
    // inside an é, so the base is cut to 240. With ".2.txt" the same rule gives 238 + 6 + 10 =
    // 254.
    const std::string base = longName.substr(0, 240); // 120 characters
    EXPECT_EQ(got, (std::vector<std::string>{base + ".txt", base.substr(0, 238) + ".2.txt"}));
    for (const std::string& name : got) {
        EXPECT_LE(name.size() + std::string(".trashinfo").size(), static_cast<std::size_t>(NAME_MAX));
        // Shortening changes only the trashed name: the info Path still holds the full original
        // name.
        EXPECT_EQ(PercentDecode(InfoPath(HomeTrash("info/" + name + ".trashinfo"))).substr(FTree.Path().size()),
                  name == got[0] ? "/one/" + longName : "/two/" + longName);
    }
}

TEST_F(TrashLinuxTest, ItemsThatAreNotWhatWasCollectedAreLeftAlone)
{
    WriteFile(P("decoy/precious"), "keep");
    WriteFile(P("decoy/sub/inner"), "keep too");
    WriteFile(P("c/file"), "f");
    MakeDir(P("c/folder"));
    ASSERT_EQ(::symlink(P("decoy").c_str(), P("c/link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink(P("decoy/precious").c_str(), P("c/link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink(P("decoy").c_str(), P("via").c_str()), 0);
    const auto decoy = Snapshot(P("decoy"));
    const auto collected = Snapshot(P("c"));

    struct TCase {
        std::string FPath;
        bool FFolder;
        TTrashOutcome FOutcome;
    };
    // MoveToTrash checks what it finds against what was collected. A file asked for as a folder,
    // or the reverse, is toKindChanged. A link at the end or anywhere above it (via points at the
    // decoy) is toLink. A missing item, a missing parent, or a file used as a parent is toMissing.
    const std::vector<TCase> cases = {
        {"c/file", true, TTrashOutcome::toKindChanged},    {"c/folder", false, TTrashOutcome::toKindChanged},
        {"c/link-to-folder", true, TTrashOutcome::toLink}, {"c/link-to-file", false, TTrashOutcome::toLink},
        {"via/precious", false, TTrashOutcome::toLink},    {"via/sub", true, TTrashOutcome::toLink},
        {"c/gone", false, TTrashOutcome::toMissing},       {"gone/file", false, TTrashOutcome::toMissing},
        {"c/file/below", false, TTrashOutcome::toMissing},
    };
    for (const TCase& c : cases) {
        const TTrashResult result = MoveToTrash(P(c.FPath), c.FFolder);
        EXPECT_EQ(result.Outcome, c.FOutcome) << c.FPath;
        EXPECT_EQ(result.Code, 0) << c.FPath;
        EXPECT_TRUE(result.TrashPath.empty()) << c.FPath;
    }
    EXPECT_EQ(Snapshot(P("decoy")), decoy);
    EXPECT_EQ(Snapshot(P("c")), collected);
    EXPECT_TRUE(Names(HomeTrash("files")).empty());
    EXPECT_TRUE(Names(HomeTrash("info")).empty());
    // A relative path fails, and a path with a ".." component is refused with EINVAL.
    EXPECT_EQ(MoveToTrash("relative/path", false).Outcome, TTrashOutcome::toFailed);
    EXPECT_EQ(MoveToTrash(P("c/../c/file"), false).Code, EINVAL);
}

TEST_F(TrashLinuxTest, PathLongerThanPathMaxIsTrashed)
{
    // No single path to the file fits in PATH_MAX, so the folders are made one 200-byte level at a
    // time with mkdirat and openat from the previous level. The tree's own descriptor is
    // duplicated so that closing dir never closes it.
    const std::string level(200, 'd');
    std::string relative;
    int dir = ::dup(FTree.Fd());
    while (relative.size() <= PATH_MAX) {
        ASSERT_EQ(::mkdirat(dir, level.c_str(), 0755), 0);
        const int next = ::openat(dir, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
        relative += level + "/";
    }
    const int file = ::openat(dir, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "deep", 4), 4);
    ::close(file);

    const TTrashResult result = MoveToTrash(P(relative + "deep.txt"), false);
    EXPECT_EQ(result.Outcome, TTrashOutcome::toTrashed) << result.Code;
    EXPECT_EQ(ReadFile(HomeTrash("files/deep.txt")), "deep");
    // The info file records the whole long path. It holds only 'd' and '/', so nothing is encoded.
    EXPECT_EQ(InfoPath(HomeTrash("info/deep.txt.trashinfo")), P(relative + "deep.txt"));
    struct stat st {};
    // fstatat from the deepest folder shows that the file left its original place.
    EXPECT_NE(::fstatat(dir, "deep.txt", &st, AT_SYMLINK_NOFOLLOW), 0);
    ::close(dir);
}

// Another file system: a tmpfs on mnt, in a child's own mount namespace. Each case prepares the
// tmpfs, trashes one item and describes what it finds; the parent compares the description.
TEST_F(TrashLinuxTest, ItemsOnAnotherFileSystemUseTheTrashAtItsTop)
{
    MakeDir(P("mnt"));
    WriteFile(P("decoy/keep"), "keep");
    const auto decoy = Snapshot(P("decoy"));
    const std::string uid = std::to_string(::geteuid());
    const std::string own = ".Trash-" + uid;

    // What the trash at the top of the tmpfs holds, and whether the item is still in place.
    auto look = [&](const TTrashResult& aResult, const std::string& aItem, const std::string& aTrash) {
        // The outcome is printed as its number, with 0 for toTrashed here. The whole state becomes
        // one string so it can cross from the child and be compared at once; HOME TRASH USED or
        // DECOY CHANGED marks a wrong turn.
        std::string text = "outcome " + std::to_string(static_cast<int>(aResult.Outcome)) + " code " +
            std::to_string(aResult.Code) + (Exists(P(aItem)) ? " in place" : " gone");
        if (aResult.Outcome == TTrashOutcome::toTrashed) {
            // TrashPath loses the tree prefix, giving "/mnt/...", while the info Path is relative
            // to the top of the tmpfs, as in "sub/x.txt".
            text += " at " + aResult.TrashPath.substr(FTree.Path().size());
            text += " mode " + ModeOf(P("mnt/" + aTrash));
            for (const std::string& info : Names(P("mnt/" + aTrash + "/info")))
                text += " Path=" + InfoPath(P("mnt/" + aTrash + "/info/" + info));
        }
        if (!Names(HomeTrash()).empty())
            text += " HOME TRASH USED";
        if (Snapshot(P("decoy")) != decoy)
            text += " DECOY CHANGED";
        return text;
    };

    struct TCase {
        std::string FName;
        std::function<bool()> FSetUp; // false: not possible here
        std::string FItem;
        bool FFolder;
        std::function<std::string(const TTrashResult&)> FLook;
        std::string FExpected;
    };
    // Without .Trash, a .Trash-$uid is made with mode 700. A sticky, world-writable .Trash gets a
    // $uid folder and no .Trash-$uid appears. A .Trash without the sticky bit, or one that is a
    // link, is passed over and stays empty. A .Trash-$uid owned by another uid gives EPERM, and
    // one that is a link gives ENOTDIR. The mount point itself, a read-only tmpfs (EROFS) and a
    // file with another bind-mounted over it are refused too, each leaving the item in place.
    const std::vector<TCase> cases = {
        {"no .Trash: .Trash-$uid is made", [] { return true; }, "mnt/sub/x.txt", false,
         [&](const TTrashResult& r) { return look(r, "mnt/sub/x.txt", own); },
         "outcome 0 code 0 gone at /mnt/" + own + "/files/x.txt mode 700 Path=sub/x.txt"},
        {"a folder goes whole", [] { return true; }, "mnt/sub", true,
         [&](const TTrashResult& r) {
             return look(r, "mnt/sub", own) + " " + ReadFile(P("mnt/" + own + "/files/sub/x.txt"));
         },
         "outcome 0 code 0 gone at /mnt/" + own + "/files/sub mode 700 Path=sub x"},
        {".Trash with the sticky bit: .Trash/$uid",
         [&] { return ::mkdir(P("mnt/.Trash").c_str(), 0) == 0 && ::chmod(P("mnt/.Trash").c_str(), 01777) == 0; },
         "mnt/sub/x.txt", false,
         [&](const TTrashResult& r) {
             // The trailing field shows whether a .Trash-$uid appeared beside .Trash, or "-" when
             // none did.
             return look(r, "mnt/sub/x.txt", ".Trash/" + uid) + " " + (Exists(P("mnt/" + own)) ? own : "-");
         },
         "outcome 0 code 0 gone at /mnt/.Trash/" + uid + "/files/x.txt mode 700 Path=sub/x.txt -"},
        {".Trash without the sticky bit is not used",
         [&] { return ::mkdir(P("mnt/.Trash").c_str(), 0) == 0 && ::chmod(P("mnt/.Trash").c_str(), 0777) == 0; },
         "mnt/sub/x.txt", false,
         [&](const TTrashResult& r) {
             // The trailing count shows that the passed-over .Trash was left empty.
             return look(r, "mnt/sub/x.txt", own) + " " + std::to_string(Names(P("mnt/.Trash")).size());
         },
         "outcome 0 code 0 gone at /mnt/" + own + "/files/x.txt mode 700 Path=sub/x.txt 0"},
        {".Trash that is a link is not used",
         [&] {
             // chmod after mkdir keeps the umask from stripping the sticky bit. The link is
             // relative, so it resolves inside the tmpfs.
             return ::mkdir(P("mnt/elsewhere").c_str(), 0) == 0 && ::chmod(P("mnt/elsewhere").c_str(), 01777) == 0 &&
                 ::symlink("elsewhere", P("mnt/.Trash").c_str()) == 0;
         },
         "mnt/sub/x.txt", false,
         [&](const TTrashResult& r) {
             return look(r, "mnt/sub/x.txt", own) + " " + std::to_string(Names(P("mnt/elsewhere")).size());
         },
         "outcome 0 code 0 gone at /mnt/" + own + "/files/x.txt mode 700 Path=sub/x.txt 0"},
        {".Trash-$uid of another user is not used",
         [&] {
             // chown to another uid fails without privilege, which turns the case into a skip.
             return ::mkdir(P("mnt/" + own).c_str(), 0700) == 0 && ::chown(P("mnt/" + own).c_str(), 65534, 65534) == 0;
         },
         "mnt/sub/x.txt", false,
         [&](const TTrashResult& r) {
             return look(r, "mnt/sub/x.txt", own) + " " + std::to_string(Names(P("mnt/" + own)).size());
         },
         "outcome 5 code " + std::to_string(EPERM) + " in place 0"},
        {".Trash-$uid that is a link is not used",
         [&] { return ::symlink(P("decoy").c_str(), P("mnt/" + own).c_str()) == 0; }, "mnt/sub/x.txt", false,
         [&](const TTrashResult& r) { return look(r, "mnt/sub/x.txt", own); },
         "outcome 5 code " + std::to_string(ENOTDIR) + " in place"},
        {"the collected folder is the mount point", [] { return true; }, "mnt", true,
         [&](const TTrashResult& r) { return look(r, "mnt/sub/x.txt", own); }, "outcome 4 code 0 in place"},
        {"a read-only file system has no trash",
         [&] { return ::mount(nullptr, P("mnt").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; },
         "mnt/sub/x.txt", false, [&](const TTrashResult& r) { return look(r, "mnt/sub/x.txt", own); },
         "outcome 5 code " + std::to_string(EROFS) + " in place"},
        {"a file mounted over another is left alone",
         [&] { return ::mount(P("decoy/keep").c_str(), P("mnt/sub/x.txt").c_str(), nullptr, MS_BIND, nullptr) == 0; },
         "mnt/sub/x.txt", false, [&](const TTrashResult& r) { return look(r, "mnt/sub/x.txt", own); },
         "outcome 4 code 0 in place"},
    };
    for (const TCase& c : cases) {
        // Each case runs in a child that unshares its mount namespace. The tmpfs and whatever is
        // mounted on it vanish with the child, and the next case starts on a fresh one.
        const std::string result = RunInChild([&]() -> std::string {
            // Making every mount private keeps the tmpfs from propagating back into the parent's
            // namespace.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "skip: no private mount namespace";
            if (::mount("tmpfs", P("mnt").c_str(), "tmpfs", 0, "size=1m,mode=755") != 0)
                return "skip: mounting a tmpfs is not permitted";
            WriteFile(P("mnt/sub/x.txt"), "x");
            if (!c.FSetUp())
                return "skip: cannot prepare " + c.FName;
            return c.FLook(MoveToTrash(P(c.FItem), c.FFolder));
        });
        // GTEST_SKIP returns from the test, so the first case that cannot be prepared also skips
        // the cases after it.
        if (result.starts_with("skip"))
            GTEST_SKIP() << result;
        EXPECT_EQ(result, c.FExpected) << c.FName;
    }
    // In the parent, mnt is still the plain empty folder, because everything happened on the
    // child's tmpfs.
    EXPECT_TRUE(Names(P("mnt")).empty()); // the tmpfs was the child's alone
}
