// SPDX-License-Identifier: GPL-3.0-or-later
// The scan history store: what is saved reads back the same, damaged and foreign files are passed
// over, retention and the size cap, and a save killed at any moment leaves the history sound.
#include "engine/history/ScanHistory.h"
#include "HistoryTestTree.h"
#include "engine/history/HistoryFormat.h"
#include "scan/TempTree.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <set>

#include <sys/resource.h>
#include <sys/wait.h>
#include <utime.h>

using namespace scantest;
using historytest::SyntheticTree;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::TScopedEnv;
using testsupport::WriteFile;

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kT0 = 1700000000; // 2023-11-14

std::set<std::string> FileNames(const std::vector<TSavedScanInfo>& aScans)
{
    std::set<std::string> names;
    for (const TSavedScanInfo& scan : aScans)
        names.insert(scan.FileName);
    return names;
}

// aBytes with one bit of byte aAt changed (counted from the end when aFromEnd).
std::string Flip(const std::string& aBytes, std::size_t aAt, bool aFromEnd = false)
{
    std::string out = aBytes;
    const std::size_t at = aFromEnd ? out.size() - aAt : aAt;
    if (at < out.size())
        out.replace(at, 1, 1, static_cast<char>(out[at] ^ 0x10));
    return out;
}

// Makes aPath's last change two hours old.
void MakeOld(const std::string& aPath)
{
    const struct utimbuf old {
        std::time(nullptr) - 7200, std::time(nullptr) - 7200
    };
    ASSERT_EQ(::utime(aPath.c_str(), &old), 0) << aPath;
}

void PutVarint(std::string& aOut, std::uint64_t aValue)
{
    for (; aValue >= 0x80; aValue >>= 7)
        aOut += static_cast<char>((aValue & 0x7F) | 0x80);
    aOut += static_cast<char>(aValue);
}

