// SPDX-License-Identifier: GPL-3.0-or-later
// The scan rules: patterns matched as ncdu's --exclude matches them (fnmatch on the whole path and
// on every part after a '/'), cache tags, hidden names, other mounts, the fingerprint and the
// settings' lines; and scans with rules: what they leave out is kept, marked, and counts nowhere.
#include "TempTree.h"

#include "engine/files/IndexQueries.h"
#include "engine/scan/ExcludePatterns.h"
#include "engine/scan/ScanRules.h"
#include "engine/scan/TreeCounts.h"

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <locale.h>

using namespace scantest;

namespace {

// What the walk asks: the state of the start "/" carried down the folders of aPath, then its name.
bool Excludes(const std::string& aPattern, const std::string& aPath)
{
    const TExcludePatterns patterns({aPattern});
    IWalkNameRule::TFolderState state = patterns.StartState("/");
    std::size_t at = 1;
    for (std::size_t slash = aPath.find('/', at); slash != std::string::npos; slash = aPath.find('/', at)) {
        state = patterns.Enter(state, std::string_view(aPath).substr(at, slash - at));
        at = slash + 1;
    }
    const bool walked = patterns.Excludes(state, std::string_view(aPath).substr(at));
    EXPECT_EQ(walked, patterns.ExcludesPath(aPath)) << aPattern << " on " << aPath; // from the path at once
    return walked;
}

// The definition: fnmatch without flags on the path and on every part of it after a '/', under
// C.UTF-8 (as ncdu runs in a UTF-8 locale).
bool ExcludesByDefinition(const std::string& aPattern, const std::string& aPath)
{
    static const locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    const locale_t old = ::uselocale(utf8);
    const bool excluded = [&] {
        if (::fnmatch(aPattern.c_str(), aPath.c_str(), 0) == 0)
            return true;
        for (std::size_t slash = aPath.find('/'); slash != std::string::npos; slash = aPath.find('/', slash + 1))
            if (::fnmatch(aPattern.c_str(), aPath.c_str() + slash + 1, 0) == 0)
                return true;
        return false;
    }();
    ::uselocale(old);
    return excluded;
}

TScanRule Pattern(const std::string& aPattern, bool aOn = true) { return {TScanRuleKind::rkPattern, aPattern, aOn}; }
TScanRule Switch(TScanRuleKind aKind, bool aOn = true) { return {aKind, {}, aOn}; }

void WriteTag(const TTempFolder& aTree, const std::string& aFolder, const std::string& aBytes)
{
    ::close(MakeDirs(aTree.Fd(), aFolder));
    testsupport::WriteFile(aTree / (aFolder + "/CACHEDIR.TAG"), aBytes);
}

const std::string kTag = "Signature: 8a477f597d28d172789f06886806bc55\n# a cache\n";

} // namespace

