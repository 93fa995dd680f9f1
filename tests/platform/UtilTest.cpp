// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's small helpers: bounded reads, atomic writes, folder creation, path and text
// helpers, saturated addition.
#include "platform/FileUtil.h"
#include "platform/MathUtil.h"
#include "platform/PathUtil.h"
#include "platform/StringUtil.h"

#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TTempFolder;
using testsupport::WriteFile;

namespace {

unsigned ModeOf(const std::string& aPath)
{
    struct stat st {};
    return ::stat(aPath.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::size_t EntriesIn(const fs::path& aFolder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(aFolder), fs::directory_iterator()));
}

} // namespace

TEST(FileUtil, ReadSmallFileKeepsToItsBound)
{
    TTempFolder tmp;
    WriteFile(tmp / "ten", "0123456789");
    std::string text = "stale";
    EXPECT_FALSE(ReadSmallFile(tmp / "ten", text, 10));
    EXPECT_EQ(text, "0123456789");
    const TFileError big = ReadSmallFile(tmp / "ten", text, 9);
    EXPECT_EQ(big.Code, EFBIG);
    EXPECT_EQ(big.Path, tmp / "ten");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(ReadSmallFile(tmp / "missing", text, 10).Code, ENOENT);
    EXPECT_EQ(ReadSmallFile(tmp.Path(), text, 10).Code, EISDIR);
    EXPECT_NE(ReadSmallFile(tmp / "missing", text, 10).Text().find(tmp / "missing"), std::string::npos);
}

TEST(FileUtil, AtomicWriteKeepsModeAndWritesThroughLinks)
{
    TTempFolder tmp;
    // A new file gets the given mode, in folders created for it.
    ASSERT_FALSE(WriteFileAtomic(tmp / "a/b/new", "one", 0600));
    EXPECT_EQ(ReadFile(tmp / "a/b/new"), "one");
    EXPECT_EQ(ModeOf(tmp / "a/b/new"), 0600U);

    // An existing file keeps its mode.
    WriteFile(tmp / "real/settings", "old");
    ::chmod((tmp / "real/settings").c_str(), 0640);
    ASSERT_FALSE(WriteFileAtomic(tmp / "real/settings", "newer"));
    EXPECT_EQ(ReadFile(tmp / "real/settings"), "newer");
    EXPECT_EQ(ModeOf(tmp / "real/settings"), 0640U);

    // Links, absolute and relative, chained: each stays a link, the final target gets the content.
    fs::create_symlink(tmp / "real/settings", tmp / "abs-link");
    fs::create_directories(tmp / "links");
    fs::create_symlink("../abs-link", tmp / "links/rel-link");
    ASSERT_FALSE(WriteFileAtomic(tmp / "links/rel-link", "through"));
    EXPECT_TRUE(fs::is_symlink(tmp / "links/rel-link"));
    EXPECT_TRUE(fs::is_symlink(tmp / "abs-link"));
    EXPECT_EQ(ReadFile(tmp / "real/settings"), "through");
    EXPECT_EQ(ModeOf(tmp / "real/settings"), 0640U);
    EXPECT_EQ(EntriesIn(tmp / "real"), 1U); // no temporary file left

    // A link loop is an error, not a hang.
    fs::create_symlink(tmp / "loop2", tmp / "loop1");
    fs::create_symlink(tmp / "loop1", tmp / "loop2");
    EXPECT_EQ(WriteFileAtomic(tmp / "loop1", "x").Code, ELOOP);
}

TEST(FileUtil, FailedAtomicWriteLeavesTheOldContent)
{
    TTempFolder tmp;
    const std::string old(100, 'o');
    WriteFile(tmp / "f", old);
    {
        const TFileSizeLimit limit(64);
        ASSERT_TRUE(limit.Active());
        EXPECT_EQ(WriteFileAtomic(tmp / "f", std::string(200, 'n')).Code, EFBIG);
    }
    EXPECT_EQ(ReadFile(tmp / "f"), old);
    EXPECT_EQ(EntriesIn(tmp.Path()), 1U);

    // A prepared file that is never committed changes nothing and leaves nothing behind.
    {
        TPendingFile pending;
        ASSERT_FALSE(pending.Prepare(tmp / "f", "never"));
    }
    EXPECT_EQ(ReadFile(tmp / "f"), old);
    EXPECT_EQ(EntriesIn(tmp.Path()), 1U);
}