void PutFixed(std::string& aOut, std::uint64_t aValue, int aBytes)
{
    for (int i = 0; i < aBytes; ++i)
        aOut += static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

// A history file made by hand, sound but for what a writer never does: a scan of aPath, saved at
// aTime, with aAbove keys above it, each the whole of aPath (a length alone in the file).
std::string FileWithKeysAbove(const std::string& aPath, std::size_t aAbove, std::int64_t aTime)
{
    std::string info;
    PutVarint(info, static_cast<std::uint64_t>(aTime) << 1);
    for (int i = 0; i < 6; ++i)
        PutVarint(info, 0);        // size limit, files, counted, folders, bytes, unreadable
    PutVarint(info, (7 << 1) + 1); // the total: 7
    PutVarint(info, 1 + aAbove);   // folders with a total
    PutVarint(info, aPath.size());
    info += aPath;
    PutVarint(info, aAbove);
    for (std::size_t i = 0; i < aAbove; ++i)
        PutVarint(info, aPath.size() << 1);
    const std::string body = {1, 0, 0, 7}; // the start alone, its total 7
    std::string out(historyformat::kMagic);
    PutFixed(out, historyformat::kVersion, 4);
    PutFixed(out, info.size(), 4);
    PutFixed(out, body.size(), 8);
    PutFixed(out, historyformat::Crc32(body), 4);
    PutFixed(out, historyformat::Crc32(info, historyformat::Crc32(out)), 4);
    return out + info + body;
}

// Bytes of the keys above a saved scan's folder.
std::size_t KeysAboveBytes(const TSavedScan& aScan)
{
    std::size_t bytes = 0;
    for (const std::string& key : aScan.Folders.KeysAbove())
        bytes += key.size();
    return bytes;
}

// Bounds the memory of a test child, so that a decoder that runs away fails there; sanitizers
// reserve more address space than any bound, so they go without.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

void LimitChildMemory()
{
    const struct rlimit limit {
        2ull << 30, 2ull << 30
    };
    if (!kSanitized)
        ::setrlimit(RLIMIT_AS, &limit);
}

class ScanHistoryStore : public ::testing::Test {
protected:
    // A scan of a synthetic tree of aFolders folders below aPath, saved at aTime.
    std::string SaveSynthetic(TScanHistory& aHistory, const std::string& aPath, std::int64_t aTime,
                              std::int64_t aLimit = 0, std::size_t aFolders = 50)
    {
        const TFolderTree tree = SyntheticTree(aPath, aFolders, 8, static_cast<std::uint64_t>(aTime));
        TSavedScanInfo info;
        info.Path = aPath;
        info.SizeLimit = aLimit;
        info.Time = aTime;
        std::string error;
        std::string name;
        EXPECT_TRUE(aHistory.Save(info, tree, error, &name)) << error;
        return name;
    }

    TTempFolder FHome;
    std::string FFolder = FHome / "history";
};

TEST(ScanHistoryFolder, FollowsTheDataHome)
{
    const TScopedEnv home("HOME", "/home/ann");
    TScopedEnv data("XDG_DATA_HOME", "/srv/data/");
    EXPECT_EQ(TScanHistory::DefaultFolder(), "/srv/data/Quarvel/history");
    data.Set("relative/data"); // invalid, as the XDG rules say
    EXPECT_EQ(TScanHistory::DefaultFolder(), "/home/ann/.local/share/Quarvel/history");
    data.Set(std::nullopt);
    EXPECT_EQ(TScanHistory::DefaultFolder(), "/home/ann/.local/share/Quarvel/history");
}

// Names that are not UTF-8, a path longer than PATH_MAX, folders whose total is 0 (empty files
// count when the limit is below 0) and a scan that counted nothing.
TEST_F(ScanHistoryStore, ASavedScanReadsBackFolderForFolder)
{
    TTempFolder tree;
    MakeFile(tree.Fd(), "caf\xe9/\xff\xfe name/file", 1234);
    MakeFile(tree.Fd(), "caf\xe9/plain", 10);
    MakeFile(tree.Fd(), "zero/empty", 0);
    MakeFile(tree.Fd(), "zero/inner/empty too", 0);
    std::string deep;
    for (int level = 0; level < 24; ++level)
        deep += std::string(200, static_cast<char>('a' + level)) + "/";
    MakeFile(tree.Fd(), deep + "file", 77);
    ASSERT_GT(deep.size(), 4096u);

    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(tree.Path(), -1);
    ASSERT_TRUE(scanner->Wait());
    ASSERT_EQ(scanner->FolderSize(tree / "zero"), 0);

    TScanHistory history(FFolder);
    std::string error;
    ASSERT_TRUE(history.Save(*scanner, kT0, error)) << error;

    const std::vector<TSavedScanInfo> scans = history.List(tree.Path());
    ASSERT_EQ(scans.size(), 1u);
    const TSavedScanInfo& info = scans[0];
    EXPECT_EQ(info.Path, tree.Path());
    EXPECT_EQ(info.SizeLimit, -1);
    EXPECT_EQ(info.Time, kT0);
    EXPECT_EQ(info.Total, scanner->FolderSize(tree.Path()));
    EXPECT_EQ(info.Files, scanner->Progress().FFiles);
    EXPECT_EQ(info.Folders, scanner->Progress().FFolders);
    EXPECT_EQ(info.Bytes, 1234 + 10 + 77);
    EXPECT_EQ(info.FolderCount, scanner->FolderCount());

    const std::shared_ptr<const TSavedScan> loaded = history.Load(info, error);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(ToMap(loaded->Folders), ToMap(scanner->Folders()));
    EXPECT_EQ(loaded->Folders.KeysAbove(), scanner->Folders().KeysAbove());
    EXPECT_EQ(loaded->Folders.FolderSize(tree / deep.substr(0, 200)), 77);

    // Nothing counted: the scan is kept, with no total.
    TTempFolder empty;
    std::shared_ptr<TScanner> nothing = TScanner::Create();
    nothing->Scan(empty.Path(), 0);
    ASSERT_TRUE(nothing->Wait());
    ASSERT_TRUE(history.Save(*nothing, kT0 + 1, error)) << error;
    const std::vector<TSavedScanInfo> none = history.List(empty.Path());
    ASSERT_EQ(none.size(), 1u);
    EXPECT_FALSE(none[0].Total.has_value());
    const std::shared_ptr<const TSavedScan> noneLoaded = history.Load(none[0], error);
    ASSERT_NE(noneLoaded, nullptr) << error;
    EXPECT_TRUE(noneLoaded->Folders.Empty());
}

TEST_F(ScanHistoryStore, DamagedAndForeignFilesArePassedOver)
{
    TScanHistory history(FFolder);
    const std::string good = SaveSynthetic(history, "/data", kT0);
    const std::string bytes = ReadFile(FFolder + "/" + good);
    ASSERT_GT(bytes.size(), 200u);
    constexpr std::size_t kInInfo = historyformat::kFixedHeaderSize + 4;

    // A damaged copy under a name of the store's (another random part); whether List still shows
    // it (its header is sound) and what Load says.
    struct TCase {
        const char* Name;
        std::function<std::string(const std::string&)> Damage;
        bool Listed;
        const char* Reason;
    };
    const std::vector<TCase> cases = {
        {"cut in the body", [](const std::string& b) { return b.substr(0, b.size() - 7); }, false, "length"},
        {"cut in the header", [](const std::string& b) { return b.substr(0, 20); }, false, "cut short"},
        {"body bit flipped", [](const std::string& b) { return Flip(b, 30, true); }, true, "checksum"},
        {"header bit flipped", [](const std::string& b) { return Flip(b, kInInfo); }, false, "header checksum"},
        {"another version", [](const std::string& b) { return b.substr(0, 8) + '\x07' + b.substr(9); }, false,
         "another version"},
        {"grown", [](const std::string& b) { return b + "x"; }, false, "length"},
        {"empty", [](const std::string&) { return std::string(); }, false, "cut short"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string name = good;
        name.replace(56, 8, "0000000" + std::to_string(i));
        WriteFile(FFolder + "/" + name, cases[i].Damage(bytes));

        std::vector<THistorySkipped> skipped;
        const std::vector<TSavedScanInfo> scans = history.List("/data", &skipped);
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(FileNames(scans).count(name), cases[i].Listed ? 1u : 0u);
        EXPECT_EQ(FileNames(scans).count(good), 1u);
        TSavedScanInfo damaged;
        damaged.FileName = name;
        std::string error;
        EXPECT_EQ(history.Load(damaged, error), nullptr);
        EXPECT_NE(error.find(cases[i].Reason), std::string::npos) << error;
        if (!cases[i].Listed) {
            ASSERT_EQ(skipped.size(), 1u);
            EXPECT_EQ(skipped[0].FileName, name);
            EXPECT_NE(skipped[0].Reason.find(cases[i].Reason), std::string::npos) << skipped[0].Reason;
        }
        std::filesystem::remove(FFolder + "/" + name);
    }

    // A file that is not the store's is named as such; the good scan still loads.
    WriteFile(FFolder + "/notes.txt", "hello");
    std::vector<THistorySkipped> skipped;
    EXPECT_EQ(history.List("/data", &skipped).size(), 1u);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].FileName, "notes.txt");
    std::string error;
    EXPECT_NE(history.Load(history.List("/data")[0], error), nullptr) << error;
}

