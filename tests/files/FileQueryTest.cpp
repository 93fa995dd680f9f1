// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a file query besides the name: extensions and their categories, the totals by
// type and by age (in real time zones, across year ends and daylight-saving months), the filters
// at their edges (and over a scanned tree with links and pipes), the values users write for them,
// and the top-N list.
#include "engine/files/AgeTotals.h"
#include "engine/files/FileCategory.h"
#include "engine/files/FileExtension.h"
#include "engine/files/FileFilter.h"
#include "engine/files/FilterValues.h"
#include "engine/files/IndexQueries.h"
#include "engine/files/TopFiles.h"
#include "engine/files/TypeTotals.h"
#include "support/ScanIndex.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include "platform/LogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::TScopedEnv;

// ExtensionOf keeps only what follows the last dot, and only when that dot is neither the first
// nor the last byte of the name, so ".bashrc" and "name." have none while "a..b" and ".a.b" give
// "b". Lowering touches ASCII letters alone; every other byte comes back as it was.
TEST(FileExtension, isWhatFollowsTheLastInnerDotInLowerCase)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.TAR.GZ", "gz"},
        {"photo.JPG", "jpg"},
        {".bashrc", ""}, // the dot is the first byte
        {"name.", ""},   // the dot is the last byte
        {"a..b", "b"},
        {".a.b", "b"},
        {"README", ""},
        {".", ""},
        {"..", ""},
        {"x.\xC3\204B", "\xC3\204b"},                    // only ASCII letters are lowered
        {"\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE.PNG", "png"}, // the name before the dot may be anything
        {"data.b\xFF", "b\xFF"},                         // bytes that are not UTF-8 stay
    };
    for (const auto& [name, extension] : cases)
        EXPECT_EQ(ExtensionOf(name), extension) << name;
    // RawExtension finds the same part of the name but keeps its case, "GZ" where ExtensionOf
    // gives "gz".
    EXPECT_EQ(RawExtension("a.TAR.GZ"), "GZ");
}

// CategoryOf matches the whole extension, already lowered: "JPG" is other, and the near misses
// "jp" and "jpgx" show that neither a prefix nor a longer word counts. The empty extension is
// other.
TEST(FileCategory, sortsKnownExtensionsAndCallsTheRestOther)
{
    const std::vector<std::pair<std::string, TFileCategory>> cases = {
        {"jpg", TFileCategory::fcPictures},  {"heic", TFileCategory::fcPictures}, {"cr2", TFileCategory::fcPictures},
        {"mkv", TFileCategory::fcVideos},    {"flac", TFileCategory::fcMusic},    {"docx", TFileCategory::fcDocuments},
        {"csv", TFileCategory::fcDocuments}, {"zst", TFileCategory::fcArchives},  {"7z", TFileCategory::fcArchives},
        {"rs", TFileCategory::fcCode},       {"ts", TFileCategory::fcCode},       {"so", TFileCategory::fcPrograms},
        {"a", TFileCategory::fcPrograms},    {"pyc", TFileCategory::fcPrograms},  {"", TFileCategory::fcOther},
        {"xyz", TFileCategory::fcOther},     {"JPG", TFileCategory::fcOther}, // asked in lower case only
        {"jp", TFileCategory::fcOther},      {"jpgx", TFileCategory::fcOther},
    };
    for (const auto& [extension, category] : cases)
        EXPECT_EQ(CategoryOf(extension), category) << extension;
    // CategoryKey is the text a category is named by, which for programs is longer than the enum's
    // name.
    EXPECT_EQ(CategoryKey(TFileCategory::fcPrograms), "Programs and libraries");
    EXPECT_EQ(CategoryKey(TFileCategory::fcOther), "Other");
}