TEST(ExcludePatterns, MatchAsNcduExcludeDoes)
{
    // Each checked with ncdu 1.18 on a tree of these paths.
    const struct {
        const char* Pattern;
        const char* Path;
        bool Excluded;
    } cases[] = {
        {"node_modules", "/p/a/node_modules", true},
        {"node_modules", "/p/node_modules_old", false},
        {"*.o", "/p/a/f.o", true},
        {"*.o", "/p/a/f.oo", false},
        {"build/tmp", "/p/build/tmp", true},
        {"build/tmp", "/p/c/build/tmp", true},
        {"build/tmp", "/p/xbuild/tmp", false},
        {"build/tmp", "/p/tmp", false},
        {"/tmp/nct/u/a", "/tmp/nct/u/a", true},
        {"/u/a", "/tmp/nct/u/a", false}, // a leading '/' matches the whole path only
        {"u/a", "/tmp/nct/u/a", true},
        {"a/", "/p/a", false},   // a path never ends in '/'
        {"???", "/p/u/c", true}, // "u/c": '?' matches '/'
        {"???", "/p/uu/c", false},
        {"???", "/p/abc", true},
        {"?bc", "/bc", true},      // the whole path "/bc"
        {"a*b", "/p/a/y/b", true}, // '*' reaches across folders
        {"a*b", "/p/x/b", false},
        {"[a]bc", "/p/abc", true},
        {"a\\bc", "/p/abc", true},
        {"*", "/p/anything", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Excludes(c.Pattern, c.Path), c.Excluded) << c.Pattern << " on " << c.Path;
}

TEST(ExcludePatterns, EveryShortcutAgreesWithTheDefinition)
{
    // Patterns of every kind the matcher sorts them into (a name, how a name ends, a pattern
    // within the name, a literal path, any other), against paths that tell them apart.
    const char* patterns[] = {
        "node_modules", "*.o",   "*o",           "build/tmp",    "/srv/cache",  "???",    "a*b",   "*a*",  "[ab]c",
        "[!a]c",        "[/]c",  "[+-0]c",       "*[ab]",        "?c",          "*.[oa]", "\\*x",  "*",    "",
        "a/",           "*/tmp", "b?/c",         "[[:alpha:]]c", "*c*/b",       "srv/*",  ".*",    "*/.*", "?/c",
        "?\?/c", // "\?": no trigraph
        "*\xFF*",       "p/?",   "*/\xC3\xA9/*", "*[[:alpha:]]", "*[\xC3\xA9]", "*[!a]",  "*[a-c]"};
    const char* paths[] = {
        "/a/b/c",  "/srv/cache",    "/x/srv/cache", "/p/build/tmp", "/p/xbuild/tmp",    "/u/ac",   "/u/bc",
        "/u/a/c",  "/bc",           "/p/f.o",       "/p/o",         "/p/a.b/o",         "/p/*x",   "/p/a/x",
        "/ab/c",   "/p/.hidden",    "/p/.h/x",      "/c",           "/p/node_modules",  "/q/a+/c", "/p/xa",
        "/p/b1/c", "/p/\xC3\xA9/c", "/p/\xFF/c",    "/p/\xC3\xA9",  "/p/\xFF\xC3\xA9/c"};
    for (const char* pattern : patterns)
        for (const char* path : paths)
            EXPECT_EQ(Excludes(pattern, path), ExcludesByDefinition(pattern, path)) << pattern << " on " << path;
}

TEST(ScanRules, FingerprintStandsForTheRulesInForce)
{
    const TScanRules rules({Pattern("node_modules"), Pattern("*.o"), Switch(TScanRuleKind::rkCacheTag)});
    // The same rules in another order, repeated, or with rules that are off: the same number.
    const TScanRules reordered({Switch(TScanRuleKind::rkCacheTag), Pattern("*.o"), Pattern("node_modules"),
                                Pattern("*.o"), Pattern("build", false), Switch(TScanRuleKind::rkHidden, false)});
    EXPECT_EQ(rules.Fingerprint(), reordered.Fingerprint());
    // Kept in history files: the number must not change between versions.
    EXPECT_EQ(rules.Fingerprint(), 0x7d135855bc847f5dULL) << std::hex << rules.Fingerprint();
    // None in force: the fingerprint of scans made before there were rules.
    EXPECT_EQ(TScanRules().Fingerprint(), TScanRules::kNoRules);
    EXPECT_EQ(TScanRules({Pattern("x", false)}).Fingerprint(), TScanRules::kNoRules);
    const std::uint64_t others[] = {
        TScanRules({Pattern("node_modules"), Pattern("*.o")}).Fingerprint(),
        TScanRules({Pattern("node_modules"), Pattern("*.o"), Switch(TScanRuleKind::rkHidden)}).Fingerprint(),
        TScanRules({Pattern("node_modules"), Pattern("*.o"), Switch(TScanRuleKind::rkCacheTag),
                    Switch(TScanRuleKind::rkOtherMounts)})
            .Fingerprint(),
        TScanRules({Pattern("node_modules*.o"), Switch(TScanRuleKind::rkCacheTag)}).Fingerprint(),
        TScanRules({Pattern("cachedir:"), Pattern("*.o"), Pattern("node_modules")}).Fingerprint(),
    };
    for (const std::uint64_t other : others) {
        EXPECT_NE(other, rules.Fingerprint());
        EXPECT_NE(other, TScanRules::kNoRules);
    }
}

TEST(ScanRules, SettingsLinesGiveTheSameRulesBack)
{
    const TScanRules rules({Pattern("node_modules"), Pattern("100%:a b  ", false), Pattern("line\nbreak"),
                            Switch(TScanRuleKind::rkCacheTag), Switch(TScanRuleKind::rkHidden, false),
                            Switch(TScanRuleKind::rkOtherMounts)});
    const std::vector<std::string> lines = rules.ToLines();
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_FALSE(line.ends_with(' ')) << line; // the settings file trims its values
    }
    EXPECT_EQ(TScanRules::FromLines(lines), rules);
    // Lines that are no rule are passed over.
    EXPECT_EQ(TScanRules::FromLines({"", "pattern", "pattern:1", "pattern:2:x", "unknown:1", "hidden:1:x", "hidden:1"}),
              TScanRules({Switch(TScanRuleKind::rkHidden)}));
}

class ScanWithRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeFile(FTree.Fd(), "keep/a", 100);
        MakeFile(FTree.Fd(), "keep/node_modules/x", 1000);
        MakeFile(FTree.Fd(), "keep/f.o", 10);
        MakeFile(FTree.Fd(), "build/tmp/t", 5000);
        MakeFile(FTree.Fd(), "build/keep", 1);
        MakeFile(FTree.Fd(), "cache/data", 7000);
        WriteTag(FTree, "cache", kTag);
        // A wrong signature, a tag cut short, and a tag that is a link to a good one mark nothing.
        MakeFile(FTree.Fd(), "badtag/data", 300);
        WriteTag(FTree, "badtag", "Signature: 8a477f597d28d172789f06886806bc5X");
        MakeFile(FTree.Fd(), "shorttag/data", 200);
        WriteTag(FTree, "shorttag", kTag.substr(0, 42));
        MakeFile(FTree.Fd(), "linktag/data", 400);
        ASSERT_EQ(::symlinkat("../cache/CACHEDIR.TAG", FTree.Fd(), "linktag/CACHEDIR.TAG"), 0);
        MakeFile(FTree.Fd(), ".hidden/h", 50);
        MakeFile(FTree.Fd(), ".dot", 20);
    }

    std::shared_ptr<TScanner> Scan(const std::string& aPath, const TScanRules& aRules)
    {
        std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->SetRules(aRules);
        scanner->Scan(aPath, 0);
        scanner->Wait();
        return scanner;
    }

    static TScanRules AllKinds()
    {
        return TScanRules({Pattern("node_modules"), Pattern("*.o"), Pattern("build/tmp"),
                           Switch(TScanRuleKind::rkCacheTag), Switch(TScanRuleKind::rkHidden), Pattern("keep", false)});
    }

    TTempFolder FTree;
};

