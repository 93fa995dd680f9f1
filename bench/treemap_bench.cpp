// SPDX-License-Identifier: GPL-3.0-or-later
// The treemap of a scanned tree's start folder: scans PATH once, then times the layout (with its
// labels) and the painting of the picture at a size over several rounds and prints the median,
// least and most in milliseconds, with the number of tiles and labels.
//     treemap_bench PATH [ROUNDS] [WxH]
#include "BenchTiming.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "ui/results/TreemapPicture.h"

#include <QApplication>
#include <QFontMetricsF>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void PrintTimes(const char* aName, const std::vector<double>& aTimes)
{
    std::printf("%-22s median %7.1f ms  min %7.1f  max %7.1f\n", aName, bench::Median(aTimes),
                *std::min_element(aTimes.begin(), aTimes.end()), *std::max_element(aTimes.begin(), aTimes.end()));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform when QApplication is built, so the offscreen default has to be set
    // before that; a platform the caller already chose is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: treemap_bench PATH [ROUNDS] [WxH]\n");
        return 2;
    }
    // ROUNDS below 1 becomes 1 and the default is 7, so every times vector holds at least one
    // value and PrintTimes always has a min and a max to dereference.
    const int rounds = argc > 2 ? std::max(1, std::stoi(argv[2])) : 7;
    int width = 1280;
    int height = 800;
    // A size such as 1024x768 must give both numbers; anything else ends the run with 2 and no
    // message.
    if (argc > 3 && std::sscanf(argv[3], "%dx%d", &width, &height) != 2)
        return 2;
    // The clock starts before the scanner is created, so the printed scan time includes its
    // creation as well as the scan.
    const auto start = bench::TClock::now();
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(argv[1], 0);
    // A finished scan that gives no file index is reported like an unfinished one, since
    // everything below dereferences the index.
    if (!scanner->Wait() || !scanner->Files()) {
        std::fprintf(stderr, "treemap_bench: the scan did not finish\n");
        return 1;
    }
    const TFileIndex& index = *scanner->Files();
    std::printf("scan %.3f s; %zu entries, %zu folders; %dx%d\n", bench::Seconds(start), index.EntryCount(),
                index.FolderCount(), width, height);

    TTreemapRequest request;
    request.Size = QSize(width, height);
    request.Font = QFont(QStringLiteral("Liberation Sans"));
    request.Font.setPixelSize(12);
    std::vector<double> layoutTimes;
    std::vector<double> labelTimes;
    std::vector<double> paintTimes;
    // The labels are measured with the same font that the painting uses, so the widths and line
    // height that PlaceLabels works with match the drawn text.
    const QFontMetricsF fontMetrics(request.Font);
    TLabelMetrics metrics;
    metrics.TextWidth = [&](std::string_view aText) {
        return fontMetrics.horizontalAdvance(QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size())));
    };
    metrics.LineHeight = fontMetrics.height();
    const auto sizeText = [](std::int64_t aBytes) { return FormatSize(aBytes); };
    const TTreemapRect view{0, 0, static_cast<double>(width), static_cast<double>(height)};
    for (int round = 0; round < rounds; ++round) {
        auto begin = bench::TClock::now();
        // Each round redoes the layout from the index, so rounds are independent; Seconds times
        // 1000 gives milliseconds, for example 0.0123 s is recorded as 12.3 ms.
        const TTreemapLayout layout = LayTreemap(index, 0, TWeigh::wLength, view, {}, TreemapOptionsFor(request.Font));
        layoutTimes.push_back(bench::Seconds(begin) * 1000);
        begin = bench::TClock::now();
        const std::vector<TTreemapLabel> labels = PlaceLabels(layout, index, metrics, sizeText);
        labelTimes.push_back(bench::Seconds(begin) * 1000);
        begin = bench::TClock::now();
        const QImage image = PaintTreemap(layout, labels, request.Size, 1, request.Font);
        paintTimes.push_back(bench::Seconds(begin) * 1000);
        // Every round has the same input, so the tile and label counts are printed once.
        if (round == 0)
            std::printf("%zu tiles, %zu labels\n", layout.Tiles.size(), labels.size());
    }
    PrintTimes("layout", layoutTimes);
    PrintTimes("labels", labelTimes);
    PrintTimes("painting", paintTimes);
    return 0;
}
