// SPDX-License-Identifier: GPL-3.0-or-later
// The views of a folder's files by type and by age, alone at the size of the chart's place on the
// results screen, on a generated tree of many kinds of files changed over the years.
#include "ShotSupport.h"

#include "engine/files/IndexQueries.h"
#include "engine/history/ScanHistory.h"
#include "engine/scan/Scanner.h"
#include "ui/results/FileAgesView.h"
#include "ui/results/FileTypesView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One file of the generated tree: its path below the root, its length in kilobytes (written as KB
// * 1024 bytes) and how many days before now it was last changed.
struct TShotFile {
    const char* Path;
    qint64 KB;
    int DaysAgo;
};

// Sparse files: their lengths cost nothing.
constexpr TShotFile kFiles[] = {
    {"Photos/2025/IMG_0001.jpg", 8'000, 20},
    {"Photos/2025/IMG_0002.jpg", 7'000, 25},
    {"Photos/2024/holiday.heic", 5'000, 300},
    {"Photos/2024/raw/DSC_0001.nef", 40'000, 310},
    {"Photos/2019/scan.tiff", 60'000, 2100},
    {"Videos/clip1.mp4", 3'900'000, 400},
    {"Videos/birthday.mkv", 2'100'000, 95},
    {"Videos/old.avi", 700'000, 3000},
    {"Music/album/01.flac", 30'000, 800},
    {"Music/album/02.flac", 32'000, 800},
    {"Music/podcast.mp3", 60'000, 5},
    {"Documents/report.pdf", 3'000, 2},
    {"Documents/thesis.docx", 2'000, 1200},
    {"Documents/notes.txt", 100, 1},
    {"Documents/sheet.xlsx", 1'000, 60},
    {"Documents/book.epub", 4'000, 900},
    {"Downloads/debian-12-amd64-netinst.iso", 650'000, 150},
    {"Downloads/setup.exe", 120'000, 200},
    {"Downloads/archive.zip", 900'000, 30},
    {"Downloads/backup.tar.gz", 5'200'000, 500},
    {"Downloads/package.deb", 80'000, 45},
    {"Projects/quarvel/src/main.cpp", 50, 3},
    {"Projects/quarvel/build/libquarvel.a", 800'000, 3},
    {"Projects/quarvel/build/app.o", 20'000, 3},
    {"Projects/site/index.html", 20, 700},
    {"Projects/data/dump.sql", 300'000, 1500},
    {"swapfile", 1'024'000, 0},
    {"disk-image.img", 1'800'000, 250},
    {".bashrc", 4, 3500},
    {"README", 10, 4000},
    {"measurements.xyz", 15'000, 600},
};

// Creates every file of kFiles below aRoot with the folders above it, sets its length, then dates
// it. Returns false at the first file that cannot be made or dated, leaving the files made before
// it in place.
bool MakeTree(const QString& aRoot, std::int64_t aNow)
{
    for (const TShotFile& file : kFiles) {
        const QString path = aRoot + QLatin1Char('/') + QString::fromLatin1(file.Path);
        // Nested paths such as "Photos/2024/raw/DSC_0001.nef" need every folder above them first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(file.KB * 1024))
            return false;
        f.close();
        // Example: DaysAgo 20 gives aNow - 1,728,000 - 3,600 seconds. The extra hour puts even
        // "swapfile" (0 days) an hour before now rather than at it.
        const timespec changed{static_cast<time_t>(aNow - std::int64_t{file.DaysAgo} * 86'400 - 3'600), 0};
        // The first time is the access time and the second the modification time; both get the
        // same value.
        const timespec times[2] = {changed, changed};
        if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
            return false;
    }
    return true;
}

// The first option is the mode; after it come at most a language and a size, in any order. A wrong
// count or word returns 2.
int Run(const TShotArgs& aArgs)
{
    static const char* const kModes[] = {"types", "extensions", "ages"};
    if (aArgs.Options.empty() || aArgs.Options.size() > 3) {
        std::fprintf(stderr, "views: a mode, at most a language and a size\n");
        return 2;
    }
    const std::string& mode = aArgs.Options[0];
    // The mode must match one of kModes exactly: "types", "extensions" or "ages".
    if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes))
        return WrongOption(mode);
    QSize size(450, 330); // the chart's place at the window's design size
    for (std::size_t i = 1; i < aArgs.Options.size(); ++i) {
        const std::string& option = aArgs.Options[i];
        int w = 0;
        int h = 0;
        char end = 0;
        // "%dx%d%c" only returns 2 when nothing follows the height. For example, "800x600" sets
        // the size, while "800x600px" returns 3 and then fails as an option.
        if (std::sscanf(option.c_str(), "%dx%d%c", &w, &h, &end) == 2 && w > 0 && h > 0)
            size = QSize(w, h);
        else if (IsLanguageCode(option))
            UseLanguage(option);
        else
            return WrongOption(option);
    }
    QTemporaryDir temp;
    const QString root = temp.path() + QStringLiteral("/Home");
    // Read once, so the file times and the ages view count from the same moment.
    const std::int64_t now = TScanHistory::NowUtcSeconds();
    if (!MakeTree(root, now)) {
        std::fprintf(stderr, "cannot make the tree\n");
        return 1;
    }
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(root.toStdString(), 0);
    // The scan counts as failed when Wait reports false or when the scanner holds no file record.
    if (!scanner->Wait() || !scanner->Files()) {
        std::fprintf(stderr, "the scan failed\n");
        return 1;
    }

    // The results screen's background around the view, as where it takes the chart's place.
    QWidget place;
    // WA_StyledBackground lets a style sheet paint this plain QWidget's background. The object
    // name gives a style sheet rule something to select it by.
    place.setObjectName(QStringLiteral("ResultsFrame"));
    place.setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(&place);
    // With no margins, the view fills the whole place.
    column->setContentsMargins(0, 0, 0, 0);
    if (mode == "ages") {
        auto* view = new TFileAgesView(&place);
        column->addWidget(view);
        // The same now as the file times, so each file lands in the age band its DaysAgo intends.
        view->Show(scanner->Files(), 0, TWeigh::wLength, now);
    } else {
        auto* view = new TFileTypesView(&place);
        column->addWidget(view);
        view->Show(scanner->Files(), 0, TWeigh::wLength);
        // "extensions" lists by extension, and "types" keeps the list by category.
        view->SetByExtension(mode == "extensions");
    }
    // Sized after the view is in the column, so the layout hands all of the size to the view.
    place.resize(size);
    place.show();
    Wait(300);
    return SaveShot(&place, aArgs.Out) ? 0 : 1;
}

} // namespace

const TScene kViewsScene{"views",
                         "<out.png> types|extensions|ages [de|es|fr|ru] [WxH]\n"
                         "    A folder's files by type (the list by category or by extension) or by the age of\n"
                         "    their last change, alone at the size of the chart's place (450x330 unless WxH), on a\n"
                         "    generated tree of many kinds of files changed over the years.",
                         Run};
