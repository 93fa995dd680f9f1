// SPDX-License-Identifier: GPL-3.0-or-later
// An export written to a file harms nothing: a folder that cannot be exported leaves every kind of
// target as it was, a target that cannot be written is refused before the walk, only a regular
// file (or a link to one) is replaced, a cancelled or failed export leaves the old file and no new
// one; bind mounts are left out as the scan leaves them out.
#include "engine/exchange/ExportFile.h"

#include "engine/exchange/ImportFile.h"
#include "engine/scan/Scanner.h"
#include "support/ChildProcess.h"
#include "support/FolderOpens.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using testsupport::ReadFile;
using testsupport::TTempFolder;
using testsupport::WriteFile;

// What a target is, to compare before and after: its kind, its bytes where it has them, and for a
// link where it points.
std::string Describe(const std::string& aPath)
{
    struct stat st {};
    if (::lstat(aPath.c_str(), &st) != 0)
        return "missing";
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        const ssize_t got = ::readlink(aPath.c_str(), target, sizeof target);
        return "link to " + std::string(target, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    if (S_ISREG(st.st_mode))
        return "file: " + ReadFile(aPath);
    if (S_ISDIR(st.st_mode))
        return "folder";
    if (S_ISFIFO(st.st_mode))
        return "pipe";
    if (S_ISCHR(st.st_mode))
        return "device " + std::to_string(major(st.st_rdev)) + "," + std::to_string(minor(st.st_rdev));
    return "other";
}

// Names in aFolder that the export would have left behind (a new file's short hidden name, or
// "*.part-*" as exports were once made).
std::vector<std::string> Leftovers(const TTempFolder& aFolder)
{
    std::vector<std::string> left;
    for (const std::string& name : testsupport::ListNames(aFolder.Fd()))
        if (name.find(".part-") != std::string::npos || name.starts_with(".quarvel-"))
            left.push_back(name);
    return left;
}

// Every name in aFolder with what it is, to compare before and after (listed afresh each time).
std::vector<std::string> Contents(const TTempFolder& aFolder)
{
    std::vector<std::string> all;
    const int folder = ::open(aFolder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& name : testsupport::ListNames(folder))
        all.push_back(name + ": " + Describe(aFolder / name));
    ::close(folder);
    std::sort(all.begin(), all.end());
    return all;
}

class ExportFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(FTemp / "tree/a/file", "12345");
        WriteFile(FTemp / "decoy/precious", "keep me");
        ASSERT_EQ(::symlink((FTemp / "tree").c_str(), (FTemp / "tree-link").c_str()), 0);
        // The targets: every kind of thing a user might name as FILE.
        WriteFile(FTemp / "old.json", "the old export");
        ASSERT_EQ(::symlink((FTemp / "decoy/precious").c_str(), (FTemp / "link.json").c_str()), 0);
        ASSERT_EQ(::symlink((FTemp / "nowhere").c_str(), (FTemp / "dangling.json").c_str()), 0);
        ASSERT_EQ(::mkfifo((FTemp / "pipe.json").c_str(), 0644), 0);
        ASSERT_EQ(::mkdir((FTemp / "folder.json").c_str(), 0755), 0);
        FTargets = {"old.json", "link.json", "dangling.json", "pipe.json", "folder.json"};
        // A device node stands for /dev/null (root only: a character device of the same numbers).
        if (::mknod((FTemp / "null.json").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            FTargets.push_back("null.json");
    }

    TExportEnd Export(const std::string& aFolder, const std::string& aTarget, std::string& aReason,
                      const TExportProgress& aProgress = {})
    {
        TExportCounts counts;
        return ExportFolderToFile(aFolder, FTemp / aTarget, TExportCompression::ecNone, counts, aReason, aProgress);
    }

    // An export of FTemp/tree onto a full private file system of 8 KiB (in a child process):
    // "failed|reason|what the old file holds|files left there".
    std::string FullDiskOutcome(TExportCompression aCompression);

    TTempFolder FTemp{"quarvel-export"};
    std::vector<std::string> FTargets;
};

// A link (or a missing folder) as PATH: refused before FILE is looked at, whatever FILE is.
TEST_F(ExportFile, AFolderThatCannotBeExportedLeavesEveryTargetAsItWas)
{
    for (const char* folder : {"tree-link", "missing"}) {
        for (const std::string& target : FTargets) {
            SCOPED_TRACE(std::string(folder) + " to " + target);
            const std::string before = Describe(FTemp / target);
            std::string reason;
            EXPECT_EQ(Export(FTemp / folder, target, reason), TExportEnd::eeFolderFailed);
            EXPECT_EQ(Describe(FTemp / target), before);
            EXPECT_FALSE(reason.empty());
            if (std::string(folder) == "tree-link") {
                EXPECT_NE(reason.find("symbolic link"), std::string::npos) << reason;
            }
        }
    }
    EXPECT_EQ(Describe(FTemp / "decoy/precious"), "file: keep me");
    EXPECT_TRUE(Leftovers(FTemp).empty());
}

// A FILE that cannot be written is refused with its reason before the walk (no folder below the
// start is opened) and touches nothing; the same export to a file that can be written walks.
TEST_F(ExportFile, ATargetThatCannotBeWrittenIsRefusedBeforeTheWalk)
{
    testsupport::TFolderOpens walked(FTemp / "tree/a");
    ASSERT_TRUE(walked.Watching());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {FTemp / "folder.json", "it is a folder"},
        {FTemp / "folder.json/", "it is a folder"},
        {FTemp / "pipe.json", "it is not a regular file (a device, a pipe or a socket)"},
        {"/dev/full", "it is not a regular file (a device, a pipe or a socket)"},
        {FTemp / "dangling.json", "it is a symbolic link that leads nowhere"},
        {FTemp / "no-folder/scan.json", "its folder does not exist"},
        {FTemp / "old.json/scan.json", "a name in its path is not a folder"},
        {FTemp / std::string(256, 'n'), "its name is longer than its file system takes (at most 255 bytes)"},
    };
    const std::vector<std::string> before = Contents(FTemp);
    for (const auto& [target, reason] : cases) {
        SCOPED_TRACE(target);
        TExportCounts counts;
        std::string told;
        EXPECT_EQ(ExportFolderToFile(FTemp / "tree", target, TExportCompression::ecNone, counts, told),
                  TExportEnd::eeWriteFailed);
        EXPECT_TRUE(told.starts_with(reason)) << told;
        EXPECT_EQ(walked.Take(), 0);
    }
    EXPECT_EQ(Contents(FTemp), before);
    std::string reason;
    ASSERT_EQ(Export(FTemp / "tree", "new.json", reason), TExportEnd::eeSaved) << reason;
    EXPECT_GT(walked.Take(), 0);
}