// Retention with made-up times: two scans a month for a year and a half, then twelve on
// consecutive days; keep the last ten and, in the last year, the newest of each month.
TEST_F(ScanHistoryStore, RetentionKeepsTheLastTenAndOnePerMonthForAYear)
{
    std::vector<std::int64_t> saved;
    for (int month = 0; month < 18; ++month)
        for (const std::int64_t day : {2, 16})
            saved.push_back(kT0 + (month * 30 + day) * kDay);
    const std::int64_t last = saved.back() + 12 * kDay;
    TScanHistory history(FFolder, TScanHistory::kMaxBytes, [last] { return last; });
    for (int day = 1; day <= 12; ++day)
        saved.push_back(saved.back() + kDay);
    // Saved in a shuffled order: retention goes by the recorded times, not by the order of saving.
    std::shuffle(saved.begin(), saved.end() - 1, std::mt19937(7));
    for (const std::int64_t time : saved)
        SaveSynthetic(history, "/data", time);
    // Another size limit of the same path is a history of its own.
    for (int i = 0; i < 3; ++i)
        SaveSynthetic(history, "/data", kT0 + i, 1000);

    std::vector<std::int64_t> expected(saved);
    std::sort(expected.rbegin(), expected.rend());
    std::vector<std::int64_t> keep(expected.begin(), expected.begin() + 10);
    std::set<std::pair<int, int>> months;
    for (const std::int64_t time : expected) {
        const std::time_t t = time;
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        if (time > last - 365 * kDay && months.emplace(tm.tm_year, tm.tm_mon).second &&
            std::find(keep.begin(), keep.end(), time) == keep.end())
            keep.push_back(time);
    }
    std::sort(keep.rbegin(), keep.rend());

    std::vector<std::int64_t> kept;
    std::vector<std::int64_t> other;
    for (const TSavedScanInfo& scan : history.List("/data"))
        (scan.SizeLimit == 0 ? kept : other).push_back(scan.Time);
    EXPECT_EQ(kept, keep);
    EXPECT_EQ(other, (std::vector<std::int64_t>{kT0 + 2, kT0 + 1, kT0}));
    EXPECT_GE(kept.size(), 10u + 11u); // eleven earlier months of the year each keep one
}

