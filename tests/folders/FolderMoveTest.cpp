// SPDX-License-Identifier: GPL-3.0-or-later
// Moving a known folder with its contents where it can go wrong: another drive mounted inside the
// folder, a failure half-way (by rename, by copy, and onto a real second file system), an undo that
// fails too, a clash, a read-only or full target, sources that cannot be removed; the user's text
// and the log of each. Every tree lies in the test's temporary home folder and is compared byte for
// byte; mounts are made in a child with a mount namespace of its own, and the cases that need the
// system to refuse run in a child as the unprivileged user "nobody".
#include "platform/linux/FolderMove.h"
#include "engine/core/AppLog.h"
#include "engine/folders/KnownFolders.h"
#include "engine/folders/RelocateMessage.h"
#include "platform/linux/KnownFoldersLinux.h"

#include "FolderTestHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

using namespace foldertest;

namespace {

std::string Errno(int aError) { return std::strerror(aError); }

// A result across the pipe from a child: one field a line.
std::string Encode(const TRelocateResult& aResult)
{
    std::ostringstream out;
    out << "outcome " << static_cast<int>(aResult.Outcome) << "\nerror " << aResult.Error << "\npath " << aResult.Path
        << "\nold " << aResult.OldPlace << "\n";
    const auto items = [&out](const char* aKey, const std::vector<TRelocateItem>& aItems) {
        for (const TRelocateItem& item : aItems)
            out << aKey << " " << item.Error << " " << item.Path << "\n";
    };
    items("only", aResult.OnlyInNewPlace);
    items("both", aResult.CopiesInNewPlace);
    items("left", aResult.LeftInOldPlace);
    return out.str();
}

TRelocateResult Decode(const std::string& aText)
{
    TRelocateResult r;
    std::istringstream in(aText);
    std::string key;
    while (in >> key) {
        in.get();
        std::string rest;
        if (key == "only" || key == "both" || key == "left") {
            TRelocateItem item;
            in >> item.Error;
            in.get();
            std::getline(in, item.Path);
            (key == "only" ? r.OnlyInNewPlace : key == "both" ? r.CopiesInNewPlace : r.LeftInOldPlace).push_back(item);
            continue;
        }
        std::getline(in, rest);
        if (key == "outcome")
            r.Outcome = static_cast<TRelocateOutcome>(std::stoi(rest));
        else if (key == "error")
            r.Error = std::stoi(rest);
        else if (key == "path")
            r.Path = rest;
        else if (key == "old")
            r.OldPlace = rest;
    }
    return r;
}

std::vector<std::string> Paths(const std::vector<TRelocateItem>& aItems, int aError)
{
    std::vector<std::string> paths;
    for (const TRelocateItem& item : aItems) {
        EXPECT_EQ(item.Error, aError) << item.Path;
        paths.push_back(item.Path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class FolderMoveTest : public KnownFoldersHome {
protected:
    void SetUp() override
    {
        KnownFoldersHome::SetUp();
        Write(Config(), "# mine\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
        // Six files on three levels (one larger than a copy buffer, one empty), a link, an empty folder.
        Write(H("Docs/a.txt"), "alpha");
        Write(H("Docs/b.bin"), std::string(70000, '\x01'));
        Write(H("Docs/e.txt"), "");
        Write(H("Docs/f.txt"), "phi");
        Write(H("Docs/sub/c.txt"), "gamma");
        Write(H("Docs/sub/deeper/d.txt"), "delta");
        fs::create_symlink("a.txt", H("Docs/link"));
        fs::create_directories(H("Docs/empty"));
        ::chmod(H("Docs/sub").c_str(), 0750);
        FDocs = Snapshot(H("Docs"));
    }

    TRelocateResult MoveDocs(const std::string& aTarget, const TMoveOptions& aOptions = {}) const
    {
        return RelocateUserDir("DOCUMENTS", RelocationFlags(true), aTarget, aOptions);
    }

    // The move, as "nobody", in a child; the file system keeps what it did.
    TRelocateResult MoveDocsAsNobody(const std::string& aTarget, const TMoveOptions& aOptions)
    {
        const std::string out = RunInChild([&]() -> std::string {
            if (!BecomeNobody())
                return "skip";
            return Encode(MoveDocs(aTarget, aOptions));
        });
        if (out == "skip")
            FSkipped = true;
        return Decode(out);
    }

    // Lets "nobody" work in the home folder.
    void ShareHome() const
    {
        ::chmod(FHome.c_str(), 0755);
        GiveToNobody(FHome);
    }

    // Every entry of the documents as they were is in exactly one of aOld and aNew, unchanged
    // (entries inside a folder that moved whole are found in it).
    std::string Lost(const std::string& aOld, const std::string& aNew) const
    {
        const auto old = Snapshot(aOld);
        const auto moved = Snapshot(aNew);
        std::string out;
        for (const auto& [path, what] : FDocs) {
            if (path.empty() || path.back() == '/')
                continue;
            const auto a = old.find(path);
            const auto b = moved.find(path);
            const int found = int(a != old.end() && a->second == what) + int(b != moved.end() && b->second == what);
            if (found != 1)
                out += path + " found " + std::to_string(found) + " times\n";
        }
        return out;
    }

    std::map<std::string, std::string> FDocs; // the documents before the move
    bool FSkipped = false;
};

} // namespace

TEST(MountPointsInside, OnlyMountsStrictlyInsideTheFolder)
{
    std::vector<TMountEntry> table;
    for (const char* point : {"/", "/home", "/home/ann/Docs", "/home/ann/Docs/usb", "/home/ann/Docs2/x",
                              "/home/ann/Docs/a/b", "/home/ann/Docs/usb", "/home/ann/Doc"}) {
        table.emplace_back();
        table.back().MountPoint = point;
    }
    EXPECT_EQ(MountPointsInside(table, "/home/ann/Docs"),
              (std::vector<std::string>{"/home/ann/Docs/usb", "/home/ann/Docs/a/b"}));
    EXPECT_EQ(MountPointsInside(table, "/home/ann/Docs/usb"), std::vector<std::string>{});
    EXPECT_EQ(MountPointsInside(table, "/").size(), 6U); // each once
}

// A drive mounted inside the folder (a USB disk at ~/Docs/usb, a card deeper down, a folder of the
// same drive bound in) refuses the move before anything changes, with the mount table and, for
// mounts the table does not show, with the device of every entry alone.
TEST_F(FolderMoveTest, AFolderWithADriveMountedInsideIsNotMoved)
{
    fs::create_directories(H("outside"));
    Write(H("outside/precious"), "not to be moved");
    const std::string out = RunInChild([&]() -> std::string {
        if (!PrivateMounts())
            return "skip: no private mount namespace";
        std::string report;
        for (const std::string point : {"Docs/usb", "Docs/sub/deeper/card", "Docs/bind"}) {
            fs::create_directories(H(point));
            const bool bind = point == "Docs/bind";
            if (::mount(bind ? H("outside").c_str() : "tmpfs", H(point).c_str(), bind ? nullptr : "tmpfs",
                        bind ? MS_BIND : 0, bind ? nullptr : "size=1m") != 0)
                return "skip: mounting is not permitted";
            if (!bind)
                Write(H(point + "/on-the-drive"), "drive's own");
            const auto before = Snapshot(FHome);
            for (const bool table : {true, false}) {
                TMoveOptions options;
                if (!table)
                    options.MountTable = [] { return std::string(); };
                for (const bool copy : {false, true}) {
                    options.ForceCopy = copy;
                    const TRelocateResult r = MoveDocs(H("Target"), options);
                    report += point + (table ? " table" : " device") + (copy ? " copy: " : ": ") +
                        std::to_string(static_cast<int>(r.Outcome)) + " " + RelocateMessage(r) + "\n" +
                        Differences(before, Snapshot(FHome));
                }
            }
            ::umount2(H(point).c_str(), MNT_DETACH);
            fs::remove(H(point));
        }
        return report;
    });
    if (out.starts_with("skip"))
        GTEST_SKIP() << out;
    std::string expected;
    for (const std::string point : {"Docs/usb", "Docs/sub/deeper/card", "Docs/bind"})
        for (const char* how : {" table: ", " table copy: ", " device: ", " device copy: "})
            expected += point + how + std::to_string(static_cast<int>(TRelocateOutcome::roMountInside)) + " " +
                H(point) + " is the mount point of another drive; unmount it first\n";
    EXPECT_EQ(out, expected);
    EXPECT_EQ(Snapshot(H("Docs")), FDocs);
    EXPECT_EQ(Read(H("outside/precious")), "not to be moved");
}

// The mount table is read on its own account: a mount it lists is refused even where the walk would
// not notice one, named below the folder as the user's settings name it (here through a link).
TEST_F(FolderMoveTest, TheMountTableAloneStopsTheMove)
{
    fs::create_symlink(H("Docs"), H("DocsLink"));
    for (const char* docs : {"Docs", "DocsLink"}) {
        SCOPED_TRACE(docs);
        Write(Config(), std::string("XDG_DOCUMENTS_DIR=\"$HOME/") + docs + "\"\n");
        const auto before = Snapshot(FHome);
        TMoveOptions options;
        const std::string real = fs::canonical(H("Docs")).string();
        options.MountTable = [&real] { return "36 25 98:0 / " + real + "/sub/deeper rw - ext4 /dev/sdz1 rw\n"; };
        const TRelocateResult r = MoveDocs(H("Target"), options);
        EXPECT_EQ(r.Outcome, TRelocateOutcome::roMountInside);
        EXPECT_EQ(r.Path, H(docs) + "/sub/deeper");
        EXPECT_EQ(Differences(before, Snapshot(FHome)), "");
    }
}

// A drive mounted on the folder itself is the folder: its contents are copied to the new place.
TEST_F(FolderMoveTest, ADriveMountedOnTheFolderItselfHasItsContentsMoved)
{
    const std::string out = RunInChild([&]() -> std::string {
        if (!PrivateMounts() || ::mount("tmpfs", H("Docs").c_str(), "tmpfs", 0, "size=1m") != 0)
            return "skip: mounting a tmpfs is not permitted";
        Write(H("Docs/on-the-drive.txt"), "drive");
        Write(H("Docs/folder/inner.txt"), "inner");
        const TRelocateResult r = MoveDocs(H("Target"));
        return RelocateMessage(r) + "\n" + PathOf("DOCUMENTS") + "\n" + Read(H("Target/on-the-drive.txt")) + " " +
            Read(H("Target/folder/inner.txt")) + "\n" + std::to_string(Snapshot(H("Docs")).size());
    });
    if (out.starts_with("skip"))
        GTEST_SKIP() << out;
    EXPECT_EQ(out, "Operation completed successfully\n" + H("Target") + "\ndrive inner\n1"); // the drive stays, empty
}

// A copy that fails on the third of six files (on one file system made to copy, and onto a real
// second file system) leaves everything as it was: the sources, the target's own content, the
// settings; the folders the move made are gone again.
TEST_F(FolderMoveTest, ACopyThatFailsHalfWayIsUndone)
{
    Write(H("Target/keep.txt"), "target's own");
    Write(H("Target/sub/theirs.txt"), "merged into");
    const auto before = Snapshot(FHome);
    TMoveOptions options;
    options.ForceCopy = true;
    std::vector<std::string> copied;
    options.BeforeCopy = [&copied](const std::string& aRel) {
        copied.push_back(aRel);
        return copied.size() == 3 ? EIO : 0;
    };
    const TRelocateResult r = MoveDocs(H("Target"), options);
    ASSERT_EQ(copied.size(), 3U);
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roUndone);
    EXPECT_EQ(r.Path, H("Docs/" + copied[2]));
    EXPECT_EQ(Differences(before, Snapshot(FHome)), "");
    EXPECT_EQ(RelocateMessage(r),
              "The folder could not be moved: " + Errno(EIO) + ": " + H("Docs/" + copied[2]) +
                  ". Everything is back in its old place.");

    // Onto a second drive that runs out of room half-way (no inodes left, bytes enough): the full
    // drive is named by the target folder.
    fs::create_directories(H("Mnt"));
    const std::string out = RunInChild([&]() -> std::string {
        if (!PrivateMounts() || ::mount("tmpfs", H("Mnt").c_str(), "tmpfs", 0, "size=4m,nr_inodes=8") != 0)
            return "skip: mounting a tmpfs is not permitted";
        Write(H("Mnt/keep.txt"), "the drive's own");
        const auto mounted = Snapshot(FHome);
        const TRelocateResult undone = MoveDocs(H("Mnt/New/Docs"));
        return RelocateMessage(undone) + "\n" + Differences(mounted, Snapshot(FHome));
    });
    if (out.starts_with("skip"))
        GTEST_SKIP() << out;
    EXPECT_EQ(out,
              "The folder could not be moved: " + Errno(ENOSPC) + ": " + H("Mnt/New/Docs") +
                  ". Everything is back in its old place.\n");
}

// On one file system the entries are renamed; a refusal of the third puts the first two back by
// renaming them again (the same files, not copies), and the folders made for the target go.
TEST_F(FolderMoveTest, ARenameThatFailsHalfWayIsReversed)
{
    std::map<std::string, ino_t> inodes;
    for (const auto& entry : fs::directory_iterator(H("Docs"))) {
        struct stat st {};
        ::lstat(entry.path().c_str(), &st);
        inodes[entry.path().filename().string()] = st.st_ino;
    }
    const auto before = Snapshot(FHome);
    TMoveOptions options;
    std::vector<std::string> renamed;
    options.BeforeRename = [&renamed](const std::string& aRel) {
        renamed.push_back(aRel);
        return renamed.size() == 3 ? EACCES : 0;
    };
    const TRelocateResult r = MoveDocs(H("new/place/Docs"), options);
    ASSERT_EQ(renamed.size(), 3U);
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roUndone);
    EXPECT_EQ(Differences(before, Snapshot(FHome)), "");
    for (const auto& [name, ino] : inodes) {
        struct stat st {};
        ::lstat(H("Docs/" + name).c_str(), &st);
        EXPECT_EQ(st.st_ino, ino) << name;
    }
    EXPECT_EQ(RelocateMessage(r),
              "The folder could not be moved: " + Errno(EACCES) + ": " + H("Docs/" + renamed[2]) +
                  ". Everything is back in its old place.");
}

// When putting back fails too, nothing is deleted and the text says which items are where: moved
// items that cannot go back are only in the new place; copies that cannot be removed are in both.
TEST_F(FolderMoveTest, AnUndoThatFailsTooSaysWhereEverythingIs)
{
    fs::create_directories(H("Target"));
    ShareHome();
    const std::string settings = Read(Config());

    // Renames: the old folder is made read-only just before the third entry fails.
    TMoveOptions options;
    int count = 0;
    const std::string docs = H("Docs");
    const fs::perms docsMode = fs::status(docs).permissions();
    options.BeforeRename = [&count, &docs](const std::string&) {
        if (++count < 3)
            return 0;
        ::chmod(docs.c_str(), 0555);
        return EIO;
    };
    TRelocateResult r = MoveDocsAsNobody(H("Target"), options);
    if (FSkipped)
        GTEST_SKIP() << "cannot become nobody";
    fs::permissions(docs, docsMode);
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roUndoFailed);
    EXPECT_EQ(r.Error, EIO);
    const std::vector<std::string> only = Paths(r.OnlyInNewPlace, EACCES);
    ASSERT_EQ(only.size(), 2U);
    for (const std::string& path : only) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;
        EXPECT_FALSE(fs::exists(fs::symlink_status(H("Docs/" + fs::path(path).filename().string())))) << path;
    }
    EXPECT_EQ(r.CopiesInNewPlace.size(), 0U);
    EXPECT_EQ(Lost(H("Docs"), H("Target")), "");
    EXPECT_EQ(Read(Config()), settings);
    const std::string text = RelocateMessage(r);
    EXPECT_TRUE(text.starts_with("The folder could not be moved: " + Errno(EIO) + ": ")) << text;
    EXPECT_NE(text.find(". Not everything could be put back, but nothing was deleted.\n\n"
                        "These items are only in the new place:\n" +
                        r.OnlyInNewPlace[0].Path + "\n" + r.OnlyInNewPlace[1].Path +
                        "\n\nEverything else is in its old place: " + H("Docs")),
              std::string::npos)
        << text;

