// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of asking a file query about every name: 1,000,000 generated names (photos, sources,
// libraries, caches, some with letters beyond ASCII and a few that are not UTF-8) matched against
// shell patterns and regular expressions, with and without case.
//
//     cmake --build build --target files_bench
//     build/bin/files_bench [--rounds 5]
//
// Prints the median nanoseconds per name of each query and how many names it matched, then the
// cost per file of the other parts of a query: the filter, the totals by type and by month (and
// the month table's making), and keeping the 100 biggest. For every regular expression it also
// times the bare expression (the C library's regexec, which the query leaves the texts and
// expressions its own automaton does not read to) and std::regex's POSIX extended grammar on the
// same names, the choice the platform layer made. Targets: a shell pattern at most 100 ns per
// name (100 ms for the million), a regular expression that the automaton reads at most 150 ns;
// the exit status says whether every one met its target.
#include "BenchTiming.h"
#include "engine/files/AgeTotals.h"
#include "engine/files/FileExtension.h"
#include "engine/files/FileFilter.h"
#include "engine/files/NameMatcher.h"
#include "engine/files/TopFiles.h"
#include "engine/files/TypeTotals.h"

#include "support/ReferenceRegex.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;
using bench::TClock;

constexpr std::size_t kNames = 1000000;

// Names shaped like a home folder's: camera pictures, documents, sources, libraries, cache files.
std::vector<std::string> MakeNames()
{
    const std::vector<std::string> stems = {"IMG_",   "DSC",    "photo_",       "report",
                                            "main",   "libfoo", "index",        "cache",
                                            "Thumbs", "notes",  "caf\xC3\xA9_", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE_"};
    const std::vector<std::string> extensions = {".jpg",  ".JPG", ".png", ".txt", ".cpp", ".h",      ".so.1",
                                                 ".json", ".o",   ".mp4", ".pdf", "",     ".tar.gz", ".db"};
    std::mt19937 random(42);
    std::vector<std::string> names;
    names.reserve(kNames);
    for (std::size_t i = 0; i < kNames; ++i) {
        std::string name = stems[random() % stems.size()];
        name += std::to_string(random() % 10000);
        if (random() % 20 == 0)
            name += "_cache";
        if (random() % 1000 == 0)
            name += "\xFF"; // not UTF-8
        name += extensions[random() % extensions.size()];
        names.push_back(std::move(name));
    }
    return names;
}

// The median seconds of aRounds runs of aMatch over every name, and how many it matched.
template <typename TMatch>
double Time(const std::vector<std::string>& aNames, int aRounds, TMatch aMatch, std::size_t& aMatched)
{
    std::vector<double> times;
    for (int round = 0; round < aRounds; ++round) {
        const TClock::time_point start = TClock::now();
        std::size_t matched = 0;
        for (const std::string& name : aNames)
            matched += aMatch(name) ? 1 : 0;
        times.push_back(Seconds(start));
        aMatched = matched;
    }
    return Median(times);
}

double NsPerName(double aSeconds) { return aSeconds * 1e9 / static_cast<double>(kNames); }

// std::regex's nanoseconds per name for aPattern, or "-" when its grammar refuses the expression
// ("\\w" and back-references are not POSIX).
std::string StandardRegexNs(const std::vector<std::string>& aNames, int aRounds, const std::string& aPattern,
                            bool aIgnoreCase)
{
    auto flags = std::regex::extended | std::regex::nosubs | std::regex::optimize;
    if (aIgnoreCase)
        flags |= std::regex::icase;
    std::optional<std::regex> standard;
    try {
        standard.emplace(aPattern, flags);
    } catch (const std::regex_error&) {
        return "-";
    }
    std::size_t matched = 0;
    const double seconds = Time(
        aNames, aRounds, [&](const std::string& n) { return std::regex_match(n, *standard); }, matched);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", NsPerName(seconds));
    return text;
}

// The filter, the totals and the top list over the names, with sizes and times of the last
// twenty years drawn for them.
void TimeOtherParts(const std::vector<std::string>& aNames, int aRounds)
{
    constexpr std::int64_t kNow = 1718000000; // 2024-06-10
    std::mt19937_64 random(9);
    std::vector<std::int64_t> sizes;
    std::vector<std::int64_t> times;
    for (std::size_t i = 0; i < kNames; ++i) {
        sizes.push_back(static_cast<std::int64_t>(random() % 100000000));
        times.push_back(kNow - static_cast<std::int64_t>(random() % (20LL * 365 * 86400)));
    }
    std::printf("\n%-34s %10s\n", "other part", "ns/file");
    std::string error;
    TFileFilterRules rules;
    rules.LargerThan = 1000000;
    rules.OlderThan = ParseDays("30", error);
    rules.Types = {"jpg", "png", "mp4"};
    const TFileFilter filter(rules, kNow);
    std::size_t index = 0;
    std::size_t kept = 0;
    const double filtering = Time(
        aNames, aRounds,
        [&](const std::string& n) {
            const std::size_t i = index++ % kNames;
            return filter.Accepts(sizes[i], times[i], n);
        },
        kept);
    std::printf("%-34s %10.1f   (%zu kept)\n", "filter: size, age, 3 types", NsPerName(filtering), kept);

    std::vector<double> typeTimes;
    std::vector<double> ageTimes;
    std::vector<double> tableTimes;
    std::vector<double> topTimes;
    for (int round = 0; round < aRounds; ++round) {
        TClock::time_point start = TClock::now();
        TTypeTotals types;
        for (std::size_t i = 0; i < kNames; ++i)
            types.Add(ExtensionOf(aNames[i]), sizes[i]);
        typeTimes.push_back(Seconds(start));
        start = TClock::now();
        TAgeTotals ages(kNow);
        tableTimes.push_back(Seconds(start));
        start = TClock::now();
        for (std::size_t i = 0; i < kNames; ++i)
            ages.Add(times[i], sizes[i]);
        ageTimes.push_back(Seconds(start));
        start = TClock::now();
        TTopFiles top(100);
        for (std::size_t i = 0; i < kNames; ++i)
            top.Offer(sizes[i], [&] { return aNames[i]; });
        topTimes.push_back(Seconds(start));
    }
    std::printf("%-34s %10.1f\n", "totals by type (ExtensionOf + Add)", NsPerName(Median(typeTimes)));
    std::printf("%-34s %10.1f   (the month table: %.2f ms)\n", "totals by month (Add)", NsPerName(Median(ageTimes)),
                Median(tableTimes) * 1e3);
    std::printf("%-34s %10.1f\n", "the 100 biggest (Offer)", NsPerName(Median(topTimes)));
}

} // namespace

