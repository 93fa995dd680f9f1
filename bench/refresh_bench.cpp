// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of refreshing one folder of a finished scan against a full scan of the same tree.
//
//     cmake --build build --target refresh_bench
//     build/bin/refresh_bench TREE MANIFEST [--share 0.01] [--rounds 7]
//
// TREE is a tree made by mktree.py, MANIFEST its --manifest file (one line per folder: bytes,
// files in and below it, path relative to TREE). The folder refreshed is the one whose files come
// nearest to --share of all files. Each round times a full scan of TREE and a refresh of that
// folder, alternately; the medians and their ratio are printed, and the refreshed totals are
// checked against the full scan's (the tree does not change, so they must be equal).
#include "BenchTiming.h"
#include "engine/scan/Scanner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;
using bench::TClock;

bool SameTotals(const TScanner& a, const TScanner& b)
{
    if (a.FolderCount() != b.FolderCount())
        return false;
    bool same = true;
    a.Folders().VisitFolders(
        [&](std::string_view aKey, std::int64_t aTotal) { same = same && b.FolderSize(aKey) == aTotal; });
    return same && a.LargestFiles() == b.LargestFiles();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: refresh_bench TREE MANIFEST [--share 0.01] [--rounds 7]\n", stderr);
        return 2;
    }
    const std::string tree = argv[1];
    double share = 0.01;
    int rounds = 7;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--share")
            share = std::atof(argv[i + 1]);
        else if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }

    // The folder whose files come nearest to the share wanted.
    std::ifstream manifest(argv[2], std::ios::binary);
    std::string line;
    long long allFiles = 0;
    std::vector<std::pair<long long, std::string>> folders;
    while (std::getline(manifest, line)) {
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos)
            continue;
        const long long files = std::atoll(line.c_str() + tab1 + 1);
        std::string relative = line.substr(tab2 + 1);
        if (relative == ".")
            allFiles = files;
        else if (relative.starts_with("./"))
            folders.emplace_back(files, relative.substr(2));
    }
    if (allFiles == 0 || folders.empty()) {
        std::fputs("refresh_bench: the manifest lists no folders\n", stderr);
        return 1;
    }
    const double wanted = share * static_cast<double>(allFiles);
    const auto nearest = std::min_element(folders.begin(), folders.end(), [wanted](const auto& a, const auto& b) {
        return std::fabs(static_cast<double>(a.first) - wanted) < std::fabs(static_cast<double>(b.first) - wanted);
    });
    const std::string folder = tree + "/" + nearest->second;
    std::printf("tree %s: %lld files; folder refreshed: %lld files (%.2f%%)\n", tree.c_str(), allFiles, nearest->first,
                100.0 * static_cast<double>(nearest->first) / static_cast<double>(allFiles));

    std::vector<double> scans;
    std::vector<double> refreshes;
    bool agree = true;
    for (int round = 0; round <= rounds; ++round) { // round 0 warms the cache, untimed
        TClock::time_point start = TClock::now();
        std::shared_ptr<TScanner> scan = TScanner::Create();
        scan->Scan(tree, 0);
        if (!scan->Wait()) {
            std::fputs("refresh_bench: the scan did not finish\n", stderr);
            return 1;
        }
        const double scanSeconds = Seconds(start);
        start = TClock::now();
        std::shared_ptr<TScanner> refreshed = scan->Refresh(folder);
        if (!refreshed || !refreshed->Wait()) {
            std::fputs("refresh_bench: the refresh did not finish\n", stderr);
            return 1;
        }
        const double refreshSeconds = Seconds(start);
        if (round == 0)
            continue;
        agree = agree && SameTotals(*refreshed, *scan);
        scans.push_back(scanSeconds);
        refreshes.push_back(refreshSeconds);
        std::printf("round %d: scan %.3f s, refresh %.3f s\n", round, scanSeconds, refreshSeconds);
    }
    const double scan = Median(scans);
    const double refresh = Median(refreshes);
    std::printf("median: full scan %.3f s, refresh %.3f s, refresh / scan %.3f; totals %s\n", scan, refresh,
                refresh / scan, agree ? "agree" : "DIFFER");
    return agree ? 0 : 1;
}