// Worked totals: jpg is 100 + 50 = 150 bytes in 2 files, tying with gz, mp3 and png at 150. The
// ties are ordered by extension (gz, jpg, mp3, png), then "" with 10, then xyz, whose -5 bytes
// count as 0.
TEST(TypeTotals, rowsComeBiggestFirstAndEqualSizesByExtension)
{
    TTypeTotals totals;
    for (const auto& [extension, bytes] : std::vector<std::pair<std::string, std::int64_t>>{
             {"jpg", 100}, {"png", 150}, {"jpg", 50}, {"gz", 150}, {"", 10}, {"mp3", 150}, {"xyz", -5}}) {
        totals.Add(extension, bytes);
    }
    const std::vector<TTypeRow> rows = totals.Rows();
    std::vector<std::string> order;
    for (const TTypeRow& row : rows)
        order.push_back(row.Extension);
    EXPECT_EQ(order, (std::vector<std::string>{"gz", "jpg", "mp3", "png", "", "xyz"}));
    EXPECT_EQ(rows[1].Files, 2u);
    EXPECT_EQ(rows[1].Bytes, 150);
    EXPECT_EQ(rows[5].Bytes, 0); // a negative size counts as nothing, the file still counts
    EXPECT_EQ(rows[5].Files, 1u);
    // 610 is four rows of 150, plus 10 for "", plus 0 for the negative size.
    EXPECT_EQ(totals.TotalBytes(), 610);
    // Each row's share is its bytes over the total: the first row's 150 over 610.
    EXPECT_DOUBLE_EQ(rows[0].Share, 150.0 / 610.0);

    // Pictures (jpg + png) first; music and archives tie and keep the categories' order.
    const std::vector<TCategoryRow> categories = totals.CategoryRows();
    // Four categories have files: pictures with 100 + 150 + 50 = 300 bytes in 3 files, music (mp3)
    // and archives (gz) with 150 each, and other with 10 + 0 in 2 files. Categories with no files
    // make no row.
    ASSERT_EQ(categories.size(), 4u);
    EXPECT_EQ(categories[0].Category, TFileCategory::fcPictures);
    EXPECT_EQ(categories[0].Bytes, 300);
    EXPECT_EQ(categories[0].Files, 3u);
    EXPECT_EQ(categories[1].Category, TFileCategory::fcMusic);
    EXPECT_EQ(categories[2].Category, TFileCategory::fcArchives);
    EXPECT_EQ(categories[3].Category, TFileCategory::fcOther);
    EXPECT_EQ(categories[3].Files, 2u); // "" and "xyz"
    EXPECT_DOUBLE_EQ(categories[0].Share, 300.0 / 610.0);
}

// With nothing added there are no rows of either kind; a file of zero bytes still makes a row, and
// with a total of zero its share must come out exactly 0.
TEST(TypeTotals, anEmptyTotalHasNoRowsAndNoShares)
{
    TTypeTotals totals;
    EXPECT_TRUE(totals.Rows().empty());
    EXPECT_TRUE(totals.CategoryRows().empty());
    totals.Add("txt", 0);
    ASSERT_EQ(totals.Rows().size(), 1u);
    EXPECT_EQ(totals.Rows()[0].Share, 0.0);
}

// ---- Ages ------------------------------------------------------------------------------------

// The process's time zone set to aZone for the scope, and back afterwards.
class TTimeZone {
public:
    // Sets TZ through TScopedEnv and calls tzset, so that localtime and mktime in this process
    // follow the new zone from here on.
    explicit TTimeZone(const char* aZone) : FZone("TZ", std::string(aZone)) { ::tzset(); }
    ~TTimeZone()
    {
        // Puts back the TZ that was read before the change, then calls tzset again so that later
        // tests see that zone and not this one.
        FZone.Set(FOld);
        ::tzset();
    }
    // Copies are refused: two objects restoring the same saved TZ would put it back twice, in an
    // order nobody chose.
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

private:
    // Declared before FZone on purpose: members are built in declaration order, so TZ is read here
    // before FZone's constructor sets it. Moved below FZone, this would save the new zone and
    // never restore the old one.
    std::optional<std::string> FOld = [] {
        const char* old = std::getenv("TZ");
        return old ? std::optional<std::string>(old) : std::nullopt;
    }();
    TScopedEnv FZone;
};

// A month of 0 marks a year row and gives "2023"; any other month gives "2024-04". Thirty-two
// bytes hold any int year.
std::string MonthLabel(int aYear, int aMonth)
{
    char label[32];
    if (aMonth == 0)
        std::snprintf(label, sizeof label, "%04d", aYear);
    else
        std::snprintf(label, sizeof label, "%04d-%02d", aYear, aMonth);
    return label;
}

// "YYYY-MM bytes/files" (or "YYYY ..." for a year row), in the rows' order.
std::vector<std::string> Described(const std::vector<TAgeRow>& aRows)
{
    // One line per row, kept in the rows' order, so that a comparison checks the order as well as
    // the sums.
    std::vector<std::string> described;
    for (const TAgeRow& row : aRows)
        described.push_back(MonthLabel(row.Year, row.Month) + " " + std::to_string(row.Bytes) + "/" +
                            std::to_string(row.Files));
    return described;
}