// A scan is compared only with scans made with the same rules; files of scans without rules are
// those written before there were rules, byte for byte.
TEST_F(ScanHistoryStore, ScansAreKeptAndFoundByTheirRules)
{
    TScanHistory history(FFolder, TScanHistory::kMaxBytes, [] { return kT0 + 100 * kDay; });
    const std::uint64_t rulesA = 0x1234567890abcdefULL;
    const std::uint64_t rulesB = 7;
    std::string error;
    for (int i = 0; i < 12; ++i)
        for (const std::uint64_t rules : {TScanRules::kNoRules, rulesA, rulesB}) {
            TSavedScanInfo info;
            info.Path = "/data";
            info.Time = kT0 + i * kDay + static_cast<std::int64_t>(rules % 1000);
            info.Rules = rules;
            ASSERT_TRUE(history.Save(info, SyntheticTree("/data", 20), error)) << error;
        }
    for (const std::uint64_t rules : {TScanRules::kNoRules, rulesA, rulesB}) {
        const std::optional<TSavedScanInfo> latest = history.Latest("/data", 0, nullptr, rules);
        ASSERT_TRUE(latest) << rules;
        EXPECT_EQ(latest->Rules, rules);
        EXPECT_EQ(latest->Time, kT0 + 11 * kDay + static_cast<std::int64_t>(rules % 1000));
        // Retention keeps the last ten of each set of rules (all of them lie in a few months).
        const std::vector<TSavedScanInfo> all = history.List("/data");
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [rules](const TSavedScanInfo& aInfo) { return aInfo.Rules == rules; }),
                  10);
    }
    EXPECT_FALSE(history.Latest("/data", 0, nullptr, 99));

    // A file written before there were rules reads as a scan without rules, and one without rules
    // is written as such a file.
    for (const char* name : {"scan1", "scan2"}) {
        const std::string old = ReadFile(std::string(QUARVEL_SOURCE_DIR) + "/fuzz/corpus/history_file/" + name);
        TSavedScan scan;
        ASSERT_TRUE(historyformat::Decode(old, scan, error)) << error;
        EXPECT_EQ(scan.Info.Rules, TScanRules::kNoRules);
        EXPECT_EQ(historyformat::Encode(scan.Info, scan.Folders), old);
        scan.Info.Rules = rulesA;
        TSavedScan again;
        ASSERT_TRUE(historyformat::Decode(historyformat::Encode(scan.Info, scan.Folders), again, error)) << error;
        EXPECT_EQ(again.Info.Rules, rulesA);
    }
}