    // Copies: the new place is made read-only just before the third copy fails.
    for (const std::string& path : only)
        fs::rename(path, H("Docs/" + fs::path(path).filename().string()));
    ASSERT_EQ(Snapshot(H("Docs")), FDocs);
    count = 0;
    const std::string target = H("Target");
    options.BeforeRename = nullptr;
    options.ForceCopy = true;
    options.BeforeCopy = [&count, &target](const std::string&) {
        if (++count < 3)
            return 0;
        for (const auto& entry : fs::recursive_directory_iterator(target))
            if (entry.is_directory() && !entry.is_symlink())
                ::chmod(entry.path().c_str(), 0555);
        ::chmod(target.c_str(), 0555);
        return EIO;
    };
    r = MoveDocsAsNobody(H("Target"), options);
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roUndoFailed);
    // The two files copied before, and any link copied meanwhile.
    const std::vector<std::string> both = Paths(r.CopiesInNewPlace, EACCES);
    EXPECT_GE(both.size(), 2U);
    EXPECT_EQ(r.OnlyInNewPlace.size(), 0U);
    EXPECT_EQ(Snapshot(H("Docs")), FDocs); // the originals, complete
    for (const std::string& path : both)
        EXPECT_EQ(Snapshot(path), Snapshot(H("Docs/" + path.substr(target.size() + 1)))) << path;
    EXPECT_EQ(Read(Config()), settings);
    ASSERT_FALSE(r.CopiesInNewPlace.empty());
    EXPECT_NE(
        RelocateMessage(r).find("These items are in both places (the originals in the old place are complete):\n" +
                                r.CopiesInNewPlace[0].Path + "\n"),
        std::string::npos);
}