// One time zone, the moment taken as now, the files added, and the months they are expected to
// land in.
struct TAgeCase {
    const char* Zone;
    std::int64_t Now;
    std::vector<std::pair<std::int64_t, std::int64_t>> Files; // modified, bytes
    std::vector<std::string> Months;                          // every month with files, newest first
};

// Each case puts files one second either side of a local month start. In Berlin, 1711922400 (April
// 1, 00:00 summer time) and the future 1800000000 both fall in April 2024, 1 + 16 = 17 bytes in 2
// files, so a file newer than now counts in the current month. In São Paulo, the skipped-hour file
// (16) joins the November start (4) for 20 bytes.
TEST(AgeTotals, monthsBeginAtLocalMidnightAcrossYearEndsAndDaylightSaving)
{
    const std::vector<TAgeCase> cases = {
        // Berlin: the first of April begins in summer time (22:00 UTC the day before), the first
        // of January in winter time (23:00 UTC); a second earlier is the month before.
        {"Europe/Berlin",
         1712750400, // 2024-04-10 12:00 UTC
         {{1711922400, 1}, {1711922399, 2}, {1704063600, 4}, {1704063599, 8}, {1800000000, 16}},
         {"2024-04 17/2", "2024-03 2/1", "2024-01 4/1", "2023-12 8/1"}},
        // São Paulo in its last summer time: January 2019 began at 02:00 UTC, November 2018 (three
        // days before the clocks went forward at local midnight) at 03:00 UTC; a file from the
        // skipped hour of 2018-11-04 is in November.
        {"America/Sao_Paulo",
         1547553600, // 2019-01-15 12:00 UTC
         {{1546308000, 1}, {1546307999, 2}, {1541041200, 4}, {1541041199, 8}, {1541300400, 16}, {1512093599, 32}},
         {"2019-01 1/1", "2018-12 2/1", "2018-11 20/2", "2018-10 8/1", "2017-11 32/1"}},
        // Havana skipped the midnight that began April 2012: the month began at 01:00 local time.
        {"America/Havana",
         1336651200, // 2012-05-10 12:00 UTC
         {{1333256400, 1}, {1333256399, 2}},
         {"2012-04 1/1", "2012-03 2/1"}},
    };
    // The zone is in force while the totals are made and filled; it is put back at the end of each
    // pass.
    for (const TAgeCase& c : cases) {
        const TTimeZone zone(c.Zone);
        TAgeTotals totals(c.Now);
        for (const auto& [modified, bytes] : c.Files)
            totals.Add(modified, bytes);
        EXPECT_EQ(Described(totals.Months()), c.Months) << c.Zone;
    }
}

// Rows are the twelve months ending with the one that holds now, each shown even when empty (0/0),
// and after them one row per older year that has files, newest first.
TEST(AgeTotals, rowsShowTwelveMonthsThenYears)
{
    const TTimeZone zone("Europe/Berlin");
    TAgeTotals totals(1712750400); // 2024-04-10: the months shown are 2024-04 back to 2023-05
    // 1682892000 is 2023-05-01 00:00 in Berlin's summer time: the first second of the oldest month
    // shown, so one second earlier goes to the 2023 year row.
    totals.Add(1682892000, 1);     // 2023-05-01 00:00 local: the oldest month shown
    totals.Add(1682891999, 2);     // a second before: in the year row of 2023
    totals.Add(1600000000, 4);     // 2020-09-13
    totals.Add(0, 8);              // 1970-01-01 01:00 local
    totals.Add(-400 * 86400, 16);  // 1968, converted on its own
    // Two files of the same time add up: 16 + 32 = 48 bytes in 2 files in the 1968 row.
    totals.Add(-400 * 86400, 32);
    const std::vector<std::string> rows = Described(totals.Rows());
    const std::vector<std::string> expected = {
        "2024-04 0/0", "2024-03 0/0", "2024-02 0/0", "2024-01 0/0", "2023-12 0/0", "2023-11 0/0",
        "2023-10 0/0", "2023-09 0/0", "2023-08 0/0", "2023-07 0/0", "2023-06 0/0", "2023-05 1/1",
        "2023 2/1",    "2020 4/1",    "1970 8/1",    "1968 48/2",
    };
    EXPECT_EQ(rows, expected);
    // Months lists only months that hold files, and it is not cut at twelve: April 2023 and older
    // months appear here while Rows folds them into years.
    EXPECT_EQ(Described(totals.Months()),
              (std::vector<std::string>{"2023-05 1/1", "2023-04 2/1", "2020-09 4/1", "1970-01 8/1", "1968-11 48/2"}));
}