TEST_F(ScanHistoryStore, TheSizeCapDropsTheOldestScansFirst)
{
    TScanHistory probe(FHome / "probe");
    const std::string one = SaveSynthetic(probe, "/a", kT0, 0, 400);
    const std::uint64_t size = std::filesystem::file_size(FHome / ("probe/" + one));

    // Room for three and a half such scans; two paths saved by turns, each a history of its own.
    TScanHistory history(FFolder, size * 7 / 2);
    for (int i = 0; i < 8; ++i) {
        const std::string name = SaveSynthetic(history, i % 2 ? "/b" : "/a", kT0 + i * kDay, 0, 400);
        const std::vector<TSavedScanInfo> all = history.ListAll();
        std::uint64_t total = 0;
        for (const TSavedScanInfo& scan : all)
            total += scan.FileSize;
        EXPECT_LE(total, size * 7 / 2);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front().FileName, name); // the one just saved stays
        // The newest ones are those that stay.
        EXPECT_EQ(all.back().Time, kT0 + std::max(0, i - 2) * kDay);
    }

    // A scan bigger than the cap alone is refused and the history stays as it was.
    const std::set<std::string> before = FileNames(history.ListAll());
    TSavedScanInfo info;
    info.Path = "/big";
    std::string error;
    EXPECT_FALSE(history.Save(info, SyntheticTree("/big", 2000), error));
    EXPECT_NE(error.find("too big"), std::string::npos) << error;
    EXPECT_EQ(FileNames(history.ListAll()), before);
}

TEST_F(ScanHistoryStore, ClearRemovesTheStoresFilesOnly)
{
    TScanHistory history(FFolder);
    SaveSynthetic(history, "/a", kT0);
    const std::string name = SaveSynthetic(history, "/b", kT0);
    const std::string half = ReadFile(FFolder + "/" + name).substr(0, 100);
    WriteFile(FFolder + "/" + name + ".Ab12Cd", half); // left by a save that was cut off
    WriteFile(FFolder + "/notes.txt", "mine");

    // The leftover is neither listed nor reported, and goes once it is old.
    std::vector<THistorySkipped> skipped;
    EXPECT_EQ(history.ListAll(&skipped).size(), 2u);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].FileName, "notes.txt");
    history.ApplyRetention(kT0);
    EXPECT_TRUE(std::filesystem::exists(FFolder + "/" + name + ".Ab12Cd"));
    MakeOld(FFolder + "/" + name + ".Ab12Cd");
    history.ApplyRetention(kT0);
    EXPECT_FALSE(std::filesystem::exists(FFolder + "/" + name + ".Ab12Cd"));

    WriteFile(FFolder + "/" + name + ".Ef34Gh", half);
    WriteFile(FFolder + "/" + name + ".12-345.tmp", half); // as a save on Windows names it
    std::string error;
    EXPECT_TRUE(history.Clear(error)) << error;
    EXPECT_TRUE(history.ListAll().empty());
    EXPECT_EQ(ListNames(::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
              std::vector<std::string>{"notes.txt"});

    // Clearing a history that was never written is no failure; switched off, Save keeps nothing.
    TScanHistory never(FHome / "never");
    EXPECT_TRUE(never.Clear(error)) << error;
    never.SetEnabled(false);
    SaveSynthetic(never, "/a", kT0);
    EXPECT_TRUE(never.ListAll().empty());
}