TEST_F(ScanWithRules, WhatTheRulesLeaveOutIsKeptMarkedAndCountsNowhere)
{
    const std::shared_ptr<TScanner> scan = Scan(FTree.Path(), AllKinds());
    ASSERT_TRUE(scan->ScanDone());
    const std::int64_t tags = 43 + 42; // the tags that mark nothing count as files
    EXPECT_EQ(scan->FolderSize(FTree.Path()), 100 + 1 + 300 + 200 + 400 + tags);
    EXPECT_EQ(scan->FolderSize(FTree / "keep"), 100);
    EXPECT_EQ(scan->FolderSize(FTree / "build"), 1);
    for (const char* gone : {"keep/node_modules", "build/tmp", "cache", ".hidden"})
        EXPECT_EQ(scan->FolderSize(FTree / gone), std::nullopt) << gone;
    EXPECT_EQ(scan->Progress().FCounted, 7u);

    const TFileIndex& index = *scan->Files();
    for (const char* gone : {"keep/node_modules", "build/tmp", "cache", ".hidden"}) {
        const std::optional<std::size_t> folder = index.FindFolder(FTree / gone);
        ASSERT_TRUE(folder) << gone;
        EXPECT_EQ(index.State(*folder), TFolderState::fsExcluded) << gone;
        EXPECT_EQ(index.Entries().CountIn(*folder), 0u) << gone; // not entered
        EXPECT_EQ(index.OwnSize(*folder), 0) << gone;
    }
    for (const char* listed : {"badtag", "shorttag", "linktag"})
        EXPECT_EQ(index.State(*index.FindFolder(FTree / listed)), TFolderState::fsListed) << listed;
    std::vector<std::string> excludedFiles;
    for (std::size_t folder = 0; folder < index.FolderCount(); ++folder)
        index.Entries().VisitFolder(folder, [&](TEntryPlace aPlace) {
            const TWalkEntry entry = index.Entries().Entry(aPlace);
            if (entry.Kind == TEntryKind::ekExcluded)
                excludedFiles.push_back(index.FolderKey(folder) + "/" + std::string(entry.Name));
        });
    std::sort(excludedFiles.begin(), excludedFiles.end());
    EXPECT_EQ(excludedFiles, (std::vector<std::string>{FTree / ".dot", FTree / "keep/f.o"}));

    // Nowhere among the biggest files, the files found, or the counts below a folder.
    for (const TLargeFile& file : scan->LargestFiles())
        EXPECT_TRUE(file.Path.find("/f.o") == std::string::npos && file.Path.find("dot") == std::string::npos)
            << file.Path;
    TFindTally tally;
    const std::vector<TSizedPath> found =
        FindFiles(index, 0, nullptr, TFileFilter({}, 0), 1000, TWeigh::wLength, &tally);
    EXPECT_EQ(tally.Count, 8u); // the 7 counted and the link
    for (const TSizedPath& file : found)
        EXPECT_TRUE(file.Path.find("/f.o") == std::string::npos && file.Path.find(".dot") == std::string::npos)
            << file.Path;
    const std::vector<TTreeCount> counts = CountBelowEachFolder(index);
    EXPECT_EQ(counts[0].Files, tally.Count - 1); // a link is no file
    EXPECT_EQ(counts[*index.FindFolder(FTree / "keep")].Files, 1u);
}

TEST_F(ScanWithRules, AStartTheRulesLeaveOutIsRefused)
{
    const struct {
        const char* Folder;
        TScanRule Rule;
    } cases[] = {
        {"keep/node_modules", Pattern("node_modules")},
        {"build/tmp", Pattern("build/tmp")},
        {".hidden", Switch(TScanRuleKind::rkHidden)},
        {"cache", Switch(TScanRuleKind::rkCacheTag)},
    };
    for (const auto& c : cases) {
        const TScanRules rules({Pattern("unrelated"), c.Rule});
        EXPECT_EQ(rules.ExcludingStart(FTree / c.Folder), c.Rule) << c.Folder;
        const std::shared_ptr<TScanner> scan = Scan(FTree / c.Folder, rules);
        EXPECT_TRUE(scan->Failed()) << c.Folder;
        EXPECT_EQ(scan->Failure(), TScanner::TFailure::sfStartExcluded) << c.Folder;
        EXPECT_NE(StartExcludedText(FTree / c.Folder, c.Rule).find(FTree / c.Folder), std::string::npos);
    }
    // Rules that are off, a folder inside one that a rule names, and a tag that marks nothing.
    const TScanRules rules({Pattern("keep", false), Pattern("node_modules"), Switch(TScanRuleKind::rkCacheTag)});
    for (const char* folder : {"keep", "badtag", "linktag"}) {
        EXPECT_EQ(rules.ExcludingStart(FTree / folder), std::nullopt) << folder;
        EXPECT_TRUE(Scan(FTree / folder, rules)->ScanDone()) << folder;
    }
    MakeFile(FTree.Fd(), "keep/node_modules/inner/y", 5);
    EXPECT_EQ(Scan(FTree / "keep/node_modules/inner", rules)->FolderSize(FTree / "keep/node_modules/inner"), 5);
}

TEST_F(ScanWithRules, ARefreshAppliesItsScansRules)
{
    const std::shared_ptr<TScanner> scan = Scan(FTree.Path(), AllKinds());
    ASSERT_TRUE(scan->ScanDone());
    MakeFile(FTree.Fd(), "keep/more/node_modules/z", 9000);
    MakeFile(FTree.Fd(), "keep/more/b.o", 8000);
    MakeFile(FTree.Fd(), "keep/more/c", 3);
    const std::shared_ptr<TScanner> refreshed = scan->Refresh(FTree / "keep");
    ASSERT_TRUE(refreshed && refreshed->Wait());
    EXPECT_EQ(refreshed->RulesFingerprint(), scan->RulesFingerprint());
    EXPECT_EQ(refreshed->FolderSize(FTree / "keep"), 103);
    EXPECT_EQ(refreshed->FolderSize(FTree.Path()), *scan->FolderSize(FTree.Path()) + 3);
}