// Against the plain definition: each file in the month the system's local time gives for it.
TEST(AgeTotals, everyFileLandsInTheMonthLocalTimeGivesIt)
{
    // Checks the totals against localtime for 20000 times, in two zones whose daylight-saving
    // rules differ.
    for (const char* zoneName : {"Europe/Berlin", "America/Sao_Paulo"}) {
        const TTimeZone zone(zoneName);
        const std::int64_t now = 1718000000; // 2024-06-10
        TAgeTotals totals(now);
        std::map<std::string, std::pair<std::int64_t, std::uint64_t>> expected;
        std::mt19937_64 random(7);
        for (int i = 0; i < 20000; ++i) {
            // Times from 1960 to now, half of them within an hour of a local month's start.
            std::int64_t modified = -315619200 + static_cast<std::int64_t>(random() % 2033619200);
            if (i % 2 == 0) {
                // For half of the times the local date is moved to the first of its month at
                // midnight. tm_isdst of -1 lets mktime decide summer time on its own. Then
                // random() % 7200 - 3600 moves it from one hour before to just under one hour
                // after, so the month edges get tested often.
                std::tm local = LocalCalendarTime(modified);
                local.tm_mday = 1;
                local.tm_hour = 0;
                local.tm_min = 0;
                local.tm_sec = 0;
                local.tm_isdst = -1;
                modified = std::mktime(&local) + static_cast<std::int64_t>(random() % 7200) - 3600;
            }
            totals.Add(modified, 1);
            // The expected month comes from the same LocalCalendarTime the spread was built with,
            // applied to the final time.
            const std::tm local = LocalCalendarTime(modified);
            // Keys of the form "YYYY-MM" sort by date while years have four digits. Each file adds
            // one byte, so bytes and files match in every row.
            auto& [bytes, files] = expected[MonthLabel(local.tm_year + 1900, local.tm_mon + 1)];
            ++bytes;
            ++files;
        }
        std::vector<std::string> described;
        // Walking the map backwards gives newest first, the order Months returns.
        for (auto it = expected.rbegin(); it != expected.rend(); ++it)
            described.push_back(it->first + " " + std::to_string(it->second.first) + "/" +
                                std::to_string(it->second.second));
        EXPECT_EQ(Described(totals.Months()), described) << zoneName;
    }
}

// ---- Filters and the values written for them ----------------------------------------------

TEST(FileFilter, limitsAreStrictAtTheirEdges)
{
    // Every limit here is strict. A size exactly at the limit fails, and so does a file exactly
    // thirty days old, whether the rule is older-than or newer-than; a single second either way
    // passes.
    constexpr std::int64_t kNow = 1700000000;
    constexpr std::int64_t kDays30 = 30 * 86400;
    struct TCase {
        const char* What;
        TFileFilterRules Rules;
        std::int64_t Size;
        std::int64_t Modified;
        std::string Name;
        bool Accepted;
    };
    const TDayLimit thirtyDays{kDays30, false};
    // Seconds of 0 with Fraction set stands for a limit above zero but under one second: a file
    // changed now is newer than it, and one changed a second ago is older.
    const TDayLimit aBitOverNothing{0, true}; // 0.00001 days: 0.864 seconds
    const std::vector<TCase> cases = {
        {"exactly the size", {1024, {}, {}, {}}, 1024, kNow, "a", false},
        {"a byte more", {1024, {}, {}, {}}, 1025, kNow, "a", true},
        {"exactly 30 days old is not older", {{}, thirtyDays, {}, {}}, 1, kNow - kDays30, "a", false},
        {"a second more is", {{}, thirtyDays, {}, {}}, 1, kNow - kDays30 - 1, "a", true},
        {"exactly 30 days old is not newer", {{}, {}, thirtyDays, {}}, 1, kNow - kDays30, "a", false},
        {"a second less is", {{}, {}, thirtyDays, {}}, 1, kNow - kDays30 + 1, "a", true},
        {"changed now is older than a part of a second? no", {{}, aBitOverNothing, {}, {}}, 1, kNow, "a", false},
        {"a second old is older than 0.864 s", {{}, aBitOverNothing, {}, {}}, 1, kNow - 1, "a", true},
        {"changed now is newer than 0.864 s", {{}, {}, aBitOverNothing, {}}, 1, kNow, "a", true},
        {"a second old is not", {{}, {}, aBitOverNothing, {}}, 1, kNow - 1, "a", false},
        {"a future file is newer", {{}, {}, thirtyDays, {}}, 1, kNow + 86400, "a", true},
        {"and older than nothing", {{}, thirtyDays, {}, {}}, 1, kNow + 86400, "a", false},
        {"type in other case", {{}, {}, {}, {"jpg", "png"}}, 1, kNow, "a.JPG", true},
        {"the last extension counts", {{}, {}, {}, {"jpg"}}, 1, kNow, "a.jpg.gz", false},
        {"a leading dot is no extension", {{}, {}, {}, {"jpg"}}, 1, kNow, ".jpg", false},
        {"nor is a name", {{}, {}, {}, {"jpg"}}, 1, kNow, "jpg", false},
        {"every rule must pass", {10, thirtyDays, {}, {"jpg"}}, 11, kNow - kDays30 - 1, "b.jpg", true},
        {"one failing is enough", {10, thirtyDays, {}, {"jpg"}}, 10, kNow - kDays30 - 1, "b.jpg", false},
    };
    // Each case gets its own filter, built with the same now.
    for (const TCase& c : cases)
        EXPECT_EQ(TFileFilter(c.Rules, kNow).Accepts(c.Size, c.Modified, c.Name), c.Accepted) << c.What;
}