// What the store did not write stays through retention and Clear, whatever its name: a file of
// the user's under a name of the store's, copies of a scan (".bak", ".mine"), an old file under a
// leftover's name, and links named like the store's files or folders, which are never followed.
TEST_F(ScanHistoryStore, RetentionAndClearLeaveAloneWhatTheStoreDidNotWrite)
{
    // Long after the scans: only the last ten of the path are kept.
    TScanHistory history(FFolder, TScanHistory::kMaxBytes, [] { return kT0 + 1000 * kDay; });
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i)
        names.push_back(SaveSynthetic(history, "/data", kT0 + i * kDay));
    const std::string& oldest = names[0];
    const std::string scan = ReadFile(FFolder + "/" + oldest);
    // Other names of the store's for the oldest scan (another last part).
    const auto storeName = [&oldest](char aDigit) { return oldest.substr(0, 56) + "ffffff0" + aDigit + ".qvh"; };

    // The decoys are sound scans: were a link followed, its target would pass for the store's.
    const std::string decoy = FHome / "decoy";
    const std::string decoyStore = FHome / "decoy-store";
    WriteFile(decoy, scan);
    WriteFile(decoyStore + "/" + oldest, scan);
    const std::map<std::string, std::string> files = {
        {storeName('1'), "my own notes"},
        {oldest + ".bak", scan},
        {oldest + ".mine", scan},
        {oldest + ".Ab12Cd", "my own notes"},
    };
    const std::map<std::string, std::string> links = {
        {storeName('2'), decoy},
        {"machine-0123456789abcdef", decoyStore},
    };
    for (const auto& [name, bytes] : files)
        WriteFile(FFolder + "/" + name, bytes);
    MakeOld(FFolder + "/" + oldest + ".Ab12Cd");
    for (const auto& [name, target] : links)
        ASSERT_EQ(::symlink(target.c_str(), (FFolder + "/" + name).c_str()), 0) << name;
    const auto expectUntouched = [&] {
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE(ReadFile(FFolder + "/" + name) == bytes) << name << " changed";
        for (const auto& [name, target] : links) {
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(FFolder + "/" + name, error), target) << name;
        }
        EXPECT_TRUE(ReadFile(decoy) == scan && ReadFile(decoyStore + "/" + oldest) == scan) << "a decoy changed";
    };

    // Two more scans: the two oldest go, nothing else.
    std::vector<THistorySkipped> skipped;
    const std::set<std::string> listed = FileNames(history.List("/data", &skipped));
    EXPECT_EQ(listed, std::set<std::string>(names.begin(), names.end()));
    std::map<std::string, std::string> reasons;
    for (const THistorySkipped& file : skipped)
        reasons[file.FileName] = file.Reason;
    EXPECT_NE(reasons[storeName('2')].find("symbolic link"), std::string::npos) << reasons[storeName('2')];
    EXPECT_EQ(reasons.count(storeName('1')), 1u);
    names.push_back(SaveSynthetic(history, "/data", kT0 + 10 * kDay));
    names.push_back(SaveSynthetic(history, "/data", kT0 + 11 * kDay));
    EXPECT_EQ(FileNames(history.List("/data")), std::set<std::string>(names.begin() + 2, names.end()));
    expectUntouched();

    std::string error;
    EXPECT_TRUE(history.Clear(error)) << error;
    EXPECT_TRUE(history.ListAll().empty());
    expectUntouched();
    std::vector<std::string> left = ListNames(::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::sort(left.begin(), left.end());
    std::vector<std::string> foreign;
    for (const auto* list : {&files, &links})
        for (const auto& entry : *list)
            foreign.push_back(entry.first);
    std::sort(foreign.begin(), foreign.end());
    EXPECT_EQ(left, foreign);
}

// A scan dated a century ahead (made where the clock was wrong, then opened here): it is kept,
// but it takes the place of no scan made up to now and is never the latest to compare with.
TEST_F(ScanHistoryStore, AScanDatedInTheFutureExpiresNothingAndIsNeverTheLatest)
{
    constexpr std::int64_t now = kT0 + 400 * kDay; // 2024-12-18
    TScanHistory history(FFolder, TScanHistory::kMaxBytes, [] { return now; });
    // Thirteen kept: the last ten, and the newest of three earlier months of the year.
    std::map<std::int64_t, std::string> byDaysAgo;
    for (const std::int64_t daysAgo : {300, 200, 100, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1})
        byDaysAgo[daysAgo] = SaveSynthetic(history, "/data", now - daysAgo * kDay);
    std::set<std::string> kept;
    for (const auto& entry : byDaysAgo)
        kept.insert(entry.second);
    ASSERT_EQ(FileNames(history.List("/data")), kept);

    const std::string ahead = SaveSynthetic(history, "/data", now + 100 * 365 * kDay);
    kept.insert(ahead);
    EXPECT_EQ(FileNames(history.List("/data")), kept);
    const std::vector<TSavedScanInfo> scans = history.List("/data");
    for (const TSavedScanInfo& scan : scans)
        EXPECT_EQ(scan.FutureDated, scan.FileName == ahead) << scan.FileName;
    std::optional<TSavedScanInfo> latest = history.Latest("/data", 0);
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->FileName, byDaysAgo[1]);

    // A scan made now is the latest; the last ten are those up to now, the future one aside.
    const std::string made = SaveSynthetic(history, "/data", now);
    kept.insert(made);
    kept.erase(byDaysAgo[10]); // in the month of the nine after it
    EXPECT_EQ(FileNames(history.List("/data")), kept);
    latest = history.Latest("/data", 0);
    ASSERT_TRUE(latest.has_value());
    EXPECT_EQ(latest->FileName, made);
}

