// SPDX-License-Identifier: GPL-3.0-or-later
// Move to Trash on Windows, under wine: the check of the collected item before the shell sees it
// (missing, another kind, a reparse point made by fixtures/reparse.sh and aimed at a decoy folder),
// and the move into the Recycle Bin as far as wine's shell carries it out. Trees that the tests
// change are built by the test itself under T:\.
#include "platform/LongPath.h"
#include "platform/Trash.h"
#include "platform/windows/WinString.h"
#include "windows/WinTestFiles.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

const std::string kLongDrive = "\\\\?\\" + std::string(QUARVEL_FIXTURE_DRIVE); // "\\?\T:"
const std::string kReparse = kLongDrive + "\\reparse";                         // made by fixtures/reparse.sh

bool Exists(const std::string& aPath) { return ::GetFileAttributesW(Widen(aPath).c_str()) != INVALID_FILE_ATTRIBUTES; }

// A fresh folder under T:\ for one test, removed at its end.
class TTestTree {
public:
    explicit TTestTree(const std::string& aName) : FRoot(kLongDrive + "\\" + aName)
    {
        RemoveTree(FRoot);
        ::CreateDirectoryW(Widen(FRoot).c_str(), nullptr);
    }
    ~TTestTree() { RemoveTree(FRoot); }
    std::string operator/(const std::string& aRelative) const { return FRoot + "\\" + aRelative; }

private:
    std::string FRoot;
};

} // namespace

TEST(WinTrash, ItemsThatAreNotWhatWasCollectedAreLeftAlone)
{
    TTestTree tree("trash-kinds");
    ASSERT_TRUE(::CreateDirectoryW(Widen(tree / "folder").c_str(), nullptr));
    PutFile(tree / "folder\\file.txt", "kept");

    struct TCase {
        std::string FPath;
        bool FFolder;
        TTrashOutcome FOutcome;
    };
    const TCase cases[] = {
        {tree / "gone.txt", false, TTrashOutcome::toMissing},
        {tree / "nothere\\gone.txt", false, TTrashOutcome::toMissing},
        {tree / "folder\\file.txt", true, TTrashOutcome::toKindChanged},
        {tree / "folder", false, TTrashOutcome::toKindChanged},
        {RemoveLongPathPrefix(tree / "folder"), false, TTrashOutcome::toKindChanged},
        {kReparse + "\\del\\link", true, TTrashOutcome::toLink},
        {kReparse + "\\del\\link\\keep1.bin", false, TTrashOutcome::toLink},
    };
    for (const TCase& c : cases) {
        const TTrashResult result = MoveToTrash(c.FPath, c.FFolder);
        EXPECT_EQ(result.Outcome, c.FOutcome) << c.FPath;
        EXPECT_EQ(result.Code, 0) << c.FPath;
        EXPECT_TRUE(result.TrashPath.empty()) << c.FPath;
    }
    EXPECT_EQ(ReadAll(tree / "folder\\file.txt"), "kept");
    EXPECT_TRUE(Exists(kReparse + "\\del\\link"));
    EXPECT_EQ(ReadAll(kReparse + "\\decoy\\keep1.bin").size(), 1000U);
}

TEST(WinTrash, FileAndFolderGoToTheRecycleBinOrStayWhole)
{
    TTestTree tree("trash-move");
    PutFile(tree / "file.txt", "bytes");
    ASSERT_TRUE(::CreateDirectoryW(Widen(tree / "folder").c_str(), nullptr));
    PutFile(tree / "folder\\inner.txt", "inner");

    const TTrashResult file = MoveToTrash(tree / "file.txt", false);
    const TTrashResult folder = MoveToTrash(tree / "folder", true);
    if (file.Outcome == TTrashOutcome::toFailed && file.Code == ENOSYS) {
        // wine 8's IFileOperation answers E_NOTIMPL to every call (SetOperationFlags, Advise,
        // DeleteItem, PerformOperations): nothing can be recycled, and nothing may be lost.
        EXPECT_EQ(folder.Outcome, TTrashOutcome::toFailed);
        EXPECT_EQ(folder.Code, ENOSYS);
        EXPECT_EQ(ReadAll(tree / "file.txt"), "bytes");
        EXPECT_EQ(ReadAll(tree / "folder\\inner.txt"), "inner");
        GTEST_SKIP() << "this wine's IFileOperation is a stub (E_NOTIMPL): the move into the Recycle Bin is "
                        "not tried here; both items were left whole";
    }
    EXPECT_EQ(file.Outcome, TTrashOutcome::toTrashed) << file.Code;
    EXPECT_EQ(folder.Outcome, TTrashOutcome::toTrashed) << folder.Code;
    EXPECT_FALSE(Exists(tree / "file.txt"));
    EXPECT_FALSE(Exists(tree / "folder"));
    if (!file.TrashPath.empty()) {
        EXPECT_EQ(ReadAll(file.TrashPath), "bytes");
    }
}