// Units are powers of 1024, in any case, with or without "B" or "iB". A fraction of a byte is
// rounded down, as "1.5" → 1 and "0.001k" (1.024 bytes) → 1 show. Accepted values reach the int64
// maximum but not beyond it: 8388608T is 2^63 and is refused, while 8388607.999999T fits. Six
// decimal places are taken, seven are not.
TEST(FilterValues, sizesTakeUnitsOfPowersOf1024)
{
    const std::vector<std::pair<std::string, std::int64_t>> good = {
        {"0", 0},
        {"1500", 1500},
        {"1k", 1024},
        {"1K", 1024},
        {"1KB", 1024},
        {"1kib", 1024},
        {"2M", 2097152},
        {"1.5G", 1610612736},
        {"1T", 1099511627776},
        {"1.5", 1}, // bigger than 1.5 bytes is bigger than 1
        {"0.001k", 1},
        {"9223372036854775807", 9223372036854775807},
        {"8388607.999999T", 9223372036853676296},
    };
    for (const auto& [text, bytes] : good) {
        std::string error;
        EXPECT_EQ(ParseSize(text, error), bytes) << text << ": " << error;
    }
    for (const char* bad : {"", "k", "1.", ".5", "-1", "1 k", "1x", "1kbb", "1ib", "1.0000001k", "1P", "1e3",
                            "9223372036854775808", "8388608T", "99999999999999999999"}) {
        std::string error;
        EXPECT_FALSE(ParseSize(bad, error)) << bad;
        // The error repeats the text that was given, so the user sees which value was refused.
        EXPECT_NE(error.find(bad), std::string::npos) << bad << ": " << error;
    }
}