// A clash names the existing item in the new place, also when it appears during the move: the move
// is then undone and the item that was there is left as it was.
TEST_F(FolderMoveTest, AClashThatAppearsDuringTheMoveIsUndone)
{
    fs::create_directories(H("Target"));
    TMoveOptions options;
    std::vector<std::string> renamed;
    std::set<std::string> decoys;
    options.BeforeRename = [&](const std::string& aRel) {
        if (renamed.empty()) // the first entry goes; every other name is taken meanwhile
            for (const auto& entry : fs::directory_iterator(H("Docs")))
                if (const std::string name = entry.path().filename().string(); name != aRel) {
                    Write(H("Target/" + name), "decoy " + name);
                    decoys.insert(name);
                }
        renamed.push_back(aRel);
        return 0;
    };
    const TRelocateResult r = MoveDocs(H("Target"), options);
    ASSERT_EQ(renamed.size(), 2U);
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roUndone);
    EXPECT_EQ(r.Path, H("Target/" + renamed[1]));
    EXPECT_EQ(RelocateMessage(r),
              "The folder could not be moved: " + Errno(EEXIST) + ": " + H("Target/" + renamed[1]) +
                  ". Everything is back in its old place.");
    EXPECT_EQ(Snapshot(H("Docs")), FDocs);
    std::set<std::string> inTarget;
    for (const auto& entry : fs::directory_iterator(H("Target"))) {
        const std::string name = entry.path().filename().string();
        inTarget.insert(name);
        EXPECT_EQ(Read(entry.path().string()), "decoy " + name);
    }
    EXPECT_EQ(inTarget, decoys);
}

