// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen in the main window on a scanned temporary tree.
#include "ShotSupport.h"

#include "engine/core/AppMessages.h"
#include "engine/drives/DriveList.h"
#include "engine/drives/ScanKeeping.h"
#include "engine/exchange/ExportIndex.h"
#include "engine/exchange/ImportFile.h"
#include "engine/exchange/NcduWriter.h"
#include "engine/history/AppHistory.h"
#include "engine/scan/Scanner.h"
#include "platform/Drives.h"
#include "ui/app/MainForm.h"
#include "ui/kit/AppDialog.h"
#include "ui/results/FileTypesView.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/SearchBar.h"
#include "ui/results/TreemapView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include <unistd.h>

namespace {

// Creates the missing parent folders first, because QFile does not make them. Resizing a freshly
// opened file sets its length without writing any bytes. Opening for writing empties an existing
// file, so calling this again on the same path sets a new size rather than adding to the old one.
// If the open fails, nothing is made and the caller is not told.
void MakeFile(const QString& aPath, qint64 aSize)
{
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    if (f.open(QIODevice::WriteOnly))
        f.resize(aSize);
}

// Files whose bytes are written, so that they take space on the drive (the tree's big files are
// sparse and take almost none): mail of many small messages and documents.
void MakeWrittenFiles(const QString& aRoot)
{
    // Unlike MakeFile, this writes real bytes, so the file takes up blocks on the drive.
    const auto write = [](const QString& aPath, qint64 aSize) {
        QDir().mkpath(QFileInfo(aPath).path());
        QFile f(aPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(aSize, 'x'));
    };
    // Each message is 900 + (i % 7) * 300 bytes. For example, i = 3 gives 1800 bytes, and the
    // sizes cycle between 900 and 2700.
    for (int i = 0; i < 600; ++i)
        write(aRoot + QStringLiteral("/Mail/Inbox/message-%1.eml").arg(i), 900 + i % 7 * 300);
    write(aRoot + "/Documents/thesis.pdf", 4 * 1024 * 1024);
    write(aRoot + "/Documents/notes.txt", 12'000);
    write(aRoot + "/Projects/quarvel/src/main.cpp", 30'000);
}

// The tree under aRoot: sparse files of a few gigabytes, and a folder six levels down (returned).
QString MakeTree(const QString& aRoot)
{
    // MB is qint64 so that products like 3900 * MB, about 4.09e9, are computed in 64 bits rather
    // than overflowing int.
    const qint64 MB = 1024 * 1024;
    MakeFile(aRoot + "/Videos/Holidays 2023/clip1.mp4", 3900 * MB);
    MakeFile(aRoot + "/Videos/Holidays 2023/clip2.mp4", 1200 * MB);
    MakeFile(aRoot + "/Videos/Family/birthday.mkv", 2100 * MB);
    MakeFile(aRoot + "/Videos/trailer.mp4", 450 * MB);
    MakeFile(aRoot + "/Photos/2024/raw.tar", 2400 * MB);
    MakeFile(aRoot + "/Photos/2023/raw.tar", 1500 * MB);
    MakeFile(aRoot + "/Projects/quarvel/build/lib.a", 800 * MB);
    MakeFile(aRoot + "/Projects/archive-with-a-rather-long-folder-name/old.zip", 900 * MB);
    MakeFile(aRoot + "/Music/album.flac", 700 * MB);
    MakeFile(aRoot + "/Backups/home.tar.gz", 5200 * MB);
    MakeFile(aRoot + "/Downloads/debian-12-amd64-netinst.iso", 650 * MB);
    MakeFile(aRoot + "/Downloads/setup.bin", 120 * MB);
    MakeFile(aRoot + "/disk-image.img", 1800 * MB);
    MakeFile(aRoot + "/notes.txt", 2 * MB);
    MakeFile(aRoot + "/swapfile", 1024 * MB);
    // Returned to Run, which opens this folder in the "deep" mode.
    QString deep = aRoot + "/Projects/quarvel/build/Release/CMakeFiles/quarvel_engine.dir/src/platform/linux";
    // The deep folder gets loose files and two subfolders, so its view is not empty.
    MakeFile(deep + "/FolderListingLinux.cpp.o", 3 * MB);
    MakeFile(deep + "/Subfolder of objects/a.o", 2 * MB);
    MakeFile(deep + "/Other objects/b.o", 1 * MB);
    MakeFile(deep + "/PosixPath.cpp.o", 1 * MB);
    return deep;
}

// A folder whose chart is hard to label: one huge subfolder and many thin ones with long names.
void MakeCrowdedTree(const QString& aRoot)
{
    const qint64 MB = 1024 * 1024;
    // At 9000 MB, this one file dwarfs the neighbours below.
    MakeFile(aRoot + "/an enormous folder of virtual machine images/disk.qcow2", 9000 * MB);
    for (int i = 0; i < 10; ++i)
        MakeFile(aRoot + QStringLiteral("/thin neighbour number %1 with a very long name/f").arg(i), (60 - i) * MB);
    MakeFile(aRoot + "/loose.bin", 30 * MB);
}

// Stands in for dragging a row of the folder list onto the collected area. The code deletes the
// mime data itself after the drop handler returns, so this function owns it.
void DropRow(TfrResultsFrame* aFrame, int aRow)
{
    QMimeData* data = aFrame->FolderList()->MimeDataFor(aRow);
    aFrame->ltBinDragDrop(data, aFrame->FolderList());
    delete data;
}

// Exports the tree aRoot as the machine "backup-server" made it aDaysAgo, with its root named
// "/srv/storage" as on that machine, into aFile. False when it cannot be written.
bool ExportAsServer(const QString& aRoot, const QString& aFile, int aDaysAgo)
{
    // The std::string is kept in a variable so that c_str() stays valid for fopen.
    const std::string file = aFile.toStdString();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return false;
    TNcduWriter writer(out);
    // The timestamp is aDaysAgo whole days before now; for example, 9 days is 9 * 86'400 = 777'600
    // seconds earlier.
    writer.Begin("quarvel", "0.1.0", TScanHistory::NowUtcSeconds() - aDaysAgo * 86'400, "backup-server");
    TExportCounts counts;
    const std::shared_ptr<TScanner> scanned = TScanner::Create();
    scanned->Scan(aRoot.toStdString(), 0, 0);
    // The && chain short-circuits, so the export runs only after the scan has finished and
    // produced a file index, and Finish runs only if the export succeeded.
    const bool written =
        scanned->Wait() && scanned->Files() && ExportIndex(*scanned->Files(), writer, counts) && writer.Finish();
    // fclose runs before the result is checked, so the stream is closed even on failure. It also
    // has to be closed before QFile reopens the same file below.
    if (std::fclose(out) != 0 || !written)
        return false;
    QFile f(aFile);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray text = f.readAll();
    f.close();
    // Only an exact "name":"<root>" byte sequence is replaced. If the text does not hold that
    // sequence, the export keeps the local path as the root's name.
    text.replace("\"name\":\"" + QFile::encodeName(aRoot) + "\"", "\"name\":\"/srv/storage\"");
    // Succeeds only if the truncated file receives every byte of the edited text.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Scans aPath; with aUnreadable two folders of aTemp's tree "data" cannot be read (scanned as
// user nobody when run as root). False when the tool cannot become root again.
bool Scan(TScanner& aScanner, const std::string& aPath, const QString& aTemp, bool aUnreadable)
{
    const QString root = aTemp + QStringLiteral("/data");
    if (aUnreadable) {
        // These two files give the folders that are made unreadable below some content to hide.
        MakeFile(root + "/Private/keys/a", 3 * 1024 * 1024);
        MakeFile(root + "/Backups/old/b", 3 * 1024 * 1024);
        // Readable for nobody down to the data (which stays in group root), except two folders.
        for (const QString& path : {aTemp, root})
            QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
        // Empty permissions shut out every user except root. Even without root, the scanning owner
        // cannot enter these folders.
        QFile::setPermissions(root + "/Private/keys", {});
        QFile::setPermissions(root + "/Backups/old", {});
    }
    // The effective user is lowered only when running as root and the switch succeeds. asNobody
    // records this so that root is taken back only when it was actually given up.
    const bool asNobody = aUnreadable && ::geteuid() == 0 && ::seteuid(65534) == 0;
    aScanner.Scan(aPath, 0);
    // The scan must finish while the lowered user is in effect, so the wait comes before restoring
    // root.
    aScanner.Wait();
    // If root cannot be regained, the caller stops before any further files are touched.
    if (asNobody && ::seteuid(0) != 0)
        return false;
    if (aUnreadable) {
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        // Owner access is restored so that the temporary tree can later be listed and removed.
        QFile::setPermissions(root + "/Private/keys", open);
        QFile::setPermissions(root + "/Backups/old", open);
    }
    return true;
}

// Parses the options and builds the tree, scanning it once, or twice for the comparison modes. It
// then shows the results screen for one finished scan item, puts that screen into the state of the
// chosen mode and saves the picture. It returns 0 on success, 1 on failure and 2 for bad options.
int Run(const TShotArgs& aArgs)
{
    // The list of accepted modes is checked before anything is built on the drive.
    static const char* const kModes[] = {"root",    "deep",    "collected", "full",    "slash",       "unreadable",
                                         "rest",    "largest", "crowded",   "compare", "growth",      "saved",
                                         "changed", "search",  "regex",     "types",   "ages",        "typefiles",
                                         "ondisk",  "treemap", "rules",     "refused", "linkrefresh", "regexhint"};
    // The options are the mode plus at most two more. Returning 2 makes main print the usage text.
    if (aArgs.Options.empty() || aArgs.Options.size() > 3) {
        std::fprintf(stderr, "results: a mode, at most a language and a window size\n");
        return 2;
    }
    const std::string& mode = aArgs.Options[0];
    if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes))
        return WrongOption(mode);
    QSize windowSize;
    bool maximised = false;
    bool maximisedLater = false;
    // The options after the mode may come in any order. A later size replaces an earlier one.
    for (std::size_t i = 1; i < aArgs.Options.size(); ++i) {
        const std::string& option = aArgs.Options[i];
        int w = 0;
        int h = 0;
        char end = 0;
        if (option == "max")
            maximised = true;
        else if (option == "maxlater")
            maximisedLater = true;
        else if (std::sscanf(option.c_str(), "%dx%d%c", &w, &h, &end) == 2 && w > 0 && h > 0)
            windowSize = QSize(w, h);
        else if (IsLanguageCode(option))
            UseLanguage(option);
        else
            return WrongOption(option);
    }
    // The temporary folder, with every tree and export inside it, is removed when Run returns.
    QTemporaryDir temp;
    const QString root = temp.path() + QStringLiteral("/data");
    // The tree is built in every mode, including "slash", which then scans "/" instead.
    const QString deep = MakeTree(root);
    if (mode == "crowded")
        MakeCrowdedTree(root + QStringLiteral("/Crowded"));
    if (mode == "ondisk")
        MakeWrittenFiles(root);
    if (mode == "rules") {
        // A project with its dependencies and object files, which the rules leave out.
        const QString project = root + QStringLiteral("/Projects/quarvel");
        MakeFile(project + "/node_modules/react/index.js", 300 * 1024 * 1024);
        MakeFile(project + "/src/main.cpp", 2 * 1024 * 1024);
        for (const char* object : {"main.o", "scan.o", "walk.o"})
            MakeFile(project + "/" + object, 40 * 1024 * 1024);
    }

    const bool slash = mode == "slash";
    const std::string scanned = slash ? std::string("/") : root.toStdString();
    if (mode == "compare" || mode == "growth" || mode == "ondisk") {
        // An earlier scan nine days ago, then the tree changes: what grew, shrank, came and went.
        std::shared_ptr<TScanner> earlier = TScanner::Create();
        // The earlier scan always runs readable (aUnreadable false), whatever the mode.
        if (!Scan(*earlier, scanned, temp.path(), false))
            return 1;
        std::string error;
        // Stored in the history as if taken 9 * 86'400 = 777'600 seconds before now.
        if (!AppScanHistory()->Save(*earlier, TScanHistory::NowUtcSeconds() - 9 * 86'400, error)) {
            std::fprintf(stderr, "history: %s\n", error.c_str());
            return 1;
        }
        const qint64 MB = 1024 * 1024;
        MakeFile(root + "/Videos/Holidays 2024/clip3.mp4", 2300 * MB);
        // Rewrites an existing 1500 MB file at 300 MB, since MakeFile empties it before resizing.
        // The comparison then shows it as shrunk.
        MakeFile(root + "/Photos/2023/raw.tar", 300 * MB);
        QDir(root + "/Music").removeRecursively();
        MakeFile(root + "/Games/steam/library.bin", 1600 * MB);
        MakeFile(root + "/Downloads/new-release.iso", 900 * MB);
    }
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    if (mode == "rules") {
        // Each rule is added with its third field true, so all three are on. The cache tag rule
        // carries no pattern text.
        TScanRules rules;
        for (const char* pattern : {"node_modules", "*.o"})
            rules.Add({TScanRuleKind::rkPattern, pattern, true});
        rules.Add({TScanRuleKind::rkCacheTag, {}, true});
        scanner->SetRules(rules);
    }
    if (mode == "saved") {
        // A server's tree saved twice, nine days apart, both opened here: the later one is shown,
        // compared with the earlier, and the tree is not on this machine.
        const QString earlier = temp.path() + QStringLiteral("/earlier.json");
        const QString later = temp.path() + QStringLiteral("/storage.json");
        const qint64 MB = 1024 * 1024;
        if (!ExportAsServer(root, earlier, 9))
            return 1;
        // The only changes between the two exports are a new clip and the removed Music folder.
        MakeFile(root + "/Videos/Holidays 2024/clip3.mp4", 2300 * MB);
        QDir(root + "/Music").removeRecursively();
        if (!ExportAsServer(root, later, 0))
            return 1;
        // The local tree is deleted so that the shown scan exists only in the saved files.
        QDir(root).removeRecursively();
        TScanItemInfo saved;
        saved.SavedOn = "backup-server";
        // The loop opens the earlier file first and the later one second. Each opened scan is kept
        // in the history under its own SavedFrom, and scanner ends up holding the later one.
        for (const QString& file : {earlier, later}) {
            std::string error;
            std::optional<TOpenedScan> opened = OpenScanFile(file.toStdString(), 0, error);
            if (!opened) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            saved.SavedFrom = file.toStdString();
            KeepOpenedScan(*ScanHistoryOf(saved), *opened->Scanner);
            scanner = opened->Scanner;
        }
    } else if (!Scan(*scanner, scanned, temp.path(), mode == "unreadable")) {
        return 1;
    }
    // The file is made after the scan, so the drive now differs from what the scan recorded.
    if (mode == "changed") // a download arrives after the scan
        MakeFile(root + "/new-download.iso", 700 * 1024 * 1024);

    // A drive record with fixed made-up figures for the temporary tree. Only "slash" replaces it
    // with this machine's real record.
    TDriveInfo drive{"Data (/mnt/data)", "fixed disk",    root.toStdString(),
                     1'000'204'886'016,  402'123'456'789, TDriveKind::dkFixed};
    if (slash) {
        drive = GetDriveInfo("/");
        // Prints the scan's total for "/" next to the drive's own used, free and total figures, so
        // the two can be compared by eye.
        std::printf("found %lld, used %lld, free %lld, total %lld, unreadable %llu\n",
                    static_cast<long long>(scanner->FolderSize("/").value_or(0)),
                    static_cast<long long>(DriveUsedSpace(drive)), static_cast<long long>(drive.FreeSpace),
                    static_cast<long long>(drive.TotalSpace),
                    static_cast<unsigned long long>(scanner->UnreadableFolders()));
    }
    TScanItemInfo item;
    item.Path = scanned;
    item.DriveInfo = drive;
    item.Status = TScanItemStatus::isScanDone;
    item.Scanner = scanner;
    if (mode == "saved") {
        // A saved scan is shown by its own start key, with no drive record. SavedFrom names the
        // later file, which is the last one opened above.
        item.Path = scanner->StartKey();
        item.DriveInfo.reset();
        item.SavedFrom = (temp.path() + QStringLiteral("/storage.json")).toStdString();
        item.SavedOn = "backup-server";
    }

    TfmMain window;
    if (windowSize.isValid()) {
        // Clearing the minimum size lets a WxH option go below the window's usual least size.
        window.setMinimumSize(0, 0);
        window.resize(windowSize);
    }
    if (maximised)
        window.showMaximized();
    else
        window.show();
    // The window is first moved to the drives step, then asked to show the results for this item.
    SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
    SendAppMessage<TShowResultsMessage>(nullptr, item);
    // Every mode after this point needs the results screen; anything else ends the run with 1.
    auto* frame = dynamic_cast<TfrResultsFrame*>(window.CurrentScreen());
    if (!frame) {
        std::fprintf(stderr, "no results screen\n");
        return 1;
    }
    if (mode == "deep") {
        frame->ShowFolder(deep.toStdString());
    } else if (mode == "collected") {
        // Row indices are read at the time of each drop. The last drop uses whatever Count() is
        // after the first two.
        DropRow(frame, 0);
        DropRow(frame, 2);
        DropRow(frame, frame->FolderList()->Count() - 1);
    } else if (mode == "full") {
        for (int i = 0; i < 6; ++i)
            DropRow(frame, 0);
        // The mouse over the second collected row: its circle shows the "x" that returns it.
        TFolderListBox* bin = frame->CollectedListBox();
        // A synthetic mouse move sent to the viewport at the centre of the collected list's second
        // row produces the hover state without a real pointer.
        const QPoint at = bin->RowRect(1).center();
        QMouseEvent move(QEvent::MouseMove, at, bin->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bin->viewport(), &move);
    } else if (mode == "rest") {
        frame->ShowRest();
    } else if (mode == "largest") {
        DropRow(frame, 0);
        frame->ShowLargestFiles();
    } else if (mode == "growth") {
        frame->SetByGrowth(true);
    } else if (mode == "crowded") {
        frame->ShowFolder(root.toStdString() + "/Crowded");
    } else if (mode == "rules") {
        frame->ShowFolder(root.toStdString() + "/Projects/quarvel");
    } else if (mode == "treemap") {
        // The treemap in the pie's place, the second folder collected (hatched).
        frame->SetTreemap(true);
        DropRow(frame, 1);
        // Waits at most 100 * 20 ms = 2 s for the treemap to finish laying out.
        for (int i = 0; i < 100 && frame->Treemap()->Busy(); ++i)
            Wait(20);
    } else if (mode == "ondisk") {
        frame->SetSizeOnDisk(true);
        frame->SetFileCounts(true);
    } else if (mode == "types") {
        frame->ShowTypes();
    } else if (mode == "ages") {
        frame->ShowAges();
    } else if (mode == "typefiles") {
        frame->ShowTypes();
        frame->TypesView()->ShowFilesOfRow(0);
    } else if (mode == "search" || mode == "regex" || mode == "refused") {
        // What a user types into the search field; the found files replace the chart.
        frame->FocusSearch();
        if (mode != "search")
            frame->SearchOptions()->btnRegex()->setChecked(true);
        // The regular expression ".*\.(tar|zip)" matches names such as raw.tar and old.zip.
        // "(.*)\1" contains a back-reference. Plain mode searches for names holding "a".
        frame->edSearch()->setText(mode == "regex"         ? QStringLiteral(".*\\.(tar|zip)")
                                       : mode == "refused" ? QStringLiteral("(.*)\\1")
                                                           : QStringLiteral("a"));
        frame->SearchNow();
        // Waits at most 2 s, ending early once the search has stopped and something has been
        // found.
        for (int i = 0; i < 100 && (frame->Searching() || !frame->Found()); ++i)
            Wait(20);
    } else if (mode == "regexhint") {
        // Regular expressions chosen, nothing typed yet: the field and the list say how they match.
        frame->FocusSearch();
        frame->SearchOptions()->btnRegex()->setChecked(true);
        // Focus is taken off the search field after it has been opened with regular expressions
        // chosen.
        frame->setFocus();
    } else if (mode == "linkrefresh") {
        // A folder on the way to the one on show is replaced by a link after the scan: F5 is
        // refused with a message; the shot is of that message over the window.
        frame->ShowFolder(root.toStdString() + "/Videos/Holidays 2023");
        // Videos is replaced by a symbolic link to a folder that holds a same-named "Holidays
        // 2023". The path on show still resolves, but through a link.
        QDir(root + "/Videos").removeRecursively();
        QDir().mkpath(temp.path() + "/elsewhere/Holidays 2023");
        QFile::link(temp.path() + "/elsewhere", root + "/Videos");
        bool saved = false;
        // A 20 ms timer polls for the modal message. Timers still fire while a modal dialog runs
        // its own event loop, so the shot is taken from inside it.
        auto* probe = new QTimer(&window);
        QObject::connect(probe, &QTimer::timeout, &window, [&] {
            auto* dialog = qobject_cast<TAppDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            probe->stop();
            Wait(300);
            // Grabs the whole screen rather than the window, so the dialog is included in the
            // picture over the window.
            saved = SaveShot(dialog->screen()->grabWindow(0), aArgs.Out);
            // Clicking the first button closes the dialog, so RefreshFolder can return.
            dialog->Buttons().front()->click();
        });
        probe->start(20);
        frame->RefreshFolder();
        // Allows up to 200 * 20 ms = 4 s for the dialog to appear and be saved. This mode returns
        // here, without taking the usual window shot.
        for (int i = 0; i < 200 && !saved; ++i)
            Wait(20);
        return saved ? 0 : 1;
    }
    if (maximisedLater) {
        // Maximised after the folder is on show, as a user does.
        Wait(300);
        // Waiting 300 ms first lets the folder appear at the original size before the window is
        // maximised.
        window.showMaximized();
    }
    Wait(700);
    // Only the window itself is grabbed, after a 700 ms pause for drawing to settle.
    return SaveShot(&window, aArgs.Out) ? 0 : 1;
}

} // namespace

// Registers the scene under the name "results" with its usage text and Run, for main to find.
const TScene kResultsScene{
    "results",
    "<out.png> root|deep|collected|full|slash|unreadable|rest|largest|crowded|compare|growth|saved|search|regex|"
    "refused|types|ages|typefiles|ondisk|treemap|rules|linkrefresh|regexhint "
    "[de|es|fr|ru] "
    "[WxH|max|maxlater]\n"
    "    The results screen in the main window on a scanned temporary tree. root: the root of a\n"
    "    whole-drive scan; deep: a folder six levels down (long path bar); collected: the root with\n"
    "    three rows in the collected area; full: six rows (the area scrolls) with the mouse over one\n"
    "    of them; slash: a real scan of this machine's \"/\" with its real drive record (takes some\n"
    "    seconds); unreadable: the root with two folders that could not be read (scanned as user\n"
    "    nobody when run as root); rest: the rest of a folder beside the chart; largest: the largest\n"
    "    files of the scan (the biggest folder collected); crowded: a folder of many thin slices with\n"
    "    long names; compare: the root compared with a scan saved nine days before (what grew,\n"
    "    shrank, came and went); growth: the same with the chart by growth; saved: another machine's\n"
    "    saved scan, compared with its earlier one; search: the files whose names hold an \"a\", as\n"
    "    typed into the search field; regex: the files that a regular expression names; refused: an\n"
    "    expression with a back-reference, refused with the reason in the list's title; types and\n"
    "    ages: the views of the root's file types and ages; typefiles: the files of the biggest type;\n"
    "    ondisk: as compare, with mail and documents written to the drive, weighed by space on the\n"
    "    drive, and the file counts on the folder rows; treemap: the root as a treemap with its\n"
    "    second folder collected; rules: a project scanned with three rules (node_modules, *.o,\n"
    "    cache tags), what they left out greyed at the end of its rows.\n"
    "    linkrefresh: F5 refused, a folder on the way now a link; regexhint: the search with regular\n"
    "    expressions chosen and nothing typed.\n"
    "    WxH sizes the window (below its usual "
    "least size), max maximises it, maxlater maximises it once the folder is on show.",
    Run};