// A folder that takes no new file (for an ordinary user) is found before the walk as well.
TEST_F(ExportFile, AFolderThatTakesNoFileIsRefusedBeforeTheWalk)
{
    ASSERT_EQ(::mkdir((FTemp / "locked").c_str(), 0555), 0);
    ASSERT_TRUE(testsupport::RunUnprivileged(FTemp, [this] {
        testsupport::TFolderOpens walked(FTemp / "tree/a");
        ASSERT_TRUE(walked.Watching());
        std::string reason;
        EXPECT_EQ(Export(FTemp / "tree", "locked/scan.json", reason), TExportEnd::eeWriteFailed);
        EXPECT_EQ(reason, "no file can be made in its folder: " + std::string(std::strerror(EACCES)));
        EXPECT_EQ(walked.Take(), 0);
        const int locked = ::open((FTemp / "locked").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_TRUE(testsupport::ListNames(locked).empty());
        ::close(locked);
    }));
}

// A name as long as the file system takes is written, new or replaced, with nothing left beside
// it: the new file needs no longer name of its own.
TEST_F(ExportFile, NamesAsLongAsTheFileSystemTakesAreWritten)
{
    for (const std::size_t length : {245, 250, 255}) {
        const std::string name = std::string(length - 5, 'n') + ".json";
        for (const char* round : {"new", "replaced"}) {
            SCOPED_TRACE(std::to_string(length) + " " + round);
            std::string reason;
            ASSERT_EQ(Export(FTemp / "tree", name, reason), TExportEnd::eeSaved) << reason;
            std::string error;
            const auto imported = ImportScanFile(FTemp / name, 0, error);
            ASSERT_TRUE(imported) << error;
            EXPECT_EQ(imported->Folders.FolderSize(FTemp / "tree"), 5);
        }
    }
    EXPECT_TRUE(Leftovers(FTemp).empty());
}

// What is put at FILE while the scan runs is looked at again: a pipe or a folder that came
// meanwhile is not replaced, and the new file goes.
TEST_F(ExportFile, WhatCameToTheTargetDuringTheScanIsNotReplaced)
{
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(FTemp / "tree", 0);
    ASSERT_TRUE(scanner->Wait() && scanner->Files());
    const std::string file = FTemp / "late.json";
    for (const std::string kind : {"pipe", "folder"}) {
        SCOPED_TRACE(kind);
        std::string reason;
        const std::unique_ptr<TExportTarget> target = TExportTarget::Open(file, reason);
        ASSERT_TRUE(target) << reason;
        ASSERT_EQ(kind == "pipe" ? ::mkfifo(file.c_str(), 0644) : ::mkdir(file.c_str(), 0755), 0);
        TExportCounts counts;
        EXPECT_EQ(target->Write(*scanner->Files(), scanner->Rules(), TExportCompression::ecNone, counts, reason),
                  TExportEnd::eeWriteFailed);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(Describe(file), kind);
        ASSERT_EQ(::remove(file.c_str()), 0);
    }
    EXPECT_TRUE(Leftovers(FTemp).empty());
}

// Only a regular file, or a link to one, is replaced; a link stays a link and its target is written.
TEST_F(ExportFile, OnlyRegularFilesAreReplaced)
{
    for (const std::string& target : FTargets) {
        SCOPED_TRACE(target);
        const std::string before = Describe(FTemp / target);
        std::string reason;
        const TExportEnd end = Export(FTemp / "tree", target, reason);
        if (target == "old.json" || target == "link.json") {
            EXPECT_EQ(end, TExportEnd::eeSaved) << reason;
        } else {
            EXPECT_EQ(end, TExportEnd::eeWriteFailed);
            EXPECT_EQ(Describe(FTemp / target), before);
            EXPECT_FALSE(reason.empty());
        }
    }
    EXPECT_EQ(Describe(FTemp / "link.json"), "link to " + FTemp / "decoy/precious");
    for (const char* written : {"old.json", "decoy/precious"}) {
        std::string error;
        const auto imported = ImportScanFile(FTemp / written, 0, error);
        ASSERT_TRUE(imported) << written << ": " << error;
        EXPECT_EQ(imported->Folders.FolderSize(FTemp / "tree"), 5);
    }
    EXPECT_TRUE(Leftovers(FTemp).empty());
}

// A cancel, at the first report or at the very end, leaves the old file and nothing beside it.
TEST_F(ExportFile, ACancelledExportLeavesTheOldFile)
{
    for (const int cancelAt : {1, 2}) {
        SCOPED_TRACE(cancelAt);
        int reports = 0;
        std::string reason;
        EXPECT_EQ(Export(FTemp / "tree", "old.json", reason,
                         [&reports, cancelAt](const TExportCounts&) { return ++reports < cancelAt; }),
                  TExportEnd::eeCancelled);
        EXPECT_EQ(Describe(FTemp / "old.json"), "file: the old export");
        EXPECT_TRUE(Leftovers(FTemp).empty());
    }
}

// A compressed export is packed in the program as its name asks, with no program to run (PATH
// leads nowhere), and read back by the program.
TEST_F(ExportFile, CompressesAsTheNameAsks)
{
    const testsupport::TScopedEnv path("PATH", FTemp / "no-programs");
    for (const char* name : {"old.json", "new.json.gz", "new.json.zst"}) {
        SCOPED_TRACE(name);
        const TExportCompression compression =
            std::string(name) == "old.json" ? TExportCompression::ecGzip : ExportCompressionOf(name);
        TExportCounts counts;
        std::string reason;
        ASSERT_EQ(ExportFolderToFile(FTemp / "tree", FTemp / name, compression, counts, reason), TExportEnd::eeSaved)
            << reason;
        // The first bytes tell the importer how it is packed.
        const std::string bytes = ReadFile(FTemp / name);
        EXPECT_EQ(bytes.substr(0, 2), std::string(name).ends_with(".zst") ? "\x28\xb5" : "\x1f\x8b");
        std::string error;
        const auto imported = ImportScanFile(FTemp / name, 0, error);
        ASSERT_TRUE(imported) << error;
        EXPECT_EQ(imported->Folders.FolderSize(FTemp / "tree"), 5);
    }
    EXPECT_EQ(ExportCompressionOf("scan.json"), TExportCompression::ecNone);
    EXPECT_EQ(ExportCompressionOf("scan.gz.json"), TExportCompression::ecNone);
    EXPECT_TRUE(Leftovers(FTemp).empty());
}

// What the program packs, the gzip and zstd programs unpack, and the other way round.
TEST_F(ExportFile, TheCompressionProgramsReadWhatItWritesAndTheOtherWayRound)
{
    for (const char* program : {"gzip", "zstd"}) {
        if (std::system((std::string("command -v ") + program + " > /dev/null").c_str()) != 0)
            GTEST_SKIP() << program << " is not installed";
        SCOPED_TRACE(program);
        const std::string ours = FTemp / (std::string("ours.json.") + (program[0] == 'g' ? "gz" : "zst"));
        TExportCounts counts;
        std::string reason;
        ASSERT_EQ(ExportFolderToFile(FTemp / "tree", ours, ExportCompressionOf(ours), counts, reason),
                  TExportEnd::eeSaved)
            << reason;
        const std::string unpacked = FTemp / "unpacked.json";
        ASSERT_EQ(std::system((std::string(program) + " -q -dc " + ours + " > " + unpacked).c_str()), 0);
        const std::string theirs = FTemp / "theirs";
        ASSERT_EQ(std::system((std::string(program) + " -q -c " + unpacked + " > " + theirs).c_str()), 0);
        for (const std::string& file : {unpacked, theirs}) {
            std::string error;
            const auto imported = ImportScanFile(file, 0, error);
            ASSERT_TRUE(imported) << file << ": " << error;
            EXPECT_EQ(imported->Folders.FolderSize(FTemp / "tree"), 5);
            EXPECT_EQ(imported->ProgName, "quarvel");
        }
    }
}

// A write that fails names the system's reason and leaves the old file (a full private file
// system; root only): whether the disk fills at the end, or while the walk goes on (an export of
// more than the writer holds back, whose stream reports its failure only later); plain or packed.
TEST_F(ExportFile, AFullDiskIsToldAndLeavesTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    for (int i = 0; i < 3000; ++i)
        WriteFile(FTemp / ("tree/wide/a-file-with-a-long-name-" + std::to_string(i)), "");
    for (const int more : {0, 27000}) {
        for (int i = 0; i < more; ++i)
            WriteFile(FTemp / ("tree/wider/another-file-with-a-long-name-" + std::to_string(i)), "");
        for (const TExportCompression compression :
             {TExportCompression::ecNone, TExportCompression::ecGzip, TExportCompression::ecZstd}) {
            SCOPED_TRACE(std::to_string(more) + " more, compression " + std::to_string(int(compression)));
            const std::string outcome = FullDiskOutcome(compression);
            if (outcome == "skip")
                GTEST_SKIP() << "no private mount of a small file system";
            EXPECT_EQ(outcome, "failed|" + std::string(std::strerror(ENOSPC)) + "|the old export|1");
        }
    }
}

std::string ExportFile::FullDiskOutcome(TExportCompression aCompression)
{
    return testsupport::RunInChild([this, aCompression]() -> std::string {
        const std::string small = FTemp / "small";
        if ((::mkdir(small.c_str(), 0755) != 0 && errno != EEXIST) || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") != 0)
            return "skip";
        WriteFile(small + "/old.json", "the old export");
        TExportCounts counts;
        std::string reason;
        const TExportEnd end = ExportFolderToFile(FTemp / "tree", small + "/old.json", aCompression, counts, reason);
        const int smallFd = ::open(small.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::vector<std::string> names = testsupport::ListNames(smallFd);
        ::close(smallFd);
        return std::string(end == TExportEnd::eeWriteFailed ? "failed" : "not failed") + "|" + reason + "|" +
            ReadFile(small + "/old.json") + "|" + std::to_string(names.size());
    });
}

// A bind mount of the same file system inside the tree is left out of the export, as the scan
// leaves it out, so that the export imported gives the scan's figures (root only: a private mount).
TEST_F(ExportFile, BindMountsAreLeftOutAsTheScanLeavesThemOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a bind mount needs root";
    WriteFile(FTemp / "tree/mounted/placeholder", "");
    WriteFile(FTemp / "elsewhere/big", std::string(4096, 'x'));
    const std::string outcome = testsupport::RunInChild([this]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount((FTemp / "elsewhere").c_str(), (FTemp / "tree/mounted").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "skip";
        const std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(FTemp / "tree", 0);
        if (!scanner->Wait())
            return "no scan";
        TExportCounts counts;
        std::string reason;
        if (ExportFolderToFile(FTemp / "tree", FTemp / "tree.json", TExportCompression::ecNone, counts, reason) !=
            TExportEnd::eeSaved)
            return "no export: " + reason;
        std::string error;
        const auto imported = ImportScanFile(FTemp / "tree.json", 0, error);
        if (!imported)
            return "no import: " + error;
        return std::to_string(scanner->FolderSize(FTemp / "tree").value_or(-1)) + " " +
            std::to_string(imported->Folders.FolderSize(FTemp / "tree").value_or(-1)) + " " +
            std::to_string(counts.OtherFileSystems);
    });
    if (outcome == "skip")
        GTEST_SKIP() << "no private bind mount";
    EXPECT_EQ(outcome, "5 5 1");
}

} // namespace