// A day is 86400 seconds: 0.5 gives 43200 and 1.1 gives 95040. 0.00001 days is 0.864 seconds, kept
// as 0 whole seconds with Fraction set. 999999999 days is the largest count taken; 1000000000 days
// and 0.0000000001 days are both refused.
TEST(FilterValues, daysMayBeDecimalAndKeepTheirPartOfASecond)
{
    const std::vector<std::tuple<std::string, std::int64_t, bool>> good = {
        {"30", 2592000, false}, {"0", 0, false},      {"0.5", 43200, false},
        {"1.1", 95040, false},  {"0.00001", 0, true}, {"999999999", 86399999913600, false},
    };
    for (const auto& [text, seconds, fraction] : good) {
        std::string error;
        const std::optional<TDayLimit> limit = ParseDays(text, error);
        ASSERT_TRUE(limit) << text << ": " << error;
        EXPECT_EQ(limit->Seconds, seconds) << text;
        EXPECT_EQ(limit->Fraction, fraction) << text;
    }
    for (const char* bad : {"", "-1", "1e3", "1.", "x", "1000000000", "0.0000000001", "7d"}) {
        std::string error;
        EXPECT_FALSE(ParseDays(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// Items are lowered and trimmed, a leading dot is dropped, and a repeat is dropped while the first
// order stays ("JPG" after "jpg"). An empty item, a dot inside an item or a slash refuses the
// whole list, and the error quotes what was refused.
TEST(FilterValues, extensionListsAreLoweredWithoutDotsOrRepeats)
{
    std::string error;
    EXPECT_EQ(ParseExtensions("jpg,.PNG, gif ,JPG", error), (std::vector<std::string>{"jpg", "png", "gif"})) << error;
    EXPECT_EQ(ParseExtensions("TAR", error), (std::vector<std::string>{"tar"}));
    for (const char* bad : {"", "jpg,", ",jpg", "tar.gz", "a/b", ".", "jpg,,png"}) {
        EXPECT_FALSE(ParseExtensions(bad, error)) << bad;
        EXPECT_NE(error.find('\''), std::string::npos) << bad << ": " << error;
    }
}

// ---- Top N ---------------------------------------------------------------------------------

TEST(TopFiles, keepsTheBiggestAndBuildsFewPaths)
{
    // 10,000 files of 100 sizes: many ties, decided by the path.
    std::vector<TSizedPath> all;
    // A fixed seed makes each run offer the same 10,000 files, so any failure can be repeated.
    std::mt19937 random(3);
    for (int i = 0; i < 10000; ++i)
        all.push_back({static_cast<std::int64_t>(random() % 100), "f" + std::to_string(random() % 100000)});
    std::vector<TSizedPath> expected = all;
    // The expected order: bigger first, and between equal sizes the smaller path first. This is
    // the tie rule TTopFiles must keep.
    std::sort(expected.begin(), expected.end(), [](const TSizedPath& a, const TSizedPath& b) {
        return a.Size != b.Size ? a.Size > b.Size : a.Path < b.Path;
    });
    // The limits cover none, one, a few, many, exactly the number offered and more than that; the
    // list can never be longer than what was offered.
    for (const std::size_t limit :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{150}, all.size(), std::size_t{20000}}) {
        TTopFiles top(limit);
        std::size_t pathsBuilt = 0;
        for (const TSizedPath& file : all)
            top.Offer(file.Size, [&] {
                ++pathsBuilt;
                return file.Path;
            });
        const std::vector<TSizedPath> kept = top.Take();
        ASSERT_EQ(kept.size(), std::min(limit, all.size())) << limit;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].Size, expected[i].Size) << limit << " #" << i;
            EXPECT_EQ(kept[i].Path, expected[i].Path) << limit << " #" << i;
        }
        // With a small limit the smaller files are turned away on their size alone.
        if (limit > 0 && limit <= 150) {
            // With sizes 0 to 99 spread evenly, a small list soon holds only the biggest sizes.
            // Building fewer than 2500 paths for 10,000 offers shows that smaller files are turned
            // away without one.
            EXPECT_LT(pathsBuilt, all.size() / 4) << limit;
        }
        // Take hands the list over and leaves the object empty.
        EXPECT_EQ(top.Count(), 0u);
    }
}

} // namespace

// ---- Categories, spans of time and entries without a type --------------------------------------

namespace {

// ChangedFrom is inclusive and ChangedBefore exclusive, as the cases below show; an unset end
// leaves that side open.
TFileFilterRules Span(std::optional<std::int64_t> aFrom, std::optional<std::int64_t> aBefore)
{
    TFileFilterRules rules;
    rules.ChangedFrom = aFrom;
    rules.ChangedBefore = aBefore;
    return rules;
}

// Both a category and types can be set; a file must pass both rules.
TFileFilterRules OfCategory(TFileCategory aCategory, std::vector<std::string> aTypes = {})
{
    TFileFilterRules rules;
    rules.Category = aCategory;
    rules.Types = std::move(aTypes);
    return rules;
}

TFileFilterRules OfTypes(std::vector<std::string> aTypes)
{
    TFileFilterRules rules;
    rules.Types = std::move(aTypes);
    return rules;
}

} // namespace

