// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the results screen: scans the benchmark tree, then opens every folder on the way from
// the root to the deepest counted folder and back up (the model's computation plus the screen's
// rebuild and paint, offscreen) and prints the median, 90th percentile and worst time per folder.
//   results_bench [--tree DIR] [--rounds N]
// DIR defaults to /tmp/quarvel-bench/t1m, the 1M-file tree of bench/run.py; when it is missing it
// is built with bench/mktree.py (1,000,000 files, seed 42, shape mixed), which takes a while.
#include "engine/results/ResultsModel.h"
#include "engine/scan/Scanner.h"
#include "ui/results/ResultsFrame.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration aDuration) { return std::chrono::duration<double, std::milli>(aDuration).count(); }

bool Exists(const std::string& aPath)
{
    struct stat st {};
    return ::stat(aPath.c_str(), &st) == 0;
}

// The deepest folder of the manifest that holds counted bytes (mktree writes one line per folder:
// bytes, files, relative path).
std::string DeepestFromManifest(const std::string& aManifest, const std::string& aTree)
{
    std::ifstream in(aManifest, std::ios::binary);
    std::string line;
    std::string best;
    std::size_t bestDepth = 0;
    while (std::getline(in, line)) {
        const auto tab1 = line.find('\t');
        const auto tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos || std::strtoll(line.c_str(), nullptr, 10) <= 0)
            continue;
        const std::string rel = line.substr(tab2 + 1);
        const auto depth = static_cast<std::size_t>(std::count(rel.begin(), rel.end(), '/'));
        if (depth > bestDepth) {
            bestDepth = depth;
            best = rel;
        }
    }
    if (best.rfind("./", 0) == 0)
        best = best.substr(2);
    return best.empty() ? aTree : aTree + "/" + best;
}

struct TStats {
    double Median = 0, P90 = 0, Max = 0;
};

TStats Summarise(std::vector<double> aTimes)
{
    std::sort(aTimes.begin(), aTimes.end());
    if (aTimes.empty())
        return {};
    return {aTimes[aTimes.size() / 2], aTimes[aTimes.size() * 9 / 10], aTimes.back()};
}

} // namespace

int main(int argc, char** argv)
{
    std::string tree = "/tmp/quarvel-bench/t1m";
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--tree" && i + 1 < argc)
            tree = argv[++i];
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: results_bench [--tree DIR] [--rounds N]\n");
            return 2;
        }
    }
    const std::string manifest = tree + ".manifest";
    if (!Exists(tree + ".figures") || !Exists(manifest)) {
        std::printf("building %s (1,000,000 files) ...\n", tree.c_str());
        std::fflush(stdout);
        const std::string command = "rm -rf '" + tree + "' && python3 '" QUARVEL_SOURCE_DIR "/bench/mktree.py' '" +
            tree + "' --files 1000000 --seed 42 --shape mixed --manifest '" + manifest + "' > '" + tree +
            ".figures.part' && mv '" + tree + ".figures.part' '" + tree + ".figures'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "results_bench: building the tree failed\n");
            return 1;
        }
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const auto scanStart = TClock::now();
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(tree, 0);
    if (!scanner->Wait()) {
        std::fprintf(stderr, "results_bench: the scan did not finish\n");
        return 1;
    }
    std::printf("scan: %.0f ms\n", Ms(TClock::now() - scanStart));

    // The way down: the root and every folder above the deepest one, then the same way back up.
    const std::string deepest = DeepestFromManifest(manifest, tree);
    std::vector<std::string> down{tree};
    for (std::size_t pos = tree.size() + 1; pos <= deepest.size(); ++pos)
        if (pos == deepest.size() || deepest[pos] == '/')
            down.push_back(deepest.substr(0, pos));
    std::vector<std::string> walk = down;
    walk.insert(walk.end(), down.rbegin() + 1, down.rend());
    std::printf("walk: %zu folders down to a depth of %zu, %zu openings per round\n", down.size() - 1, down.size() - 1,
                walk.size());

    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new TfrResultsFrame(&parent);
    layout->addWidget(frame);
    parent.resize(790, 488);
    parent.show();
    TScanItemInfo item;
    item.Path = tree;
    item.Status = TScanItemStatus::isScanDone;
    item.Scanner = scanner;
    frame->SetScanInfo(item);
    QApplication::processEvents();

    std::vector<double> screen;
    std::vector<double> model;
    TResultsModel bare;
    bare.SetScan(scanner, tree);
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& path : walk) {
            const auto start = TClock::now();
            frame->ShowFolder(path);
            parent.repaint(); // the rebuilt screen drawn once
            screen.push_back(Ms(TClock::now() - start));
            const auto modelStart = TClock::now();
            bare.ShowFolder(path);
            model.push_back(Ms(TClock::now() - modelStart));
        }
    }
    const TStats s = Summarise(screen);
    const TStats m = Summarise(model);
    std::printf("open folder (model + screen): median %.2f ms, p90 %.2f ms, max %.2f ms over %zu openings\n", s.Median,
                s.P90, s.Max, screen.size());
    std::printf("model only:                   median %.2f ms, p90 %.2f ms, max %.2f ms\n", m.Median, m.P90, m.Max);
    std::printf("target: median at most 50 ms: %s\n", s.Median <= 50.0 ? "met" : "MISSED");
    return s.Median <= 50.0 ? 0 : 1;
}
