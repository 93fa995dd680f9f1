// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen at its design size inside a dark parent, with two drives, an added folder
// that is being scanned and a drive whose scan has finished.
#include "ShotSupport.h"

#include "engine/app/AppSettings.h"
#include "engine/history/AppHistory.h"
#include "engine/scan/Scanner.h"
#include "ui/drives/DrivesFrame.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/kit/FolderPicker.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <map>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct TDrivesShot {
    bool Laptop = false;
    bool Menu = false;
    bool Notice = false;
    bool Picker = false;
    bool Progress = false;
    bool LongPath = false;
    bool Real = false;
    std::string Grown;  // the folder that "/" scans, grown since its scan kept in the history
    bool Saved = false; // a server's saved scan opened too, with the drop-down of "Scan Folder..."
    int Tabs = 0;       // Tab pressed this many times before the picture
    QSize Size{790, 520};
};

// Two made-up drives on a made-up computer; aFolder is what "Scan Folder..." picks, aEmpty what
// the drives scan (so that they finish at once). With aShot.Progress the first drive and the
// folder scan side by side with figures from aClock (four times as fast, so that the drive has an
// estimate of the time left); aOrder ranks the running scanners.
TDrivesFrameSources MadeUpSources(const TDrivesShot& aShot, const std::string& aEmpty, const std::string& aFolder,
                                  QElapsedTimer& aClock, std::map<const TScanner*, int>& aOrder)
{
    TDrivesFrameSources sources;
    sources.Drives = [] {
        TDriveInfo system{" (/)", "fixed disk", "/", 512'110'190'592, 198'642'302'976, TDriveKind::dkFixed};
        TDriveInfo data{"Archive (/mnt/archive)", "fixed disk",    "/mnt/archive",
                        2'000'398'934'016,        112'400'000'000, TDriveKind::dkFixed};
        return std::vector<TDriveInfo>{system, data};
    };
    sources.SystemInfo = [laptop = aShot.Laptop] {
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
    sources.PickFolders = [aFolder](QWidget*, const std::string&, std::vector<std::string>& aFolders) {
        aFolders = {aFolder};
        return true;
    };
    // Drives scan an empty folder and finish at once; the added folder's scan is held running.
    sources.StartScanner = [aEmpty, aFolder, progress = aShot.Progress](TScanner& aScanner, const std::string& aPath,
                                                                        std::int64_t aLimit) {
        if (aPath != aFolder && !(progress && aPath == "/"))
            aScanner.Scan(aEmpty, aLimit);
    };
    if (!aShot.Grown.empty())
        sources.StartScanner = [aEmpty, aFolder, grown = aShot.Grown](TScanner& aScanner, const std::string& aPath,
                                                                      std::int64_t aLimit) {
            if (aPath != aFolder)
                aScanner.Scan(aPath == "/" ? grown : aEmpty, aLimit);
        };
    if (aShot.Progress) {
        sources.Seconds = [&aClock] { return static_cast<double>(aClock.elapsed()) * 4 / 1000; };
        sources.ScanProgress = [&aClock, &aOrder](const TScanner& aScanner) {
            if (aScanner.ScanDone()) {
                TScanProgress done{1'234'567, 81'234, 1'887'998'631'040, 312};
                done.FCounted = done.FFiles;
                return done;
            }
            const int rank = static_cast<int>(aOrder.emplace(&aScanner, static_cast<int>(aOrder.size())).first->second);
            const double seconds = static_cast<double>(aClock.elapsed()) * 4 / 1000;
            const auto files = static_cast<std::uint64_t>(seconds * (rank == 0 ? 61'000 : 2'300));
            TScanProgress found{files, files / 12, static_cast<std::int64_t>(seconds * (rank == 0 ? 9.1e9 : 3.4e8)), 0};
            found.FCounted = files;
            found.FAllocated = found.FBytes; // the share found: the space the files take
            return found;
        };
    }
    return sources;
}

// A scan of aFolder with 1.2 GB kept in the history as of 40 days ago; then the folder grows to
// 4.6 GB (a sparse file: nothing is written).
bool KeepEarlierScan(const std::string& aFolder)
{
    const std::string file = aFolder + "/disk.img";
    QDir().mkpath(QString::fromStdString(aFolder));
    if (::truncate(file.c_str(), 0) != 0 && ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600)) != 0)
        return false;
    if (::truncate(file.c_str(), 1'234'567'890) != 0)
        return false;
    const std::shared_ptr<TScanner> scanner = TScanner::Create();
    scanner->Scan(aFolder, 0);
    std::string error;
    if (!scanner->Wait() || !AppScanHistory()->Save(*scanner, TScanHistory::NowUtcSeconds() - 40 * 86400, error)) {
        std::fprintf(stderr, "the earlier scan was not kept: %s\n", error.c_str());
        return false;
    }
    return ::truncate(file.c_str(), 4'634'567'890) == 0;
}

// The folder picker, photographed from a timer inside its own event loop.
int ShootPicker(TfrDrivesFrame* aFrame, const QString& aStart, const QString& aOut)
{
    bool saved = false;
    QTimer::singleShot(500, qApp, [&saved, aOut] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            saved = SaveShot(dialog, aOut);
            dialog->reject();
        }
    });
    std::vector<std::string> folders;
    SelectFolders(aFrame, "Select one or more folders", aStart.toStdString(), folders, true);
    return saved ? 0 : 1;
}

// A real scan of "/": saved once while it runs (as <out>-during.png) and once it has finished.
int ShootRealScan(TfrDrivesFrame* aFrame, QWidget& aParent, const QString& aOut)
{
    int slash = -1;
    for (int i = 0; i < aFrame->EntryCount(); ++i)
        if (aFrame->EntryInfo(i).Path == "/")
            slash = i;
    if (slash < 0) {
        std::fprintf(stderr, "no entry for /\n");
        return 1;
    }
    aFrame->ScanItem(aFrame->EntryInfo(slash));
    Wait(2500);
    if (!SaveShot(&aParent, WithSuffix(aOut, QStringLiteral("-during"))))
        return 1;
    QElapsedTimer clock;
    clock.start();
    while (aFrame->EntryInfo(slash).Status == TScanItemStatus::isScanInProgress && clock.elapsed() < 300'000)
        Wait(20);
    Wait(300);
    return SaveShot(&aParent, aOut) ? 0 : 1;
}

int Run(const TShotArgs& aArgs)
{
    TDrivesShot shot;
    std::string language;
    for (const std::string& option : aArgs.Options) {
        const QRegularExpressionMatch sizeArg =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(QString::fromStdString(option));
        if (option == "laptop")
            shot.Laptop = true;
        else if (option == "menu")
            shot.Menu = true;
        else if (option == "notice")
            shot.Notice = true;
        else if (option == "picker")
            shot.Picker = true;
        else if (sizeArg.hasMatch())
            shot.Size = QSize(sizeArg.captured(1).toInt(), sizeArg.captured(2).toInt());
        else if (option == "progress")
            shot.Progress = true;
        else if (option == "longpath")
            shot.LongPath = true;
        else if (option == "real")
            shot.Real = true;
        else if (option == "grown")
            shot.Grown = "grown";
        else if (option == "saved")
            shot.Saved = true;
        else if (option.starts_with("tab") && option.size() > 3 &&
                 option.find_first_not_of("0123456789", 3) == std::string::npos)
            shot.Tabs = std::stoi(option.substr(3));
        else if (IsLanguageCode(option))
            language = option;
        else
            return WrongOption(option);
    }
    if (!language.empty())
        UseLanguage(language);

    QTemporaryDir temp;
    const std::string empty = (temp.path() + QStringLiteral("/empty")).toStdString();
    const std::string folder = (temp.path() +
                                (shot.LongPath ? QStringLiteral("/Photos 2024/Holidays in the mountains/Raw files from "
                                                                "the second camera, not yet sorted")
                                               : QStringLiteral("/Photos 2024")))
                                   .toStdString();
    QDir().mkpath(QString::fromStdString(empty));
    QDir().mkpath(QString::fromStdString(folder));

    if (!shot.Grown.empty()) {
        shot.Grown = (temp.path() + QStringLiteral("/grown")).toStdString();
        if (!KeepEarlierScan(shot.Grown))
            return 1;
    }

    QElapsedTimer clock;
    clock.start();
    std::map<const TScanner*, int> order;
    // "real": this machine as it is, its drives and the scanner's own start on the real path.
    const TDrivesFrameSources sources =
        shot.Real ? TDrivesFrameSources() : MadeUpSources(shot, empty, folder, clock, order);

    // QUARVEL_SHOT_STYLE: a style sheet for the application in place of the program's.
    if (qEnvironmentVariableIsSet("QUARVEL_SHOT_STYLE"))
        qApp->setStyleSheet(QString::fromLocal8Bit(qgetenv("QUARVEL_SHOT_STYLE")));
    QWidget parent;
    parent.setStyleSheet(QStringLiteral("background: #1E2024;"));
    auto* layout = new QVBoxLayout(&parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // as the main window: the size given, even below the design
    auto* frame = new TfrDrivesFrame(&parent, sources);
    layout->addWidget(frame);
    parent.resize(shot.Size);
    parent.show();

    if (shot.Picker)
        return ShootPicker(frame, temp.path(), aArgs.Out);
    if (shot.Real)
        return ShootRealScan(frame, parent, aArgs.Out);

    frame->btnScanFolderClick();
    if (shot.Notice)
        frame->btnScanFolderClick();
    frame->ScanItem(frame->EntryInfo(0));
    if (shot.Progress)
        frame->ScanItem(frame->EntryInfo(1));
    frame->ScanButtonClick(frame->EntryWidget(2));
    if (shot.Saved) {
        // A server's export of a small tree, named as it is there.
        const QString file = temp.path() + QStringLiteral("/storage.json");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(QByteArray("[1,2,{\"progname\":\"quarvel\",\"progver\":\"0.1.0\",\"hostname\":\"backup-"
                                 "server\",\"timestamp\":1796900000},\n[{\"name\":\"/srv/storage\"},\n"
                                 "[{\"name\":\"Videos\"},{\"name\":\"a.mp4\",\"asize\":9720000000}],\n"
                                 "{\"name\":\"disk.img\",\"asize\":1760000000}]]\n")) < 0)
            return 1;
        out.close();
        frame->OpenSavedScans({file.toStdString()});
    }
    clock.restart();
    Wait(1500);
    if (shot.Tabs > 0) {
        // Without a window manager the window is made the active one here, or nothing takes focus.
        QApplication::setActiveWindow(&parent);
        Wait(100);
    }
    for (int i = 0; i < shot.Tabs; ++i) {
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
        Wait(50);
    }
    QPixmap picture = parent.grab();
    if (shot.Saved && !shot.Menu) {
        frame->btnScanFolderMenuClick();
        Wait(500);
        picture = parent.screen()->grabWindow(0);
    }
    if (shot.Menu) {
        // With a saved scan: its own menu, which offers a scan of its folder here.
        frame->PopupButtonClick(frame->EntryWidget(shot.Saved ? frame->EntryCount() - 1 : 0));
        Wait(500);
        picture = parent.screen()->grabWindow(0);
    }
    return SaveShot(picture, aArgs.Out) ? 0 : 1;
}

} // namespace

const TScene kDrivesScene{
    "drives",
    "<out.png> [laptop] [menu] [notice] [picker] [progress] [longpath] [real] [grown] [saved] [tabN] [WxH] "
    "[de|es|fr|ru]\n"
    "    The drives screen at its design size with two made-up drives, an added folder being scanned\n"
    "    and a drive whose scan has finished. laptop: the computer is a laptop. menu (under a real\n"
    "    display): the first entry's drop-down menu is open and the whole screen is saved. notice:\n"
    "    the folder is chosen a second time. picker: the folder picker instead. progress: the first\n"
    "    drive and the folder scan side by side with made-up figures, the second drive's scan has\n"
    "    finished with some folders unreadable. longpath: the added folder has a long path. real:\n"
    "    this machine's drives and a real scan of \"/\", saved while it runs (<out>-during.png) and\n"
    "    once it has finished. grown: the first drive's folder was scanned and kept 40 days ago and\n"
    "    has grown by 3.17 GB since. saved: a server's saved scan opened, and the drop-down of\n"
    "    \"Scan Folder...\" open (with menu: the saved scan's drop-down menu instead). tabN: Tab pressed N\n"
    "    times first (the keyboard focus on show). WxH: the screen at that size. "
    "$QUARVEL_SHOT_STYLE: a style sheet in\n"
    "    place of the program's.",
    Run};
