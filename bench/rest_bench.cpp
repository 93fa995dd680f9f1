// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the rest of a very large folder: a folder of N files (100,000 unless told otherwise,
// sparse, of sizes 1 to N bytes) is scanned and shown, then the list behind its grey slice is
// opened, as a click on the slice opens it, and drawn once. Prints the median and worst time of
// the opening (the model's list and the screen's rows), the folder's own display, and the
// model's list alone.
//   rest_bench [--folder DIR] [--files N] [--rounds N]
// DIR defaults to /tmp/quarvel-bench/rest-<N>; it is made when it is missing.
#include "engine/results/ResultsModel.h"
#include "engine/scan/Scanner.h"
#include "ui/results/ResultsFrame.h"

#include <QApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration aDuration) { return std::chrono::duration<double, std::milli>(aDuration).count(); }

// The folder of aFiles sparse files, made once; false when it cannot be made.
bool MakeFolder(const std::string& aFolder, int aFiles)
{
    const std::string done = aFolder + "/.complete";
    if (std::filesystem::exists(done))
        return true;
    std::error_code error;
    std::filesystem::remove_all(aFolder, error);
    if (!std::filesystem::create_directories(aFolder, error))
        return false;
    std::printf("making %s (%d files) ...\n", aFolder.c_str(), aFiles);
    std::fflush(stdout);
    for (int i = 0; i < aFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/file-%06d", i);
        const int fd = ::open((aFolder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::ftruncate(fd, i + 1) != 0)
            return false;
        ::close(fd);
    }
    const int mark = ::open(done.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(mark);
    return mark >= 0;
}

struct TStats {
    double Median = 0;
    double Max = 0;
};

TStats Summarise(std::vector<double> aTimes)
{
    std::sort(aTimes.begin(), aTimes.end());
    return aTimes.empty() ? TStats{} : TStats{aTimes[aTimes.size() / 2], aTimes.back()};
}

} // namespace

int main(int argc, char** argv)
{
    int files = 100000;
    int rounds = 5;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--folder" && i + 1 < argc)
            folder = argv[++i];
        else if (arg == "--files" && i + 1 < argc)
            files = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: rest_bench [--folder DIR] [--files N] [--rounds N]\n");
            return 2;
        }
    }
    if (folder.empty())
        folder = "/tmp/quarvel-bench/rest-" + std::to_string(files);
    if (!MakeFolder(folder, files)) {
        std::fprintf(stderr, "rest_bench: %s cannot be made\n", folder.c_str());
        return 1;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(folder, 0);
    if (!scanner->Wait()) {
        std::fprintf(stderr, "rest_bench: the scan did not finish\n");
        return 1;
    }

    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new TfrResultsFrame(&parent);
    layout->addWidget(frame);
    parent.resize(790, 488);
    parent.show();
    TScanItemInfo item;
    item.Path = folder;
    item.Status = TScanItemStatus::isScanDone;
    item.Scanner = scanner;
    frame->SetScanInfo(item);
    QApplication::processEvents();

    std::vector<double> open;
    std::vector<double> show;
    std::vector<double> list;
    std::size_t listed = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = TClock::now();
        frame->ShowFolder(folder);
        parent.repaint();
        show.push_back(Ms(TClock::now() - start));
        start = TClock::now();
        frame->ShowRest();
        parent.repaint();
        open.push_back(Ms(TClock::now() - start));
        start = TClock::now();
        listed = frame->Model().RestOfFolder().size();
        list.push_back(Ms(TClock::now() - start));
    }
    const TStats o = Summarise(open);
    const TStats s = Summarise(show);
    const TStats l = Summarise(list);
    std::printf("folder of %d files, rest of %zu items, %d rounds\n", files, listed, rounds);
    std::printf("open the rest (model + rows + paint): median %.1f ms, max %.1f ms\n", o.Median, o.Max);
    std::printf("show the folder (model + screen):     median %.1f ms, max %.1f ms\n", s.Median, s.Max);
    std::printf("the model's rest list alone:          median %.1f ms, max %.1f ms\n", l.Median, l.Max);
    std::printf("target: opening the rest at most 200 ms: %s\n", o.Median <= 200.0 ? "met" : "MISSED");
    return o.Median <= 200.0 ? 0 : 1;
}