TEST(FileUtil, CreateFolders)
{
    TTempFolder tmp;
    EXPECT_FALSE(CreateFolders(tmp / "x/y/z"));
    EXPECT_TRUE(fs::is_directory(tmp / "x/y/z"));
    EXPECT_FALSE(CreateFolders(tmp / "x/y/z")); // already there
    WriteFile(tmp / "file", "");
    EXPECT_EQ(CreateFolders(tmp / "file").Code, ENOTDIR);
    EXPECT_EQ(CreateFolders(tmp / "file/sub").Code, ENOTDIR);
    EXPECT_EQ(CreateFolders("").Code, ENOENT);
}

TEST(PathUtil, LexicalCleanAndAbsolute)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/"},
        {"", "/"},
        {"//a//b/", "/a/b"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/..", "/"},
        {"/a/../../b", "/b"},
        {"a/b", "/a/b"},
        {"/a/.../b", "/a/.../b"},
        {"/a/..b", "/a/..b"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(LexicalCleanPath(in), out) << in;

    const std::string cwd = CurrentFolder();
    ASSERT_FALSE(cwd.empty());
    EXPECT_EQ(AbsolutePath("x/../y"), cwd + "/x/../y");
    EXPECT_EQ(AbsolutePath("/abs"), "/abs");
    EXPECT_EQ(AbsolutePath(""), "");
    EXPECT_EQ(LexicalAbsolutePath("./x/../y/"), LexicalCleanPath(cwd + "/y"));
    EXPECT_EQ(LexicalAbsolutePath("/p/q/.."), "/p");
    EXPECT_EQ(LexicalAbsolutePath(""), "");
}

TEST(PathUtil, KeysChildrenAndLastNames)
{
    EXPECT_EQ(ComparableFolderKey("/a/b/"), "/a/b");
    EXPECT_EQ(ComparableFolderKey("/a/b"), "/a/b");
    EXPECT_EQ(ComparableFolderKey("/"), "/");
    EXPECT_EQ(ComparableFolderKey("a/./b/"), "a/./b"); // text only: nothing resolved
    EXPECT_EQ(ChildPath("/", "x"), "/x");
    EXPECT_EQ(ChildPath("/a/", "x"), "/a/x");
    EXPECT_EQ(ChildPath("/a", "x"), "/a/x");
    EXPECT_EQ(ChildPath("", "x"), "/x");
    EXPECT_EQ(LastPathComponent("/a/Photos/"), "Photos");
    EXPECT_EQ(LastPathComponent("/a/Photos"), "Photos");
    EXPECT_EQ(LastPathComponent("name"), "name");
    EXPECT_EQ(LastPathComponent("/"), "/");

    // The parent by text, and what stands for "no folder above" where there is no separator.
    const std::tuple<const char*, const char*, const char*> parents[] = {
        {"/a/b", ".", "/a"}, {"/a/b/", ".", "/a/b"}, {"/a", ".", "/"}, {"/", ".", "/"}, {"a/b", ".", "a"},
        {"a", ".", "."},     {"", ".", "."},         {"a", "", ""},    {"", "", ""},    {"a/b/c", "", "a/b"},
    };
    for (const auto& [path, none, parent] : parents)
        EXPECT_EQ(ParentFolderOf(path, none), parent) << path;
}

TEST(PathUtil, SamePathComparesBytesOnLinux)
{
    EXPECT_TRUE(IsSamePath("/home/ann/Photos", "/home/ann/Photos"));
    EXPECT_FALSE(IsSamePath("/home/ann/Photos", "/home/ann/photos")); // two folders here
    EXPECT_FALSE(IsSamePath("/mnt/raw\xff", "/mnt/raw\xfe"));         // names that are not UTF-8
    EXPECT_FALSE(IsSamePath("/mnt/\xc3\x84", "/mnt/\xc3\xa4"));       // \u00c4 and \u00e4
}

// Folders added to the list are keyed through their real folders, so that nothing collected
// later passes through a link; the last name stays as it is, link or not.
TEST(PathUtil, ResolveLeadingFoldersFollowsLinksBeforeTheLastName)
{
    testsupport::TTempFolder temp;
    std::filesystem::create_directories(temp / "real/sub");
    std::filesystem::create_directory_symlink("real", temp / "link");
    const std::string real = std::filesystem::canonical(temp / "real").string();
    EXPECT_EQ(ResolveLeadingFolders(temp / "link/sub"), real + "/sub");
    EXPECT_EQ(ResolveLeadingFolders(temp / "link/./sub/"), real + "/sub");
    EXPECT_EQ(ResolveLeadingFolders(temp / "link"), std::filesystem::canonical(temp.Path()).string() + "/link");
    EXPECT_EQ(ResolveLeadingFolders("/"), "/");
    EXPECT_EQ(ResolveLeadingFolders("/no/such/folder"), "/no/such/folder");
}

TEST(StringUtil, TrimAndReplace)
{
    EXPECT_EQ(Trim(" \tkey = v \t", " \t"), "key = v");
    EXPECT_EQ(Trim("\r\n x \n", " \t"), "\r\n x \n");
    EXPECT_EQ(Trim("\r\n x \n", " \t\r\n"), "x");
    EXPECT_EQ(Trim("   ", " "), "");
    EXPECT_EQ(TrimControls(std::string_view("\x01 a\x1f b \x7f\x00", 9)), std::string_view("a\x1f b \x7f", 6));
    EXPECT_EQ(TrimControls("\x20\x20"), "");

    EXPECT_EQ(ReplaceAll("a-b-c", "-", "--"), "a--b--c"); // what was put in is not looked at again
    EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aa");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("", "a", "b"), "");
    EXPECT_EQ(ReplaceAll("\r\n\n", "\n", "\\n"), "\r\\n\\n");
}

// The same table through the compiler's checked add and through the plain C++ one that other
// compilers get.
template <typename T>
void ExpectSaturatedAdds(T (*aAdd)(T, T), const char* aWhich)
{
    constexpr T kMax = std::numeric_limits<T>::max();
    constexpr T kMin = std::numeric_limits<T>::min();
    const std::tuple<T, T, T> cases[] = {
        {2, 3, 5},          {kMax, 0, kMax}, {kMax - 1, 1, kMax}, {kMax, 1, kMax},
        {kMax, kMax, kMax}, {kMin, 0, kMin}, {0, kMax, kMax},     {kMax / 2 + 1, kMax / 2 + 1, kMax},
    };
    for (const auto& [a, b, sum] : cases)
        EXPECT_EQ(aAdd(a, b), sum) << aWhich << " " << +a << " + " << +b;
    if constexpr (std::is_signed_v<T>) {
        const std::tuple<T, T, T> signedCases[] = {
            {kMin, -1, kMin}, {kMin + 1, -1, kMin}, {kMin, kMin, kMin},  {kMax, kMin, -1},
            {kMin, kMax, -1}, {-1, kMin, kMin},     {1, kMin, kMin + 1}, {-5, 3, -2},
        };
        for (const auto& [a, b, sum] : signedCases)
            EXPECT_EQ(aAdd(a, b), sum) << aWhich << " " << +a << " + " << +b;
    }
}

template <typename T>
void ExpectBothSaturatedAdds()
{
    ExpectSaturatedAdds<T>(&SaturatedAdd<T>, "built-in");
    ExpectSaturatedAdds<T>(&mathutil_detail::PortableSaturatedAdd<T>, "portable");
}

TEST(MathUtil, SaturatedAddStopsAtTheLimits)
{
    ExpectBothSaturatedAdds<std::int64_t>();
    ExpectBothSaturatedAdds<std::uint64_t>();
    ExpectBothSaturatedAdds<std::int32_t>();
    ExpectBothSaturatedAdds<std::int8_t>(); // promoted to int inside: the limits are still its own
    ExpectBothSaturatedAdds<std::uint16_t>();
    static_assert(mathutil_detail::PortableSaturatedAdd<std::int64_t>(INT64_MAX, 1) == INT64_MAX);
}