// A target that cannot be written is named, not the entry that was to go there; so is a full one.
TEST_F(FolderMoveTest, AReadOnlyTargetIsNamed)
{
    fs::create_directories(H("Target"));
    fs::create_directories(H("Locked"));
    ShareHome();
    ::chmod(H("Target").c_str(), 0555);
    ::chmod(H("Locked").c_str(), 0555);
    const auto before = Snapshot(FHome);
    struct TCase {
        const char* Target;
        bool Copy;
        TRelocateOutcome Outcome;
    };
    for (const TCase& c :
         {TCase{"Target", false, TRelocateOutcome::roUndone}, TCase{"Target", true, TRelocateOutcome::roUndone},
          TCase{"Locked/New", false, TRelocateOutcome::roSystemError}}) {
        SCOPED_TRACE(std::string(c.Target) + (c.Copy ? " copy" : ""));
        TMoveOptions options;
        options.ForceCopy = c.Copy;
        const TRelocateResult r = MoveDocsAsNobody(H(c.Target), options);
        if (FSkipped)
            GTEST_SKIP() << "cannot become nobody";
        EXPECT_EQ(r.Outcome, c.Outcome);
        EXPECT_EQ(r.Error, EACCES);
        EXPECT_EQ(r.Path, H(c.Target));
        EXPECT_EQ(Differences(before, Snapshot(FHome)), "");
    }

    // A read-only drive.
    fs::create_directories(H("Ro"));
    const std::string out = RunInChild([&]() -> std::string {
        if (!PrivateMounts() || ::mount("tmpfs", H("Ro").c_str(), "tmpfs", 0, "size=1m") != 0 ||
            ::mount(nullptr, H("Ro").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return "skip: mounting a read-only tmpfs is not permitted";
        const auto mounted = Snapshot(FHome);
        std::string report;
        for (const char* target : {"Ro", "Ro/New"})
            report += RelocateMessage(MoveDocs(H(target))) + "\n";
        return report + Differences(mounted, Snapshot(FHome));
    });
    if (out.starts_with("skip"))
        GTEST_SKIP() << out;
    EXPECT_EQ(out,
              "The folder could not be moved: " + Errno(EROFS) + ": " + H("Ro") +
                  ". Everything is back in its old place.\n"
                  "The folder could not be moved: " +
                  Errno(EROFS) + ": " + H("Ro/New") + ".\n");
}

// Once the new place is in the settings, a source that cannot be removed stays where it is and is
// reported; its copy is complete, and the folders the move made have the modes of the old ones.
TEST_F(FolderMoveTest, SourcesThatCannotBeRemovedAreReported)
{
    ::chmod(H("Docs/sub").c_str(), 0555);
    FDocs = Snapshot(H("Docs"));
    ShareHome();
    TMoveOptions options;
    options.ForceCopy = true;
    const TRelocateResult r = MoveDocsAsNobody(H("Target"), options);
    if (FSkipped)
        GTEST_SKIP() << "cannot become nobody";
    EXPECT_EQ(r.Outcome, TRelocateOutcome::roMovedSourcesLeft);
    EXPECT_EQ(Paths(r.LeftInOldPlace, EACCES), (std::vector<std::string>{H("Docs/sub/c.txt"), H("Docs/sub/deeper")}));
    EXPECT_EQ(PathOf("DOCUMENTS"), H("Target"));
    EXPECT_EQ(Snapshot(H("Target")), FDocs);
    EXPECT_EQ(Read(H("Docs/sub/c.txt")), "gamma");
    EXPECT_EQ(RelocateMessage(r),
              "The folder was moved, but these items could not be removed from the old place; their copies in the "
              "new place are complete:\n" +
                  r.LeftInOldPlace[0].Path + "\n" + r.LeftInOldPlace[1].Path);
}

// The bytes in their new place grow to the bytes of all the folder's files, whether the files are
// copied (piece by piece), renamed (a folder whole) or merged into a folder of the same name.
TEST_F(FolderMoveTest, ProgressGrowsToTheTotal)
{
    const std::uint64_t total = 5 + 70000 + 0 + 3 + 5 + 5;
    const struct {
        const char* Name;
        bool Copy;
        bool Merge;
    } cases[] = {{"renamed", false, false}, {"copied", true, false}, {"merged", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (&c != cases)
            SetUp(); // the documents again, in their old place
        const std::string target = H(std::string("Target-") + c.Name);
        if (c.Merge)
            fs::create_directories(target + "/sub");
        std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
        TMoveOptions options;
        options.ForceCopy = c.Copy;
        options.Progress = [&told](std::uint64_t aDone, std::uint64_t aTotal) { told.emplace_back(aDone, aTotal); };
        ASSERT_EQ(MoveDocs(target, options).Outcome, TRelocateOutcome::roMoved);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front(), (std::pair<std::uint64_t, std::uint64_t>{0, total}));
        EXPECT_EQ(told.back(), (std::pair<std::uint64_t, std::uint64_t>{total, total}));
        for (std::size_t i = 1; i < told.size(); ++i) {
            EXPECT_LE(told[i - 1].first, told[i].first);
            EXPECT_EQ(told[i].second, total);
        }
        // The large file comes over in pieces of the copy buffer, each told on its own.
        bool piece = false;
        for (std::size_t i = 1; i < told.size(); ++i)
            piece = piece || told[i].first - told[i - 1].first == 65536;
        EXPECT_EQ(piece, c.Copy);
    }
}

// The request, the outcome, and each failure with its path and reason go to the day's log.
TEST_F(FolderMoveTest, EveryMoveIsLogged)
{
    AppLog().Initialize("Quarvel", "qrv", H("logs"), 0, TLogLevel::All);
    const auto platformMove = [](const TMoveOptions& aOptions) {
        return [aOptions](const std::string& aGuid, std::uint32_t aFlags, const std::string& aPath,
                          const TMoveProgress&) { return RelocateUserDir(aGuid, aFlags, aPath, aOptions); };
    };
    TMoveOptions failing;
    failing.BeforeRename = [](const std::string& aRel) { return aRel == "f.txt" ? EIO : 0; };
    EXPECT_EQ(RelocateAndLog(platformMove(failing), "DOCUMENTS", RelocationFlags(true), H("Target")).Outcome,
              TRelocateOutcome::roUndone);
    EXPECT_TRUE(RelocateAndLog(platformMove({}), "DOCUMENTS", RelocationFlags(false), H("Papers")).Succeeded());
    TRelocateResult standIn;
    standIn.Outcome = TRelocateOutcome::roUndoFailed;
    standIn.Error = ENOSPC;
    standIn.Path = "/new";
    standIn.OldPlace = "/old";
    standIn.OnlyInNewPlace = {{"/new/a", EACCES}};
    standIn.CopiesInNewPlace = {{"/new/b", EROFS}};
    RelocateAndLog(
        [&standIn](const std::string&, std::uint32_t, const std::string&, const TMoveProgress&) { return standIn; },
        "MUSIC", RelocationFlags(true), "/new");
    AppLog().Commit();
    const std::string file = AppLog().LogFileName();
    AppLog().Initialize("Quarvel", "qrv", H("logs"), 0, TLogLevel::None);

    std::string log;
    for (const char c : Read(file)) // the entries are UTF-16 LE; these are ASCII
        if (c != '\0')
            log += c;
    const std::string expected[] = {
        "[Info]: Folder move requested: DOCUMENTS to \"" + H("Target") + "\", with its contents",
        "[Error]: Folder move of DOCUMENTS from \"" + H("Docs") + "\" to \"" + H("Target") +
            "\": failed, everything was put back in its old place: " + Errno(EIO) + ": \"" + H("Docs/f.txt") + "\"",
        "[Info]: Folder move requested: DOCUMENTS to \"" + H("Papers") + "\", without its contents",
        "[Info]: Folder move of DOCUMENTS from \"" + H("Docs") + "\" to \"" + H("Papers") + "\": done",
        "[Error]: Could not be put back, only in the new place: " + Errno(EACCES) + ": \"/new/a\"",
        "[Error]: Could not be removed from the new place (the original in the old place is complete): " +
            Errno(EROFS) + ": \"/new/b\"",
        "[Error]: Folder move of MUSIC from \"/old\" to \"/new\": failed, and not everything could be put back "
        "(nothing was deleted): " +
            Errno(ENOSPC) + ": \"/new\"",
    };
    std::size_t at = 0;
    for (const std::string& line : expected) {
        const std::size_t found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nin\n" << log;
        at = found == std::string::npos ? at : found;
    }
}

// The user's text for every outcome, built from codes and paths.
TEST(RelocateMessageText, SaysWhatHappenedAndWhere)
{
    const auto result = [](TRelocateOutcome aOutcome, int aError, const std::string& aPath) {
        TRelocateResult r;
        r.Outcome = aOutcome;
        r.Error = aError;
        r.Path = aPath;
        r.OldPlace = "/home/ann/Docs";
        return r;
    };
    TRelocateResult windows = result(TRelocateOutcome::roSystemError, 0, "");
    windows.SystemText = "Access is denied.";
    TRelocateResult many = result(TRelocateOutcome::roMovedSourcesLeft, 0, "");
    for (int i = 0; i < 25; ++i)
        many.LeftInOldPlace.push_back({"/home/ann/Docs/" + std::to_string(i), EACCES});
    std::string manyText = "The folder was moved, but these items could not be removed from the old place; their "
                           "copies in the new place are complete:";
    for (int i = 0; i < 20; ++i)
        manyText += "\n/home/ann/Docs/" + std::to_string(i);
    manyText += "\n... and 5 more (the log lists them all)";

    const std::pair<TRelocateResult, std::string> cases[] = {
        {result(TRelocateOutcome::roMoved, 0, ""), "Operation completed successfully"},
        {result(TRelocateOutcome::roTargetInside, 0, "/home/ann/Docs/in"),
         "The new location lies inside the folder that is moved."},
        {result(TRelocateOutcome::roMountInside, EXDEV, "/home/ann/Docs/usb"),
         "/home/ann/Docs/usb is the mount point of another drive; unmount it first"},
        {result(TRelocateOutcome::roClash, EEXIST, "/t/x"),
         "The folder could not be moved: /t/x already exists in the new location."},
        {result(TRelocateOutcome::roSystemError, EACCES, "/t"),
         "The folder could not be moved: " + Errno(EACCES) + ": /t."},
        {windows, "The folder could not be moved: Access is denied."}, // the system's full stop not doubled
        {result(TRelocateOutcome::roUndone, ENOSPC, "/t"),
         "The folder could not be moved: " + Errno(ENOSPC) + ": /t. Everything is back in its old place."},
        {many, manyText},
    };
    for (const auto& [r, text] : cases)
        EXPECT_EQ(RelocateMessage(r), text);
}
