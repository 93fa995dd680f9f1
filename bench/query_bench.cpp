// SPDX-License-Identifier: GPL-3.0-or-later
// The questions about files on a scanned tree: scans PATH once (printing the time, the record's
// size and its bytes per entry), then times each query over several rounds and prints the
// median in milliseconds.
//     query_bench PATH [ROUNDS]
#include "BenchTiming.h"
#include "engine/files/IndexQueries.h"
#include "engine/results/FileSearch.h"
#include "engine/scan/Scanner.h"
#include "engine/scan/TreeCounts.h"

#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Each call compiles a matcher and appends it to a static list, so the returned reference stays
// valid for the rest of the program; equal queries are not shared.
const TNameMatcher& Matcher(const TNameQuery& aQuery)
{
    // The matchers sit behind unique_ptr so that growing the vector moves only the pointers, never
    // the matchers the references point to.
    static std::vector<std::unique_ptr<TNameMatcher>> kept;
    std::string error;
    kept.push_back(std::make_unique<TNameMatcher>(*TNameMatcher::Create(aQuery, error)));
    return *kept.back();
}

// One search of the results screen over the whole scan; the rows it lists.
std::size_t Search(const TFileIndex& aIndex, const char* aText, bool aRegex, std::int64_t aNow)
{
    // Only the text and whether it is a regular expression are set; every other field of the
    // request keeps its default.
    TSearchRequest request;
    request.Text = aText;
    request.Regex = aRegex;
    return SearchFiles(aIndex, 0, request, aNow, TWeigh::wLength, 2000).Hits.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: query_bench PATH [ROUNDS]\n");
        return 2;
    }
    // A second argument replaces the default of seven rounds; std::stoi throws on text that is not
    // a number.
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 7;
    // The clock starts before the scanner is made, so the printed scan time includes creating it.
    const auto start = bench::TClock::now();
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(argv[1], 0);
    // The queries read the scan's file index, so a scan that finished without one is refused too.
    if (!scanner->Wait() || !scanner->Files()) {
        std::fprintf(stderr, "query_bench: the scan did not finish\n");
        return 1;
    }
    // The index belongs to the scanner, which stays alive until main returns.
    const TFileIndex& index = *scanner->Files();
    // Bytes per entry is the index's size over its entry count: 100 MiB (104,857,600 bytes) over
    // 1,048,576 entries gives 100.0.
    std::printf("scan %.3f s; %zu entries, %zu folders; record %.1f MiB, %.1f bytes an entry\n", bench::Seconds(start),
                index.EntryCount(), index.FolderCount(), static_cast<double>(index.Bytes()) / (1 << 20),
                static_cast<double>(index.Bytes()) / static_cast<double>(index.EntryCount()));

    // One time for the whole run, so the age filter and the totals by month see the same moment in
    // every round.
    const std::int64_t now = std::time(nullptr);
    // An empty rule set, for the queries that should not narrow by size or age.
    const TFileFilter any({}, now);
    TFileFilterRules bigRules;
    // 1 << 20 is 1,048,576 bytes, the 1M of --larger-than 1M.
    bigRules.LargerThan = 1 << 20;
    const TFileFilter big(bigRules, now);
    // The largest size_t as the row limit stands for "all" in the labels below.
    const std::size_t all = std::numeric_limits<std::size_t>::max();
    // Designated initializers: the fields not named keep the defaults of TNameQuery.
    const TNameMatcher& jpg = Matcher({.Pattern = "*.jpg"});
    const TNameMatcher& jpgCase = Matcher({.Pattern = "*.JPG", .IgnoreCase = true});
    const TNameMatcher& regex = Matcher({.Pattern = R"(.*\.(jpg|png))", .Syntax = TPatternSyntax::psRegex});
    const TNameMatcher& heavy = Matcher({.Pattern = R"(.*[0-9]{2}\.(cpp|h))", .Syntax = TPatternSyntax::psRegex});
    const TNameMatcher& path = Matcher({.Pattern = "*/tmp*/*.js", .WholePath = true});
    // Each query returns its row count, so the printed rows show that a run did real work.
    const std::vector<std::pair<const char*, std::function<std::size_t()>>> queries = {
        {"--find '*.jpg' (all)", [&] { return FindFiles(index, 0, &jpg, any, all, TWeigh::wLength).size(); }},
        {"--find '*.JPG' -i --top 10", [&] { return FindFiles(index, 0, &jpgCase, any, 10, TWeigh::wLength).size(); }},
        {"--find '.*\\.(jpg|png)' --regex",
         [&] { return FindFiles(index, 0, &regex, any, all, TWeigh::wLength).size(); }},
        {"--find '.*[0-9]{2}\\.(cpp|h)' --regex",
         [&] { return FindFiles(index, 0, &heavy, any, all, TWeigh::wLength).size(); }},
        {"--find --whole-path (all)", [&] { return FindFiles(index, 0, &path, any, all, TWeigh::wLength).size(); }},
        {"--find '*' --larger-than 1M", [&] { return FindFiles(index, 0, nullptr, big, all, TWeigh::wLength).size(); }},
        {"--find '*' --top 100 --disk-usage",
         [&] { return FindFiles(index, 0, nullptr, any, 100, TWeigh::wDiskUsage).size(); }},
        {"--types", [&] { return TypesBelow(index, 0, TWeigh::wLength).Rows().size(); }},
        {"--types --categories", [&] { return TypesBelow(index, 0, TWeigh::wLength).CategoryRows().size(); }},
        {"--ages", [&] { return AgesBelow(index, 0, now, TWeigh::wLength).Rows().size(); }},
        // The results screen's search as a user types: each keystroke is one search, the 2,000
        // biggest of the matches listed, all of them counted.
        {"search 'a' (typed)", [&] { return Search(index, "a", false, now); }},
        {"search 'ap' (typed)", [&] { return Search(index, "ap", false, now); }},
        {"search 'app' (typed)", [&] { return Search(index, "app", false, now); }},
        {"search '*.iso' (typed)", [&] { return Search(index, "*.iso", false, now); }},
        {"search '.*\\.(jpg|png)' (expression)", [&] { return Search(index, ".*\\.(jpg|png)", true, now); }},
        // The results screen's switch to size on disk, and its counts of files below each folder.
        {"size on disk (ByDiskUsage)", [&] { return scanner->ByDiskUsage()->FolderCount(); }},
        {"counts below each folder", [&] { return CountBelowEachFolder(index).size(); }},
    };
    // Every query runs the same number of rounds; the rows printed are those of the last round.
    for (const auto& [name, query] : queries) {
        std::vector<double> times;
        std::size_t rows = 0;
        for (int i = 0; i < rounds; ++i) {
            const auto begin = bench::TClock::now();
            rows = query();
            times.push_back(bench::Seconds(begin) * 1000);
        }
        // The median of the round times in milliseconds: with seven rounds, the fourth smallest.
        std::printf("%-36s %8.1f ms  (%zu rows)\n", name, bench::Median(times), rows);
    }
    return 0;
}
