// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen's search against a scanned tree: plain text, patterns and regular
// expressions as a user types them, with filters, below a folder or the whole scan; the count
// and total of every match beyond the rows shown.
#include "engine/results/FileSearch.h"
#include "scan/TempTree.h"
#include "support/ScanIndex.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using scantest::MakeFile;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;
constexpr std::int64_t kDay = 86'400;

void SetModified(const TTempFolder& aTemp, const std::string& aPath, std::int64_t aWhen)
{
    const timespec times[2] = {{aWhen, 0}, {aWhen, 0}};
    ASSERT_EQ(::utimensat(aTemp.Fd(), aPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << aPath;
}

TSearchRequest Ask(std::string aText, bool aRegex = false, TFileFilterRules aFilter = {})
{
    TSearchRequest request;
    request.Text = std::move(aText);
    request.Regex = aRegex;
    request.Filter = std::move(aFilter);
    return request;
}

// The names below the start of what a search found, in its order.
std::vector<std::string> Names(const TSearchResult& aResult, const std::string& aStart)
{
    std::vector<std::string> names;
    for (const TSizedPath& hit : aResult.Hits)
        names.push_back(hit.Path.substr(aStart.size() + 1));
    return names;
}

} // namespace

TEST(FileSearch, TextPatternsAndExpressionsFindWhatTheUserMeans)
{
    TTempFolder temp;
    MakeFile(temp.Fd(), "isos/Ubuntu.ISO", 700);
    MakeFile(temp.Fd(), "isos/old.iso.bak", 50);
    MakeFile(temp.Fd(), "docs/a[1].txt", 30);
    MakeFile(temp.Fd(), "docs/a1.txt", 20);
    MakeFile(temp.Fd(), "docs/back\\slash", 10);
    MakeFile(temp.Fd(), "docs/.hidden.iso", 5);
    for (const char* name : {"isos/Ubuntu.ISO", "isos/old.iso.bak", "docs/a[1].txt", "docs/a1.txt", "docs/back\\slash",
                             "docs/.hidden.iso"})
        SetModified(temp, name, kNow - 10 * kDay);
    SetModified(temp, "isos/old.iso.bak", kNow - 900 * kDay);
    const auto index = IndexOfScan(temp.Path());
    ASSERT_NE(index, nullptr);

    struct TCase {
        TSearchRequest Request;
        std::vector<std::string> Found;
    };
    TFileFilterRules olderThanTwoYears;
    olderThanTwoYears.OlderThan = TDayLimit{.Seconds = 730 * kDay};
    TFileFilterRules biggerThan25;
    biggerThan25.LargerThan = 25;
    const std::vector<TCase> cases{
        {Ask("iso"), {"isos/Ubuntu.ISO", "isos/old.iso.bak", "docs/.hidden.iso"}}, // a part, any case
        {Ask("*.iso"), {"isos/Ubuntu.ISO", "docs/.hidden.iso"}},                   // a pattern: whole name
        {Ask("a[1].txt"), {"docs/a1.txt"}},                                        // '[' makes it a pattern
        {Ask("k\\s"), {"docs/back\\slash"}},                                       // plain text: a backslash is itself
        {Ask("ubuntu\\.(iso|img)", true), {"isos/Ubuntu.ISO"}},
        {Ask("iso", true), {}}, // an expression matches the whole name
        {Ask("", false, olderThanTwoYears), {"isos/old.iso.bak"}},
        {Ask("a", false, biggerThan25), {"isos/old.iso.bak", "docs/a[1].txt"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Request.Text);
        const TSearchResult result = SearchFiles(*index, 0, c.Request, kNow, TWeigh::wLength, 100);
        EXPECT_EQ(result.Error, "");
        EXPECT_EQ(Names(result, temp.Path()), c.Found);
        EXPECT_EQ(result.Count, c.Found.size());
    }
    // Below a folder of the scan only; every hit keeps its time.
    const auto docs = index->FindFolder(temp / "docs");
    ASSERT_TRUE(docs);
    const TSearchResult inDocs = SearchFiles(*index, *docs, Ask("iso"), kNow, TWeigh::wLength, 100);
    ASSERT_EQ(Names(inDocs, temp.Path()), std::vector<std::string>{"docs/.hidden.iso"});
    EXPECT_EQ(inDocs.Hits[0].Modified, kNow - 10 * kDay);
    // A bad expression says why and finds nothing.
    const TSearchResult bad = SearchFiles(*index, 0, Ask("(", true), kNow, TWeigh::wLength, 100);
    EXPECT_NE(bad.Error, "");
    EXPECT_TRUE(bad.Hits.empty());
}

TEST(FileSearch, CountAndTotalTakeInEveryMatchBeyondTheRowsShown)
{
    TTempFolder temp;
    std::int64_t total = 0;
    for (int i = 1; i <= 50; ++i) {
        MakeFile(temp.Fd(), "many/f" + std::to_string(i) + ".log", i);
        total += i;
    }
    MakeFile(temp.Fd(), "many/other.txt", 1000);
    const auto index = IndexOfScan(temp.Path());
    ASSERT_NE(index, nullptr);
    const TSearchResult result = SearchFiles(*index, 0, Ask(".LOG"), std::time(nullptr), TWeigh::wLength, 3);
    EXPECT_EQ(Names(result, temp.Path()), (std::vector<std::string>{"many/f50.log", "many/f49.log", "many/f48.log"}));
    EXPECT_EQ(result.Count, 50u);
    EXPECT_EQ(result.Bytes, total);
    EXPECT_FALSE(result.Stopped);

    // Asked to stop, a search ends at once, says so, and its figures are not taken for whole.
    const std::atomic<bool> stop{true};
    const TSearchResult stopped = SearchFiles(*index, 0, Ask(".LOG"), std::time(nullptr), TWeigh::wLength, 3, &stop);
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_EQ(stopped.Count, 0u);
}
