// SPDX-License-Identifier: GPL-3.0-or-later
// The treemap of a folder alone at the size of the chart's place on the results screen, on a
// generated tree of many kinds of files (or on a folder given), with one item collected to show
// its hatching and one tile selected.
#include "ShotSupport.h"

#include "engine/scan/Scanner.h"
#include "ui/results/TreemapView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <string>

namespace {

// Sparse files of many kinds in a few folders, a few big ones among many small ones.
bool MakeTree(const QString& aRoot)
{
    static const char* const kFolders[] = {"Photos/2024",
                                           "Photos/2025",
                                           "Videos",
                                           "Music/Album",
                                           "Documents",
                                           "Downloads",
                                           "Projects/quarvel/src",
                                           "Projects/quarvel/build",
                                           ".cache"};
    static const char* const kTypes[] = {"jpg", "png",    "mp4", "mkv", "flac", "mp3", "pdf", "docx",
                                         "zip", "tar.gz", "cpp", "h",   "so",   "o",   "dat", "iso"};
    std::mt19937 random(42);
    for (const char* folder : kFolders) {
        const QString path = aRoot + QLatin1Char('/') + QString::fromLatin1(folder);
        QDir().mkpath(path);
        const int files = 8 + static_cast<int>(random() % 60);
        for (int i = 0; i < files; ++i) {
            const char* type = kTypes[(random() % 4 == 0 ? random() : std::hash<std::string>{}(folder) + i % 3) % 16];
            QFile file(path + QStringLiteral("/file_%1.%2").arg(i).arg(QString::fromLatin1(type)));
            const qint64 kilobytes = qint64{1} << (random() % (i < 3 ? 22 : 14));
            if (!file.open(QIODevice::WriteOnly) || !file.resize(kilobytes * 1024))
                return false;
        }
    }
    return true;
}

int Run(const TShotArgs& aArgs)
{
    QSize size(450, 330); // the chart's place at the window's design size
    QString start;
    for (const std::string& option : aArgs.Options) {
        int w = 0;
        int h = 0;
        char end = 0;
        if (std::sscanf(option.c_str(), "%dx%d%c", &w, &h, &end) == 2 && w > 0 && h > 0)
            size = QSize(w, h);
        else if (IsLanguageCode(option))
            UseLanguage(option);
        else if (!option.empty() && option[0] == '/')
            start = QString::fromStdString(option);
        else
            return WrongOption(option);
    }
    QTemporaryDir temp;
    if (start.isEmpty()) {
        start = temp.path() + QStringLiteral("/Home");
        if (!MakeTree(start)) {
            std::fprintf(stderr, "cannot make the tree\n");
            return 1;
        }
    }
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(start.toStdString(), 0);
    if (!scanner->Wait() || !scanner->Files()) {
        std::fprintf(stderr, "the scan failed\n");
        return 1;
    }
    const std::shared_ptr<const TFileIndex> index = scanner->Files();

    TTreemapView view;
    view.resize(size);
    view.show();
    view.Show(index, 0, TWeigh::wLength, {});
    WaitUntil([&] { return !view.Busy() && view.Picture(); });
    // Collect the second biggest tile that is not the start, select the biggest file.
    const TTreemapLayout& layout = view.Picture()->Layout;
    TTreemapMarks marks;
    std::optional<TIndexItem> biggestFile;
    for (std::uint32_t at = 1; at < layout.Tiles.size(); ++at) {
        const TTreemapTile& tile = layout.Tiles[at];
        if (tile.Depth == 1 && tile.Kind == TTileKind::tkFolder && marks.Folders.empty() && at > 1)
            marks.Folders.push_back(tile.Item.Folder);
        if (tile.Kind == TTileKind::tkFile &&
            (!biggestFile || tile.Size > layout.Tiles[*FindTile(layout, *index, *biggestFile)].Size))
            biggestFile = tile.Item;
    }
    view.Show(index, 0, TWeigh::wLength, marks);
    WaitUntil([&] { return !view.Busy(); });
    if (biggestFile)
        view.Select(*biggestFile);
    Wait(100);
    return SaveShot(&view, aArgs.Out) ? 0 : 1;
}

} // namespace

const TScene kTreemapScene{
    "treemap",
    "<out.png> [PATH] [de|es|fr|ru] [WxH]\n"
    "    The treemap of a folder alone at the size of the chart's place (450x330 unless WxH), on\n"
    "    a generated tree of many kinds of files or on PATH, with one folder collected and the\n"
    "    biggest file selected.",
    Run};