// Scans dated the same second (a quick rescan) keep the order they were saved in, whatever the
// clock shows at the moment of saving: the last one saved is the latest.
TEST_F(ScanHistoryStore, ScansOfOneSecondAreOrderedAsTheyWereSaved)
{
    constexpr std::int64_t now = kT0 + 10 * kDay;
    TScanHistory history(FFolder, TScanHistory::kMaxBytes, [] { return now; });
    std::vector<std::string> saved;
    for (int i = 0; i < 5; ++i) {
        saved.push_back(SaveSynthetic(history, "/data", now));
        const std::optional<TSavedScanInfo> latest = history.Latest("/data", 0);
        ASSERT_TRUE(latest.has_value());
        EXPECT_EQ(latest->FileName, saved.back()) << i;
    }
    const std::vector<TSavedScanInfo> scans = history.List("/data");
    ASSERT_EQ(scans.size(), saved.size());
    for (std::size_t i = 0; i < scans.size(); ++i)
        EXPECT_EQ(scans[i].FileName, saved[saved.size() - 1 - i]);
}

// A file of about 1 MB whose keys above each repeat a path of 400 kB, as lengths alone, would
// take 80 GB: it is passed over with a note, under a memory bound that a copying decoder would
// break. Keys above are accepted up to a bound in proportion to the file, and the store never
// writes a scan whose keys above break it.
TEST_F(ScanHistoryStore, KeysAboveThatRepeatALongPathCannotBlowUpMemory)
{
    TScanHistory history(FFolder);
    const std::string path = "/" + std::string(400000, 'a');
    // The store names the file (the path's hash, the size limit, the time); its bytes are replaced.
    const std::string name = SaveSynthetic(history, path, kT0, 0, 1);
    const std::string bomb = FileWithKeysAbove(path, 200000, kT0);
    ASSERT_LT(bomb.size(), 1100000u);
    WriteFile(FFolder + "/" + name, bomb);
    const std::string outcome = RunInChild([&] {
        LimitChildMemory();
        std::vector<THistorySkipped> skipped;
        const std::size_t listed = history.List(path, &skipped).size();
        TSavedScanInfo info;
        info.FileName = name;
        std::string error;
        const bool loaded = history.Load(info, error) != nullptr;
        return std::to_string(listed) + " listed; " + (skipped.empty() ? "none skipped" : skipped[0].Reason) + "; " +
            (loaded ? "loaded" : error);
    });
    const std::string reason = "damaged scan history file (the keys above its folder are too long)";
    EXPECT_EQ(outcome, "0 listed; " + reason + "; " + reason);

    // Up to the bound, keys above load, and they never take more than the bound.
    for (const std::size_t above : {1, 60, 70}) {
        const std::string file = FileWithKeysAbove(path, above, kT0);
        TSavedScan scan;
        std::string error;
        const bool decoded = historyformat::Decode(file, scan, error);
        EXPECT_EQ(decoded, above <= 60) << above << ": " << error;
        if (decoded) {
            EXPECT_EQ(scan.Folders.KeysAbove().size(), above);
            EXPECT_LE(KeysAboveBytes(scan), historyformat::kKeyBytesPerFileByte * file.size());
        }
    }

    // A real folder 150 levels below the root, its tree a single folder, is kept; 200 levels are
    // too deep for a file of its size, and the store refuses it rather than write what it cannot read.
    for (const int levels : {150, 200}) {
        std::string start;
        std::vector<std::string> above{"/"};
        for (int level = 0; level < levels; ++level) {
            start += "/abcdefghi";
            if (level + 1 < levels)
                above.insert(above.begin(), start);
        }
        TSavedScanInfo info;
        info.Path = start;
        info.Time = kT0;
        std::string error;
        std::string saved;
        const bool kept = history.Save(info, SyntheticTree(start, 1, 8, 1, above), error, &saved);
        EXPECT_EQ(kept, levels == 150) << levels << ": " << error;
        if (kept) {
            const std::shared_ptr<const TSavedScan> loaded = history.Load(history.List(start).at(0), error);
            ASSERT_NE(loaded, nullptr) << error;
            EXPECT_EQ(loaded->Folders.KeysAbove(), above);
        } else {
            EXPECT_NE(error.find("too deep"), std::string::npos) << error;
        }
    }
}

