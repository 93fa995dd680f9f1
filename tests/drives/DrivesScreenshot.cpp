// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the drives screen at its design size inside a dark parent, with two drives, an added
// folder that is being scanned and a drive whose scan has finished, and saves it as a PNG.
//   drives_screenshot <out.png> [laptop] [menu] [notice] [picker] [progress] [longpath] [real] [WxH]
//                     [de|es|fr|ru]
// With "menu" (under a real display) the first entry's drop-down menu is open and the whole
// screen is saved. "notice": the folder is chosen a second time. "picker": the folder picker is
// saved instead. WxH: the screen at that size instead of its design size. With "progress" the
// first drive and the folder scan side by side with made-up figures (on a clock four times as
// fast, so that the drive has an estimate of the time left) and the second drive's scan has
// finished with some folders unreadable. "longpath": the added folder has a long path. "real":
// this machine's drives, and a real scan of "/": saved once while it runs (as <out>-during.png)
// and once it has finished (as <out.png>).
#include "app/MainForm.h"
#include "common/FolderPicker.h"
#include "common/TranslationSupport.h"
#include "drives/DrivesFrame.h"
#include "drives/DrivesWidgets.h"
#include "scan/Scanner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <map>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InstallAppLook();
    if (argc < 2) {
        std::fprintf(stderr, "usage: drives_screenshot <out.png> [laptop]\n");
        return 2;
    }
    bool laptop = false;
    bool menu = false;
    bool notice = false;
    bool picker = false;
    QSize size(790, 520);
    bool progress = false;
    bool longPath = false;
    bool real = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const QRegularExpressionMatch sizeArg =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(QString::fromStdString(arg));
        if (arg == "laptop") {
            laptop = true;
        } else if (arg == "menu") {
            menu = true;
        } else if (arg == "notice") {
            notice = true;
        } else if (arg == "picker") {
            picker = true;
        } else if (sizeArg.hasMatch()) {
            size = QSize(sizeArg.captured(1).toInt(), sizeArg.captured(2).toInt());
        } else if (arg == "progress") {
            progress = true;
        } else if (arg == "longpath") {
            longPath = true;
        } else if (arg == "real") {
            real = true;
        } else {
            // QUARVEL_LANGUAGES: another folder of language files (texts not yet merged).
            LanguageController().SetLanguagesPath(qEnvironmentVariableIsSet("QUARVEL_LANGUAGES")
                                                      ? qEnvironmentVariable("QUARVEL_LANGUAGES").toStdString()
                                                      : std::string(QUARVEL_SOURCE_DIR "/resources/Languages"));
            LanguageController().SetCurrentLanguage(arg);
        }
    }
    QTemporaryDir temp;
    const std::string empty = (temp.path() + QStringLiteral("/empty")).toStdString();
    const std::string folder = (temp.path() +
                                (longPath ? QStringLiteral("/Photos 2024/Holidays in the mountains/Raw files from the "
                                                           "second camera, not yet sorted")
                                          : QStringLiteral("/Photos 2024")))
                                   .toStdString();
    QDir().mkpath(QString::fromStdString(empty));
    QDir().mkpath(QString::fromStdString(folder));

    TDrivesFrameSources sources;
    sources.Drives = [] {
        TDriveInfo system{" (/)", "fixed disk", "/", 512'110'190'592, 198'642'302'976, TDriveKind::dkFixed};
        TDriveInfo data{"Archive (/mnt/archive)", "fixed disk",    "/mnt/archive",
                        2'000'398'934'016,        112'400'000'000, TDriveKind::dkFixed};
        return std::vector<TDriveInfo>{system, data};
    };
    sources.SystemInfo = [laptop] {
        TSmBiosInfo info;
        info.Valid = true;
        info.IsLaptop = laptop;
        info.SysInfos = {{"basemanufacturer", "ASUSTeK COMPUTER INC."}, {"baseproduct", "PRIME B450M-A"}};
        info.Processors.CPUs = {{"AMD", "AMD Ryzen 5 3600 6-Core Processor", 3600}};
        info.Memory.TotalMem = 16384;
        info.Memory.MaxMem = 65536;
        return info;
    };
    sources.ComputerName = [] { return std::string("workstation"); };
    sources.OsDescription = [] {
        return std::string("Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)");
    };
    sources.PickFolders = [folder](QWidget*, const std::string&, std::vector<std::string>& aFolders) {
        aFolders = {folder};
        return true;
    };
    // Drives scan an empty folder and finish at once; the added folder's scan is held running.
    sources.StartScanner = [empty, folder, progress](TScanner& aScanner, const std::string& aPath,
                                                     std::int64_t aLimit) {
        if (aPath != folder && !(progress && aPath == "/"))
            aScanner.Scan(empty, aLimit);
    };
    QElapsedTimer clock;
    clock.start();
    std::map<const TScanner*, int> order;
    if (progress) {
        sources.Seconds = [&clock] { return static_cast<double>(clock.elapsed()) * 4 / 1000; };
        sources.ScanProgress = [&clock, &order](const TScanner& aScanner) {
            if (aScanner.ScanDone()) {
                TScanProgress done{1'234'567, 81'234, 1'887'998'631'040, 312};
                done.FCounted = done.FFiles;
                return done;
            }
            const int rank = static_cast<int>(order.emplace(&aScanner, static_cast<int>(order.size())).first->second);
            const double seconds = static_cast<double>(clock.elapsed()) * 4 / 1000;
            const auto files = static_cast<std::uint64_t>(seconds * (rank == 0 ? 61'000 : 2'300));
            TScanProgress found{files, files / 12, static_cast<std::int64_t>(seconds * (rank == 0 ? 9.1e9 : 3.4e8)), 0};
            found.FCounted = files;
            found.FAllocated = found.FBytes; // the share found: the space the files take
            return found;
        };
    }

    if (real) {
        // This machine as it is: its drives, and the scanner's own start on the real path.
        sources = TDrivesFrameSources();
    }

    if (qEnvironmentVariableIsSet("DRIVES_SCREENSHOT_APP_STYLE"))
        app.setStyleSheet(QString::fromLocal8Bit(qgetenv("DRIVES_SCREENSHOT_APP_STYLE")));
    QWidget parent;
    parent.setStyleSheet(QStringLiteral("background: #1E2024;"));
    auto* layout = new QVBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // as the main window: the size given, even below the design
    auto* frame = new TfrDrivesFrame(&parent, sources);
    layout->addWidget(frame);
    parent.resize(size);
    parent.show();

    if (picker) {
        bool saved = false;
        QTimer::singleShot(500, &app, [&saved, out = QString::fromLocal8Bit(argv[1])] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                saved = dialog->grab().save(out);
                dialog->reject();
            }
        });
        std::vector<std::string> folders;
        SelectFolders(frame, "Select one or more folders", temp.path().toStdString(), folders, true);
        return saved ? 0 : 1;
    }

    if (real) {
        int slash = -1;
        for (int i = 0; i < frame->EntryCount(); ++i)
            if (frame->EntryInfo(i).Path == "/")
                slash = i;
        if (slash < 0) {
            std::fprintf(stderr, "no entry for /\n");
            return 1;
        }
        frame->ScanItem(frame->EntryInfo(slash));
        clock.restart();
        while (clock.elapsed() < 2500)
            app.processEvents(QEventLoop::AllEvents, 20);
        QString during = QString::fromLocal8Bit(argv[1]);
        during.insert(during.endsWith(QStringLiteral(".png")) ? during.size() - 4 : during.size(),
                      QStringLiteral("-during"));
        if (!parent.grab().save(during))
            return 1;
        clock.restart();
        while (frame->EntryInfo(slash).Status == TScanItemStatus::isScanInProgress && clock.elapsed() < 300'000)
            app.processEvents(QEventLoop::AllEvents, 20);
        clock.restart();
        while (clock.elapsed() < 300)
            app.processEvents(QEventLoop::AllEvents, 20);
        return parent.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }

    frame->btnScanFolderClick();
    if (notice)
        frame->btnScanFolderClick();
    frame->ScanItem(frame->EntryInfo(0));
    if (progress)
        frame->ScanItem(frame->EntryInfo(1));
    frame->ScanButtonClick(frame->EntryWidget(2));
    clock.restart();
    while (clock.elapsed() < 1500)
        app.processEvents(QEventLoop::AllEvents, 20);
    QPixmap shot = parent.grab();
    if (menu) {
        frame->PopupButtonClick(frame->EntryWidget(0));
        clock.restart();
        while (clock.elapsed() < 500)
            app.processEvents(QEventLoop::AllEvents, 20);
        shot = parent.screen()->grabWindow(0);
    }
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