// Where two rules bound the same side, the narrower one decides. With before now and older than
// thirty days, the end is now minus thirty days; with before now minus sixty days, that earlier
// end wins. A span whose ends are equal takes nothing, and open ends take the int64 extremes.
TEST(FileFilter, categoriesAndSpansOfTimeAtTheirEdges)
{
    using enum TFileCategory;
    constexpr std::int64_t kNow = 1700000000;
    constexpr std::int64_t kFrom = 1690000000;
    constexpr std::int64_t kBefore = 1695000000;
    constexpr std::int64_t kDays30 = 30 * 86400;
    TFileFilterRules olderAndBefore = Span({}, kNow); // older than 30 days is the narrower end
    olderAndBefore.OlderThan = TDayLimit{kDays30, false};
    TFileFilterRules beforeAndOlder = Span({}, kNow - 2 * kDays30); // here the end is
    beforeAndOlder.OlderThan = TDayLimit{kDays30, false};
    TFileFilterRules newerAndFrom = Span(0, {}); // newer than 30 days is the narrower start
    newerAndFrom.NewerThan = TDayLimit{kDays30, false};
    TFileFilterRules regular;
    regular.RegularFilesOnly = true;
    struct TCase {
        const char* What;
        TFileFilterRules Rules;
        std::int64_t Modified;
        std::string Name; // "": a link or a special file
        bool Accepted;
    };
    const std::vector<TCase> cases = {
        {"the first second of a span", Span(kFrom, kBefore), kFrom, "a", true},
        {"the second before it", Span(kFrom, kBefore), kFrom - 1, "a", false},
        {"the last second of a span", Span(kFrom, kBefore), kBefore - 1, "a", true},
        {"its end is outside", Span(kFrom, kBefore), kBefore, "a", false},
        {"a span of one second", Span(kFrom, kFrom + 1), kFrom, "a", true},
        {"an empty span", Span(kFrom, kFrom), kFrom, "a", false},
        {"open at its end: any later time", Span(kFrom, {}), std::numeric_limits<std::int64_t>::max(), "a", true},
        {"open at its start: any earlier time", Span({}, kBefore), std::numeric_limits<std::int64_t>::min(), "a", true},
        {"older than ends it before a later end", olderAndBefore, kNow - kDays30, "a", false},
        {"and a second earlier is in", olderAndBefore, kNow - kDays30 - 1, "a", true},
        {"an earlier end ends it before older than", beforeAndOlder, kNow - 2 * kDays30, "a", false},
        {"newer than starts it after an earlier start", newerAndFrom, kNow - kDays30, "a", false},
        {"and a second later is in", newerAndFrom, kNow - kDays30 + 1, "a", true},
        {"a link is in a span of time", Span(kFrom, kBefore), kFrom, "", true},
        {"pictures in any case", OfCategory(fcPictures), kNow, "a.JPG", true},
        {"the last extension counts", OfCategory(fcPictures), kNow, "a.jpg.gz", false},
        {"and is an archive's", OfCategory(fcArchives), kNow, "b.TAR.GZ", true},
        {"a leading dot is no picture", OfCategory(fcPictures), kNow, ".jpg", false},
        {"no extension is other", OfCategory(fcOther), kNow, "README", true},
        {"nor a leading dot", OfCategory(fcOther), kNow, ".bashrc", true},
        {"nor a trailing one", OfCategory(fcOther), kNow, "name.", true},
        {"an unknown extension is other", OfCategory(fcOther), kNow, "a.xyz", true},
        {"longer than any known one", OfCategory(fcOther), kNow, "a.averyverylongextension", true},
        {"a known one is not", OfCategory(fcOther), kNow, "a.Mp4", false},
        {"a link is not other", OfCategory(fcOther), kNow, "", false},
        {"nor a picture", OfCategory(fcPictures), kNow, "", false},
        {"\"\" is the files without an extension", OfTypes({""}), kNow, "README", true},
        {"a leading dot is none", OfTypes({""}), kNow, ".bashrc", true},
        {"a file with one is not", OfTypes({""}), kNow, "a.txt", false},
        {"nor is a link", OfTypes({""}), kNow, "", false},
        {"regular files only", regular, kNow, "a.txt", true},
        {"a link is no regular file", regular, kNow, "", false},
        {"category and types both", OfCategory(fcPictures, {"png"}), kNow, "a.jpg", false},
        {"pass together", OfCategory(fcPictures, {"png"}), kNow, "a.PNG", true},
        {"other without an extension", OfCategory(fcOther, {""}), kNow, "a.xyz", false},
        {"is the files without one", OfCategory(fcOther, {""}), kNow, "README", true},
    };
    // Every file here is one byte, so only the time and the name decide.
    for (const TCase& c : cases)
        EXPECT_EQ(TFileFilter(c.Rules, kNow).Accepts(1, c.Modified, c.Name), c.Accepted) << c.What;
}

