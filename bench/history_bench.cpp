// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the scan history on a big tree: saving a finished scan against the scan itself, the
// file's size, and loading two saved scans and computing every folder's change.
//
//     cmake --build build --target history_bench
//     build/bin/history_bench TREE [--rounds 5]
//
// TREE is a tree made by mktree.py (bench/run.py keeps its 1M-file tree in
// /tmp/quarvel-bench/t1m). Each round scans TREE, saves the scan into a history folder of its own
// (a temporary folder, removed at the end), then loads that scan and a second one whose every
// tenth folder has a different total and visits every changed folder. The medians are printed
// with the targets: saving at most 10% of the scan's time, at most 4 MB on disk, loading and
// comparing in at most 300 ms. The comparison's count of changed folders is checked.
#include "BenchTiming.h"
#include "engine/history/ScanComparison.h"
#include "engine/history/ScanHistory.h"
#include "engine/scan/Scanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bench::Median;
using bench::Seconds;
using bench::TClock;

// aTree with every tenth folder below the start one byte bigger (the sums above are not kept in
// step; the comparison does not care), and how many folders differ.
TFolderTree Changed(const TFolderTree& aTree, std::size_t& aChanged)
{
    std::vector<TFolderTree::TEntryRecord> entries;
    entries.reserve(aTree.EntryCount());
    aChanged = 0;
    for (std::size_t i = 0; i < aTree.EntryCount(); ++i) {
        const TFolderTree::TEntryView entry = aTree.Entry(i);
        const bool change = i > 0 && i % 10 == 0;
        aChanged += change ? 1 : 0;
        entries.push_back({entry.Parent, std::string(entry.Name), entry.Total + (change ? 1 : 0), entry.OwnFiles});
    }
    std::optional<TFolderTree> tree = TFolderTree::FromEntries(aTree.StartKey(), aTree.KeysAbove(), std::move(entries));
    if (!tree) {
        std::fputs("history_bench: the tree could not be rebuilt\n", stderr);
        std::exit(1);
    }
    return std::move(*tree);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: history_bench TREE [--rounds 5]\n", stderr);
        return 2;
    }
    const std::string tree = argv[1];
    int rounds = 5;
    for (int i = 2; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--rounds")
            rounds = std::max(1, std::atoi(argv[i + 1]));

    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
        ("history_bench-" + std::to_string(TClock::now().time_since_epoch().count()));
    TScanHistory history(folder.string());
    std::vector<double> scans;
    std::vector<double> saves;
    std::vector<double> compares;
    std::uintmax_t fileSize = 0;
    std::size_t folders = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string error;
        history.Clear(error);
        TClock::time_point start = TClock::now();
        std::shared_ptr<TScanner> scanner = TScanner::Create();
        scanner->Scan(tree, 0);
        if (!scanner->Wait()) {
            std::fprintf(stderr, "history_bench: the scan of %s did not finish\n", tree.c_str());
            return 1;
        }
        scans.push_back(Seconds(start));
        folders = scanner->FolderCount();

        start = TClock::now();
        if (!history.Save(*scanner, TScanHistory::NowUtcSeconds(), error)) {
            std::fprintf(stderr, "history_bench: %s\n", error.c_str());
            return 1;
        }
        saves.push_back(Seconds(start));
        // The second scan to compare with: this one with some totals changed.
        std::size_t changed = 0;
        TSavedScanInfo other;
        other.Path = scanner->StartKey();
        other.Time = TScanHistory::NowUtcSeconds() - 86400;
        if (!history.Save(other, Changed(scanner->Folders(), changed), error)) {
            std::fprintf(stderr, "history_bench: %s\n", error.c_str());
            return 1;
        }
        scanner.reset();

        const std::vector<TSavedScanInfo> saved = history.List(other.Path);
        if (saved.size() != 2)
            return 1;
        fileSize = saved[0].FileSize;
        start = TClock::now();
        std::shared_ptr<const TSavedScan> now = history.Load(saved[0], error);
        std::shared_ptr<const TSavedScan> then = history.Load(saved[1], error);
        if (!now || !then) {
            std::fprintf(stderr, "history_bench: %s\n", error.c_str());
            return 1;
        }
        const TScanComparison comparison(std::shared_ptr<const TFolderTree>(now, &now->Folders), then);
        std::size_t found = 0;
        comparison.VisitChanges([&found](std::string_view, const TFolderChange&) { ++found; });
        compares.push_back(Seconds(start));
        if (found != changed) {
            std::fprintf(stderr, "history_bench: %zu folders changed, the comparison found %zu\n", changed, found);
            return 1;
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    const double scan = Median(scans);
    const double save = Median(saves);
    const double compare = Median(compares);
    std::printf("folders with a total     %zu\n", folders);
    std::printf("scan                     %.3f s (median of %d)\n", scan, rounds);
    std::printf("save                     %.3f s = %.1f%% of the scan (target at most 10%%)\n", save,
                100.0 * save / scan);
    std::printf("file on disk             %.2f MB (%ju bytes; target at most 4 MB)\n", fileSize / 1048576.0, fileSize);
    std::printf("load two + every change  %.0f ms (target at most 300 ms)\n", compare * 1000);
    return save <= 0.1 * scan && fileSize <= 4u << 20 && compare <= 0.3 ? 0 : 1;
}