TEST_F(ScanWithRules, OtherFileSystemsAreEnteredOnlyWhenARuleSaysSoAndNeverTheKernels)
{
    ::close(MakeDirs(FTree.Fd(), "mnt"));
    ::close(MakeDirs(FTree.Fd(), "proc"));
    const TUnmount memory(MountMemory(FTree / "mnt", "1m"));
    if (memory.FPath.empty())
        GTEST_SKIP() << "mounting needs root";
    MakeFile(FTree.Fd(), "mnt/inner/file", 4000);
    MakeFile(FTree.Fd(), "mnt/f.o", 10);
    TUnmount proc;
    if (::mount("proc", (FTree / "proc").c_str(), "proc", 0, nullptr) == 0)
        proc.FPath = FTree / "proc";

    const TScanRules rules({Pattern("*.o")});
    const std::shared_ptr<TScanner> stays = Scan(FTree.Path(), rules);
    ASSERT_TRUE(stays->ScanDone());
    EXPECT_EQ(stays->FolderSize(FTree / "mnt"), std::nullopt);
    EXPECT_EQ(stays->Files()->State(*stays->Files()->FindFolder(FTree / "mnt")), TFolderState::fsOtherMount);

    TScanRules crossing = rules;
    crossing.Add(Switch(TScanRuleKind::rkOtherMounts));
    const std::shared_ptr<TScanner> enters = Scan(FTree.Path(), crossing);
    ASSERT_TRUE(enters->ScanDone());
    EXPECT_EQ(enters->FolderSize(FTree / "mnt"), 4000); // the rules apply there too
    EXPECT_EQ(enters->FolderSize(FTree.Path()), *stays->FolderSize(FTree.Path()) + 4000);
    if (!proc.FPath.empty()) {
        EXPECT_EQ(enters->Files()->State(*enters->Files()->FindFolder(proc.FPath)), TFolderState::fsOtherMount);
        EXPECT_EQ(enters->FolderSize(proc.FPath), std::nullopt);
    }
    // A refresh of a folder on the mount entered walks it again with the same rules.
    MakeFile(FTree.Fd(), "mnt/inner/more", 6);
    const std::shared_ptr<TScanner> refreshed = enters->Refresh(FTree / "mnt/inner");
    ASSERT_TRUE(refreshed);
    refreshed->Wait();
    EXPECT_EQ(refreshed->FolderSize(FTree / "mnt"), 4006);
}

namespace {

// Rules a rules file can hold: bounded in number, length and NUL; the fingerprint of rules with a
// NUL never meets that of other rules (the lines "a\0b" once, or "a" and "b").
TEST(ScanRules, BoundsAndFingerprintsHoldForAnyRulesFile)
{
    TScanRules joined({Pattern(std::string("a\0b", 3))});
    TScanRules apart({Pattern("a"), Pattern("b")});
    EXPECT_NE(joined.Fingerprint(), apart.Fingerprint());
    EXPECT_TRUE(joined.Problem());
    EXPECT_FALSE(apart.Problem());
    EXPECT_TRUE(TScanRules({Pattern(std::string(kMaxPatternBytes + 1, 'x'))}).Problem());

    TScanRules many;
    for (std::size_t i = 0; i <= kMaxScanPatterns; ++i)
        many.Add(Pattern("n" + std::to_string(i)));
    EXPECT_TRUE(many.Problem());
    TScanRules paths;
    for (std::size_t i = 0; i <= kMaxPathPatterns; ++i)
        paths.Add(Pattern("*/p" + std::to_string(i) + "/*"));
    EXPECT_TRUE(paths.Problem());
    // Settings lines beyond the bounds are passed over, never applied.
    EXPECT_EQ(TScanRules::FromLines(many.ToLines()).Rules().size(), kMaxScanPatterns);
}

} // namespace
