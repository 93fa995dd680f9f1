// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the results screen in the main window on a scanned temporary tree and saves it as a PNG.
//   results_screenshot <out.png> root|deep|collected|full|slash|unreadable [de|es|fr|ru]
// root: the root of a whole-drive scan; deep: a folder six levels down (long path bar);
// collected: the root with three rows in the collected area; full: six rows (the area scrolls)
// with the mouse over one of them; slash: a real scan of this machine's "/" with its real drive
// record (takes some seconds); unreadable: the root, with two folders that could not be read
// (scanned as user nobody when run as root).
#include "app/MainForm.h"
#include "common/AppMessages.h"
#include "common/CrumbCallout.h"
#include "common/TranslationSupport.h"
#include "drives/DriveList.h"
#include "platform/Drives.h"
#include "results/ResultsFrame.h"
#include "results/ResultsWidgets.h"
#include "scan/Scanner.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cstdio>

#include <unistd.h>

namespace {

void MakeFile(const QString& aPath, qint64 aSize)
{
    QDir().mkpath(QFileInfo(aPath).path());
    QFile f(aPath);
    if (f.open(QIODevice::WriteOnly))
        f.resize(aSize);
}

void Wait(int aMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < aMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void DropRow(TfrResultsFrame* aFrame, int aRow)
{
    QMimeData* data = aFrame->FolderList()->MimeDataFor(aRow);
    aFrame->ltBinDragDrop(data, aFrame->FolderList());
    delete data;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: results_screenshot <out.png> root|deep|collected|full [de|es|fr|ru]\n");
        return 2;
    }
    const std::string mode = argv[2];
    if (argc > 3) {
        // QUARVEL_LANGUAGES: another folder of language files (texts not yet merged).
        LanguageController().SetLanguagesPath(qEnvironmentVariableIsSet("QUARVEL_LANGUAGES")
                                                  ? qEnvironmentVariable("QUARVEL_LANGUAGES").toStdString()
                                                  : std::string(QUARVEL_SOURCE_DIR "/resources/Languages"));
        LanguageController().SetCurrentLanguage(argv[3]);
    }
    QTemporaryDir temp;
    const QString root = temp.path() + QStringLiteral("/data");
    const qint64 MB = 1024 * 1024;
    MakeFile(root + "/Videos/Holidays 2023/clip1.mp4", 3900 * MB);
    MakeFile(root + "/Videos/Holidays 2023/clip2.mp4", 1200 * MB);
    MakeFile(root + "/Videos/Family/birthday.mkv", 2100 * MB);
    MakeFile(root + "/Videos/trailer.mp4", 450 * MB);
    MakeFile(root + "/Photos/2024/raw.tar", 2400 * MB);
    MakeFile(root + "/Photos/2023/raw.tar", 1500 * MB);
    MakeFile(root + "/Projects/quarvel/build/lib.a", 800 * MB);
    MakeFile(root + "/Projects/archive-with-a-rather-long-folder-name/old.zip", 900 * MB);
    MakeFile(root + "/Music/album.flac", 700 * MB);
    MakeFile(root + "/Backups/home.tar.gz", 5200 * MB);
    MakeFile(root + "/Downloads/debian-12-amd64-netinst.iso", 650 * MB);
    MakeFile(root + "/Downloads/setup.bin", 120 * MB);
    MakeFile(root + "/disk-image.img", 1800 * MB);
    MakeFile(root + "/notes.txt", 2 * MB);
    MakeFile(root + "/swapfile", 1024 * MB);
    const QString deep = root + "/Projects/quarvel/build/Release/CMakeFiles/quarvel_engine.dir/src/platform/linux";
    MakeFile(deep + "/FolderListingLinux.cpp.o", 3 * MB);
    MakeFile(deep + "/Subfolder of objects/a.o", 2 * MB);
    MakeFile(deep + "/Other objects/b.o", 1 * MB);
    MakeFile(deep + "/PosixPath.cpp.o", 1 * MB);

    const bool slash = mode == "slash";
    const bool unreadable = mode == "unreadable";
    if (unreadable) {
        MakeFile(root + "/Private/keys/a", 3 * MB);
        MakeFile(root + "/Backups/old/b", 3 * MB);
        // Readable for nobody down to the data (which stays in group root), except two folders.
        for (const QString& path : {temp.path(), root})
            QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
        QFile::setPermissions(root + "/Private/keys", {});
        QFile::setPermissions(root + "/Backups/old", {});
    }
    const std::string scanned = slash ? std::string("/") : root.toStdString();
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    const bool asNobody = unreadable && ::geteuid() == 0 && ::seteuid(65534) == 0;
    scanner->Scan(scanned, 0);
    scanner->Wait();
    if (asNobody && ::seteuid(0) != 0)
        return 1;
    if (unreadable) {
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QFile::setPermissions(root + "/Private/keys", open);
        QFile::setPermissions(root + "/Backups/old", open);
    }

    TDriveInfo drive{"Data (/mnt/data)", "fixed disk",    root.toStdString(),
                     1'000'204'886'016,  402'123'456'789, TDriveKind::dkFixed};
    if (slash) {
        drive = GetDriveInfo("/");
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

    TfmMain window;
    window.show();
    SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
    SendAppMessage<TShowResultsMessage>(nullptr, item);
    auto* frame = dynamic_cast<TfrResultsFrame*>(window.CurrentScreen());
    if (!frame) {
        std::fprintf(stderr, "no results screen\n");
        return 1;
    }
    if (mode == "deep") {
        frame->ShowFolder(deep.toStdString());
    } else if (mode == "collected") {
        DropRow(frame, 0);
        DropRow(frame, 2);
        DropRow(frame, frame->FolderList()->Count() - 1);
    } else if (mode == "full") {
        for (int i = 0; i < 6; ++i)
            DropRow(frame, 0);
        // The mouse over the second collected row: its circle shows the "x" that returns it.
        TFolderListBox* bin = frame->CollectedListBox();
        const QPoint at = bin->RowRect(1).center();
        QMouseEvent move(QEvent::MouseMove, at, bin->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bin->viewport(), &move);
    }
    Wait(700);
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