TEST(FileCategory, writtenExtensionsInAnyCaseAndColoursOfTheirOwn)
{
    // For every spelling tried, CategoryOfWritten must agree with lowering "a." plus the text and
    // categorising the result; this covers the empty text, an unknown text and non-ASCII bytes.
    for (const char* written :
         {"JPG", "jpg", "Jpg", "TAR", "ApPiMaGe", "xyz", "", "averyverylongextension", "J\xC3\x84"})
        EXPECT_EQ(CategoryOfWritten(written), CategoryOf(ExtensionOf(std::string("a.") + written))) << written;
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < kFileCategoryCount; ++i)
        colours.push_back(CategoryColor(static_cast<TFileCategory>(i)));
    std::sort(colours.begin(), colours.end());
    // After sorting, unique finds no neighbours that repeat, so every category has a colour of its
    // own.
    EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end());
    for (const std::uint32_t colour : colours)
        EXPECT_EQ(colour >> 24, 0xFFu); // opaque
}

// The rules over a scanned tree: links and special files, which a query hands over without their
// names, never pass a rule of types, and what a rule picks is what the totals by type count.
TEST(FileFilter, linksAndSpecialFilesHaveNoTypeInAScan)
{
    // Regular files: a.jpg 10 bytes, README 5, .bashrc 3, sub/b.xyz 7. The links shortcut.jpg and
    // shortcut and the pipes queue and queue.jpg carry names that would have a type if they were
    // files.
    testsupport::TTempFolder temp;
    testsupport::WriteFile(temp / "t/a.jpg", "0123456789");
    testsupport::WriteFile(temp / "t/README", "01234");
    testsupport::WriteFile(temp / "t/.bashrc", "012");
    testsupport::WriteFile(temp / "t/sub/b.xyz", "0123456");
    ASSERT_EQ(::symlinkat("a.jpg", temp.Fd(), "t/shortcut.jpg"), 0);
    ASSERT_EQ(::symlinkat("a.jpg", temp.Fd(), "t/shortcut"), 0);
    ASSERT_EQ(::mkfifoat(temp.Fd(), "t/sub/queue", 0600), 0);
    ASSERT_EQ(::mkfifoat(temp.Fd(), "t/sub/queue.jpg", 0600), 0);
    const std::shared_ptr<const TFileIndex> index = testsupport::IndexOfScan(temp / "t");
    ASSERT_TRUE(index);
    const auto found = [&](const TFileFilterRules& aRules) {
        TFindTally tally;
        FindFiles(*index, 0, nullptr, TFileFilter(aRules, 0), 100, TWeigh::wLength, &tally);
        return std::pair(tally.Count, tally.Bytes);
    };
    using enum TFileCategory;
    // Only a.jpg is a picture: the link and the pipe named ".jpg" are not.
    EXPECT_EQ(found(OfCategory(fcPictures)), std::pair(std::uint64_t{1}, std::int64_t{10}));
    // Other is README, .bashrc and b.xyz: 5 + 3 + 7 = 15 bytes. The links and pipes are not in it.
    EXPECT_EQ(found(OfCategory(fcOther)), std::pair(std::uint64_t{3}, std::int64_t{15}));
    // No extension means README and .bashrc, 5 + 3 = 8 bytes, and not shortcut or queue.
    EXPECT_EQ(found(OfTypes({""})), std::pair(std::uint64_t{2}, std::int64_t{8}));
    EXPECT_EQ(found(OfTypes({"jpg"})), std::pair(std::uint64_t{1}, std::int64_t{10}));
    TFileFilterRules regular;
    regular.RegularFilesOnly = true;
    // The four regular files, 10 + 5 + 3 + 7 = 25 bytes.
    EXPECT_EQ(found(regular), std::pair(std::uint64_t{4}, std::int64_t{25}));
    // With no rules, all eight entries pass: four files, two links and two pipes.
    EXPECT_EQ(found(TFileFilterRules{}).first, 8u); // the links and pipes are there
    // Each category row and each type row must match what the matching rule finds. If the totals
    // counted links or pipes under other or under "", the counts would differ.
    const TTypeTotals totals = TypesBelow(*index, 0, TWeigh::wLength);
    for (const TCategoryRow& row : totals.CategoryRows())
        EXPECT_EQ(found(OfCategory(row.Category)), std::pair(row.Files, row.Bytes)) << CategoryKey(row.Category);
    for (const TTypeRow& row : totals.Rows())
        EXPECT_EQ(found(OfTypes({row.Extension})), std::pair(row.Files, row.Bytes)) << row.Extension;
}
