// SPDX-License-Identifier: GPL-3.0-or-later
// Paths on Windows: the long form and back, the text rules of paths (roots, both separators,
// letter case), the resolution of linked folders, the program's own file, version and data folder,
// the system's name, and the redirection switch.
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "platform/SystemName.h"
#include "platform/windows/WinString.h"

#include <windows.h>
#include <gtest/gtest.h>
#undef GetComputerName // <windows.h> maps it to GetComputerNameW; the one tested here is ours

#include <thread>

namespace {

struct TCase {
    const char* In;
    const char* Out;
};

// The current folder changed for the scope of a test, then set back.
class TScopedCurrentFolder {
public:
    explicit TScopedCurrentFolder(const std::string& aFolder) : FOld(CurrentFolder())
    {
        EXPECT_TRUE(::SetCurrentDirectoryW(Widen(aFolder).c_str())) << aFolder;
    }
    ~TScopedCurrentFolder() { ::SetCurrentDirectoryW(Widen(FOld).c_str()); }
    TScopedCurrentFolder(const TScopedCurrentFolder&) = delete;
    TScopedCurrentFolder& operator=(const TScopedCurrentFolder&) = delete;

private:
    std::string FOld;
};

// "C:\" followed by folder names of 200 characters until the path is at least aLength long.
std::string DeepPath(std::size_t aLength)
{
    std::string path = "C:";
    while (path.size() < aLength)
        path += "\\" + std::string(200, 'd');
    return path;
}

bool IsFolder(const std::string& aPath)
{
    const DWORD a = ::GetFileAttributesW(Widen(AddLongPathPrefix(aPath)).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

const std::string kFixture = QUARVEL_FIXTURE_DRIVE;

} // namespace

TEST(LongPath, AddPrefixByForm)
{
    const TCase cases[] = {
        {"C:\\", "\\\\?\\C:\\"},
        {"C:", "\\\\?\\C:"}, // the drive as its key names it, not the drive's current folder
        {"C:\\Windows\\System32", "\\\\?\\C:\\Windows\\System32"},
        {"c:/Users/Ann/file.txt", "\\\\?\\c:\\Users\\Ann\\file.txt"},
        {"C:\\Data\\", "\\\\?\\C:\\Data\\"},
        {"\\\\server\\share\\folder", "\\\\?\\UNC\\server\\share\\folder"},
        {"//server/share/folder", "\\\\?\\UNC\\server\\share\\folder"},
        {"C:\\a\\..\\b\\.\\c", "\\\\?\\C:\\b\\c"},
        {"\\\\?\\C:\\Windows", "\\\\?\\C:\\Windows"},
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"}, // the long form is the system's own: left alone
        {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share"},
        {"\\\\?\\Volume{0b5c1e2a-0000-0000-0000-100000000000}\\",
         "\\\\?\\Volume{0b5c1e2a-0000-0000-0000-100000000000}\\"},
        {"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive0"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AddLongPathPrefix(c.In), c.Out) << c.In;
}

TEST(LongPath, RelativePathsAreMadeAbsoluteFirst)
{
    TScopedCurrentFolder cwd("C:\\windows");
    const TCase cases[] = {
        {"system32", "\\\\?\\C:\\windows\\system32"},
        {"a/b\\c", "\\\\?\\C:\\windows\\a\\b\\c"},
        {"..\\users", "\\\\?\\C:\\users"},
        {".", "\\\\?\\C:\\windows"},
        {"\\top", "\\\\?\\C:\\top"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AddLongPathPrefix(c.In), c.Out) << c.In;
}

TEST(LongPath, PathsBeyondTheOldLimitsKeepEveryCharacter)
{
    for (const std::size_t length : {std::size_t(261), std::size_t(5000), std::size_t(32800)}) {
        const std::string path = DeepPath(length);
        const std::string longForm = AddLongPathPrefix(path);
        EXPECT_EQ(longForm, "\\\\?\\" + path) << length;
        EXPECT_EQ(RemoveLongPathPrefix(longForm), path) << length;
        EXPECT_EQ(AddLongPathPrefix(longForm), longForm) << length;
    }
    // With a "..", the system's own full-path function does the cleaning, and it has no limit either.
    const std::string deep = DeepPath(32800);
    EXPECT_EQ(AddLongPathPrefix(deep + "\\x\\.."), "\\\\?\\" + deep);
}

TEST(LongPath, RemovePrefixUndoesAddAndLeavesOtherPathsAlone)
{
    for (const char* path :
         {"C:\\", "C:", "C:\\Windows\\System32", "\\\\server\\share\\folder", "D:\\a b\\Ünïcødé\\日本"})
        EXPECT_EQ(RemoveLongPathPrefix(AddLongPathPrefix(path)), path) << path;
    const TCase cases[] = {
        {"\\\\?\\C:\\a", "C:\\a"},
        {"\\\\?\\UNC\\server\\share\\a", "\\\\server\\share\\a"},
        {"\\\\?\\unc\\server\\share", "\\\\server\\share"},
        {"C:\\a", "C:\\a"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive0"},
        {"relative\\name", "relative\\name"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RemoveLongPathPrefix(c.In), c.Out) << c.In;
}

TEST(LongPath, LongFormReachesTheFileSystem)
{
    // wine knows no 260-character limit, so this shows only that the long form is one the system
    // accepts, for a drive path and for the fixture drive.
    EXPECT_TRUE(IsFolder("C:\\windows"));
    EXPECT_TRUE(IsFolder(kFixture + "\\paths\\real\\Sub"));
    EXPECT_FALSE(IsFolder(kFixture + "\\paths\\missing"));
}

TEST(LongPath, RedirectionSwitchPairsNestAndStayPerThread)
{
    // A 64-bit program has no redirection: the switch must be harmless, in pairs, nested, and an
    // unmatched restore must do nothing.
    RestoreFsRedirection();
    DisableFsRedirection();
    DisableFsRedirection();
    EXPECT_TRUE(IsFolder("C:\\windows\\system32"));
    RestoreFsRedirection();
    RestoreFsRedirection();
    RestoreFsRedirection();
    std::thread other([] {
        DisableFsRedirection();
        EXPECT_TRUE(IsFolder("C:\\windows\\system32"));
        RestoreFsRedirection();
    });
    other.join();
    EXPECT_TRUE(IsFolder("C:\\windows\\system32"));
}

TEST(PathUtil, LexicalCleanPathByRoot)
{
    const TCase cases[] = {
        {"C:\\a\\..\\b", "C:\\b"},
        {"C:\\..\\..", "C:\\"},
        {"C:/a//b/./", "C:\\a\\b"},
        {"C:", "C:\\"},
        {"C:\\", "C:\\"},
        {"\\\\srv\\share\\..\\x", "\\\\srv\\share\\x"},
        {"\\\\srv\\share\\", "\\\\srv\\share"},
        {"//srv/share/a/../..", "\\\\srv\\share"},
        {"\\\\?\\C:\\a\\..", "\\\\?\\C:\\"},
        {"\\\\?\\C:\\a\\b\\", "\\\\?\\C:\\a\\b"},
        {"\\\\?\\UNC\\srv\\share\\a\\..\\..", "\\\\?\\UNC\\srv\\share"},
        {"a\\b\\..", "\\a"},
        {"\\a\\b", "\\a\\b"},
        {"", "\\"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(LexicalCleanPath(c.In), c.Out) << c.In;
}

TEST(PathUtil, AbsolutePathsFromTheCurrentFolder)
{
    TScopedCurrentFolder cwd("C:\\windows");
    EXPECT_EQ(CurrentFolder(), "C:\\windows");
    EXPECT_EQ(AbsolutePath(""), "");
    EXPECT_EQ(AbsolutePath("D:\\x\\..\\y"), "D:\\x\\..\\y");
    EXPECT_EQ(AbsolutePath("\\\\srv\\share\\a"), "\\\\srv\\share\\a");
    EXPECT_EQ(AbsolutePath("system32"), "C:\\windows\\system32");
    EXPECT_EQ(AbsolutePath("\\top"), "C:\\top");
    EXPECT_EQ(AbsolutePath("C:system32"), "C:\\windows\\system32");
    EXPECT_EQ(LexicalAbsolutePath("a\\..\\..\\b/c"), "C:\\b\\c");
    EXPECT_EQ(LexicalAbsolutePath(""), "");

    TScopedCurrentFolder root("C:\\");
    EXPECT_EQ(AbsolutePath("users"), "C:\\users");
}

TEST(PathUtil, KeysChildrenParentsAndLastNames)
{
    EXPECT_EQ(ComparableFolderKey("C:\\a\\b\\"), "\\\\?\\C:\\a\\b");
    EXPECT_EQ(ComparableFolderKey("\\\\?\\C:\\a\\b"), "\\\\?\\C:\\a\\b");
    EXPECT_EQ(ComparableFolderKey("C:\\"), "\\\\?\\C:"); // a drive's key drops the separator
    EXPECT_EQ(ChildPath("\\\\?\\C:", "x"), "\\\\?\\C:\\x");
    EXPECT_EQ(ChildPath("C:\\", "x"), "C:\\x");
    EXPECT_EQ(LastPathComponent("C:\\a\\Photos\\"), "Photos");
    EXPECT_EQ(LastPathComponent("\\"), "\\");

    const TCase parents[] = {
        {"\\\\?\\C:\\a\\b", "\\\\?\\C:\\a"},
        {"\\\\?\\C:\\a", "\\\\?\\C:\\"},
        {"\\\\?\\C:\\", "\\\\?\\C:\\"},
        {"\\\\?\\UNC\\srv\\share\\a", "\\\\?\\UNC\\srv\\share\\"},
        {"a\\b", "a"},
        {"a", "-"}, // no root, no separator
        {"", "-"},
    };
    for (const TCase& c : parents)
        EXPECT_EQ(ParentFolderOf(c.In, "-"), c.Out) << c.In;
}

TEST(PathUtil, IsSamePathIgnoresLetterCaseOnly)
{
    struct TPair {
        const char* Left;
        const char* Right;
        bool Same;
    };
    const TPair pairs[] = {
        {"C:\\Users\\Ann", "c:\\users\\ANN", true},
        {"C:\\Users\\Ann", "C:/Users/Ann", true},
        {"\\\\?\\C:\\Users\\Ann", "C:\\USERS\\ann", true},
        {"\\\\?\\UNC\\srv\\share", "\\\\SRV\\Share", true},
        {"C:\\Ärger\\ÉTÉ", "c:\\ärger\\été", true},
        {"C:\\Straße", "C:\\STRASSE", false}, // one name to a person, two to the file system
        {"C:\\a", "C:\\b", false},
        {"C:\\a", "C:\\a\\", false},
        {"C:\\a", "C:\\ab", false},
        {"", "", true},
    };
    for (const TPair& p : pairs)
        EXPECT_EQ(IsSamePath(p.Left, p.Right), p.Same) << p.Left << " | " << p.Right;
}

TEST(PathUtil, ResolveLeadingFoldersFollowsLinksBeforeTheLastName)
{
    const std::string t = kFixture;
    // T:\paths\link is a link to T:\paths\real (fixtures/paths.sh).
    EXPECT_EQ(ResolveLeadingFolders(t + "\\paths\\link\\Sub"), t + "\\paths\\real\\Sub");
    EXPECT_EQ(ResolveLeadingFolders("\\\\?\\" + t + "\\paths\\link\\Sub"), "\\\\?\\" + t + "\\paths\\real\\Sub");
    EXPECT_EQ(ResolveLeadingFolders(t + "/paths/real/../link/Sub/"), t + "\\paths\\real\\Sub");
    // The folders come back as the file system spells them; the last name as it was given.
    EXPECT_EQ(ResolveLeadingFolders("t:\\PATHS\\LINK\\sub"), t + "\\paths\\real\\sub");
    // The last name stays as it is, link or not.
    EXPECT_EQ(ResolveLeadingFolders(t + "\\paths\\link"), t + "\\paths\\link");
    // Folders that do not exist: the path cleaned as text.
    EXPECT_EQ(ResolveLeadingFolders(t + "\\paths\\missing\\..\\gone\\x"), t + "\\paths\\gone\\x");
    EXPECT_EQ(ResolveLeadingFolders(t + "\\"), t + "\\");
    EXPECT_EQ(ResolveLeadingFolders(""), "");
}

TEST(Platform, ExecutablePathNamesThisProgram)
{
    const std::string exe = ExecutablePath();
    ASSERT_GE(exe.size(), 20u);
    EXPECT_TRUE(IsSamePath(exe.substr(exe.size() - 20), "win_PathsWinTest.exe")) << exe;
    const DWORD attributes = ::GetFileAttributesW(Widen(exe).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << exe;
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(Platform, VersionComesFromTheProgramsVersionResource)
{
    // The resource is built from the project version (cmake/QuarvelVersion.rc.in), so this also
    // fails when the program carries none and the compiled-in text ("0.1.0") comes back instead.
    EXPECT_EQ(GetAppVersion(), QUARVEL_FILE_VERSION);
}

TEST(Platform, RoamingAppDataIsTheShellsFolderWithoutTrailingSeparator)
{
    const std::string path = RoamingAppDataPath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.back(), '\\');
    EXPECT_TRUE(IsFolder(path)) << path;
    EXPECT_TRUE(IsSamePath(path.substr(path.size() - 16), "\\AppData\\Roaming")) << path;
}

TEST(SystemName, VersionAndComputerName)
{
    const TOsVersion v = GetOsVersion();
    EXPECT_EQ(v.Name.rfind("Windows", 0), 0u) << v.Name;
    EXPECT_GE(v.Major, 5);
    EXPECT_GT(v.Build, 0);
    EXPECT_TRUE(v.Is64Bit);
    const std::string text = FormatOsDescription(v);
    EXPECT_NE(text.find("(Version " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + ", Build "),
              std::string::npos)
        << text;

    const std::string name = GetComputerName();
    EXPECT_FALSE(name.empty());
    wchar_t expected[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(::GetComputerNameW(expected, &size));
    EXPECT_EQ(name, Narrow(std::wstring_view(expected, size)));
}