TEST_F(ScanHistoryStore, OtherMachinesHaveStoresOfTheirOwnThatClearGoesThrough)
{
    TScanHistory history(FFolder);
    SaveSynthetic(history, "/", kT0);
    const std::unique_ptr<TScanHistory> server = history.OtherMachine("server");
    const std::unique_ptr<TScanHistory> unnamed = history.OtherMachine("");
    SaveSynthetic(*server, "/", kT0 + 1);
    SaveSynthetic(*server, "/", kT0 + 2);
    SaveSynthetic(*unnamed, "/", kT0 + 3);
    WriteFile(server->Folder() + "/notes.txt", "mine");

    // Each store sees its own scans of "/" only, and the other stores' folders are no damage.
    std::vector<THistorySkipped> skipped;
    ASSERT_EQ(history.List("/", &skipped).size(), 1u);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(history.List("/")[0].Time, kT0);
    EXPECT_EQ(server->List("/").size(), 2u);
    EXPECT_EQ(history.OtherMachine("server")->List("/").size(), 2u); // the same folder again
    EXPECT_EQ(unnamed->List("/").size(), 1u);
    EXPECT_NE(server->Folder(), unnamed->Folder());

    history.SetEnabled(false);
    EXPECT_FALSE(history.OtherMachine("server")->Enabled());

    std::string error;
    EXPECT_TRUE(history.Clear(error)) << error;
    EXPECT_TRUE(history.ListAll().empty());
    EXPECT_TRUE(server->ListAll().empty());
    EXPECT_FALSE(std::filesystem::exists(unnamed->Folder())); // emptied and gone
    EXPECT_TRUE(std::filesystem::exists(server->Folder() + "/notes.txt"));
}

// A child saves scan after scan and is killed at random moments, again and again: every scan
// saved before stays listed and readable, and nothing damaged is ever found.
TEST_F(ScanHistoryStore, ASaveKilledAtAnyMomentLeavesTheHistorySound)
{
    ::alarm(300);
    TScanHistory history(FFolder);
    std::mt19937 random(12345);
    std::set<std::string> earlier;
    int savedInAll = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TScanHistory store(FFolder);
            for (int i = 0;; ++i) {
                // A path of its own per save, so that retention drops none of them.
                const std::string path = "/r" + std::to_string(round) + "/" + std::to_string(i);
                TSavedScanInfo info;
                info.Path = path;
                info.Time = kT0 + round * 1000 + i;
                std::string error;
                if (!store.Save(info, SyntheticTree(path, 3000, 8, static_cast<std::uint64_t>(i)), error))
                    ::_exit(3);
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 30000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;

        std::vector<THistorySkipped> skipped;
        const std::vector<TSavedScanInfo> scans = history.ListAll(&skipped);
        EXPECT_TRUE(skipped.empty()) << skipped.front().FileName << ": " << skipped.front().Reason;
        const std::set<std::string> now = FileNames(scans);
        for (const std::string& name : earlier)
            EXPECT_EQ(now.count(name), 1u) << name;
        for (const TSavedScanInfo& scan : scans) {
            if (earlier.count(scan.FileName))
                continue;
            std::string error;
            const std::shared_ptr<const TSavedScan> loaded = history.Load(scan, error);
            ASSERT_NE(loaded, nullptr) << scan.FileName << ": " << error;
            EXPECT_EQ(loaded->Folders.FolderCount(), 3000u);
        }
        savedInAll = static_cast<int>(scans.size());
        earlier = now;
    }
    EXPECT_GT(savedInAll, 0); // some saves got through
    ::alarm(0);
}

} // namespace