int main(int argc, char** argv)
try {
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    const std::vector<std::string> names = MakeNames();
    bool fastEnough = true;

    const std::vector<std::pair<std::string, bool>> shells = {
        {"*.jpg", false},        {"*.jpg", true},
        {"*cache*", false},      {"*cache*", true},
        {"IMG_????.JPG", false}, {"IMG_????.JPG", true},
        {"[a-f]*.[ch]*", false}, {"*[[:digit:]][[:digit:]].txt", false},
        {"caf?_*", true},
    };
    std::printf("%-34s %-6s %10s %9s\n", "shell pattern", "case", "ns/name", "matched");
    std::size_t lastG = 0; // the floor: reaching every name's bytes at all
    const double floor = Time(
        names, rounds, [](const std::string& n) { return !n.empty() && n.back() == 'g'; }, lastG);
    std::printf("%-34s %-6s %10.1f %9zu\n", "(last byte is 'g')", "", NsPerName(floor), lastG);
    for (const auto& [pattern, ignoreCase] : shells) {
        std::string error;
        const std::optional<TNameMatcher> matcher =
            TNameMatcher::Create({pattern, TPatternSyntax::psShell, ignoreCase, false}, error);
        if (!matcher) {
            std::fprintf(stderr, "files_bench: %s\n", error.c_str());
            return 2;
        }
        std::size_t matched = 0;
        const double ns = NsPerName(Time(
            names, rounds, [&](const std::string& n) { return matcher->Matches(n); }, matched));
        fastEnough = fastEnough && ns <= 100;
        std::printf("%-34s %-6s %10.1f %9zu\n", pattern.c_str(), ignoreCase ? "-i" : "", ns, matched);
    }

    // The last two are too big for an automaton made in advance: their states are followed as sets.
    const std::vector<std::pair<std::string, bool>> regexes = {
        {".*\\.jpg", false},
        {".*\\.jpg", true},
        {".*cache.*", false},
        {".*cache.*", true},
        {"IMG_[0-9]{4}\\.JPG", false},
        {"IMG_[0-9]{4}\\.JPG", true},
        {"[a-z]+_[0-9]+\\.(jpg|png)", false},
        {".*\\.(jpg|png)", false},
        {".*[0-9]{2}\\.(cpp|h)", false},
        {".*\\.(jpe?g|png|gif)", false},
        {".*\\.(jpe?g|png|gif)", true},
        {"IMG_[0-9]+\\.JPG", false},
        {"IMG_[0-9]+\\.JPG", true},
        {".*(cache|tmp).*", false},
        {".*(cache|tmp).*", true},
        {"[a-z]+_[0-9]+\\.(mp4|mkv)", false},
        {"[a-z]+_[0-9]+\\.(mp4|mkv)", true},
        {"[[:alpha:]]+_[0-9]+\\..*", false},
        {"\\w+_[0-9]+\\.jpg", false},
        {".*(a|b)*a(a|b){12}", false},
        {"(.*x){40}", false},
    };
    const std::size_t regexesFollowedAsSets = 2;
    std::printf("\n%-34s %-6s %10s %10s %10s %9s\n", "regular expression", "case", "query", "regexec", "std::regex",
                "matched");
    for (std::size_t i = 0; i < regexes.size(); ++i) {
        const auto& [pattern, ignoreCase] = regexes[i];
        std::string error;
        const std::optional<TNameMatcher> matcher =
            TNameMatcher::Create({pattern, TPatternSyntax::psRegex, ignoreCase, false}, error);
        const std::unique_ptr<TReferenceRegex> bare = TReferenceRegex::Compile(pattern, ignoreCase, error);
        if (!matcher || !bare) {
            std::fprintf(stderr, "files_bench: %s\n", error.c_str());
            return 2;
        }
        std::size_t matched = 0;
        std::size_t bareMatched = 0;
        const double query = Time(
            names, rounds, [&](const std::string& n) { return matcher->Matches(n); }, matched);
        const double plain = Time(
            names, rounds, [&](const std::string& n) { return bare->MatchesWhole(n); }, bareMatched);
        if (i + regexesFollowedAsSets < regexes.size())
            fastEnough = fastEnough && NsPerName(query) <= 150;
        std::printf("%-34s %-6s %10.1f %10.1f %10s %9zu%s\n", pattern.c_str(), ignoreCase ? "-i" : "", NsPerName(query),
                    NsPerName(plain), StandardRegexNs(names, rounds, pattern, ignoreCase).c_str(), matched,
                    matched == bareMatched ? "" : "  (the bare expression disagrees)");
    }
    TimeOtherParts(names, rounds);
    return fastEnough ? 0 : 1;
} catch (const std::exception& aError) {
    std::fprintf(stderr, "files_bench: %s\n", aError.what());
    return 2;
}
