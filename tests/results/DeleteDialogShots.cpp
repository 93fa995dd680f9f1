// SPDX-License-Identifier: GPL-3.0-or-later
// Takes screenshots of the deletion dialog for looking at it by eye (not a test): run under Xvfb with
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/delete_dialog_shots <out folder>
// Writes delete_<state>_<language>.png for every state in English and German (the confirmation,
// a run held half-way, a stopped run, a run with failures with and without its details, a run to
// the trash), and the whole screen with the dialog over the main window. It deletes only files of
// its own temporary folder (and its trash goes to a data folder inside it).
#include "app/MainForm.h"
#include "common/AppRuntime.h"
#include "common/TranslationSupport.h"
#include "results/DeleteDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

void WaitUntil(const std::function<bool()>& aDone)
{
    for (int i = 0; i < 500 && !aDone(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void Pause()
{
    WaitUntil([n = 0]() mutable { return ++n > 40; });
}

constexpr std::int64_t kFileSize = 100'000;

// aCount files of kFileSize bytes in aRoot/aSub; returns the folder's path.
std::string MakeFiles(const QString& aRoot, const QString& aSub, int aCount)
{
    QDir(aRoot).mkpath(aSub);
    for (int i = 0; i < aCount; ++i) {
        QFile f(aRoot + QLatin1Char('/') + aSub + QStringLiteral("/f%1").arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(kFileSize, 'x'));
    }
    return (aRoot + QLatin1Char('/') + aSub).toStdString();
}

void Click(QWidget* aWidget)
{
    const QPointF at = aWidget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, aWidget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, aWidget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(aWidget, &press);
    QApplication::sendEvent(aWidget, &release);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    LanguageController().SetLanguagesPath(GetAppPath() + kLanguagesFolderName);

    TfmMain main;
    main.show();

    for (const char* language : {"en", "de"}) {
        LanguageController().SetCurrentLanguage(language);
        const QString suffix = QStringLiteral("_%1.png").arg(QString::fromLatin1(language));
        QTemporaryDir tree;
        qputenv("XDG_DATA_HOME", (tree.path() + QStringLiteral("/data")).toLocal8Bit());
        const std::string c = MakeFiles(tree.path(), QStringLiteral("c"), 37);
        std::atomic<bool> reached{false};
        std::atomic<bool> release{false};
        std::atomic<int> files{0};

        // Confirmation, then a permanent run held half-way, stopped there.
        TfmDeleteDialog* dlg = TfmDeleteDialog::Create(37 * kFileSize, {TDeleteItem{c, true, 37 * kFileSize}}, &main);
        dlg->SetWorkerHook([&](const std::string&) {
            if (++files == 20) {
                reached = true;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        });
        dlg->show();
        Pause();
        dlg->grab().save(out + QStringLiteral("/delete_confirm") + suffix);
        dlg->chkConfirm()->click();
        dlg->grab().save(out + QStringLiteral("/delete_confirm_ticked") + suffix);
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/delete_over_window") + suffix);
        Click(dlg->btnDelete());
        WaitUntil([&] { return reached.load(); });
        Pause();
        dlg->grab().save(out + QStringLiteral("/delete_deleting") + suffix);
        Click(dlg->btnStop());
        release = true;
        WaitUntil([&] { return dlg->FormMode() == TDeleteFormMode::fmDone; });
        dlg->grab().save(out + QStringLiteral("/delete_stopped") + suffix);
        delete dlg;

        // A run with failures: a collected folder that became a link, a file that became a folder.
        const std::string d = MakeFiles(tree.path(), QStringLiteral("d"), 5);
        const std::string decoy = MakeFiles(tree.path(), QStringLiteral("decoy"), 1);
        const std::string link = tree.path().toStdString() + "/Projects";
        ::symlink(decoy.c_str(), link.c_str());
        const std::string nowFolder = MakeFiles(tree.path(), QStringLiteral("report.pdf"), 1);
        dlg = TfmDeleteDialog::Create(8 * kFileSize,
                                      {TDeleteItem{d, true, 5 * kFileSize}, TDeleteItem{link, true, 2 * kFileSize},
                                       TDeleteItem{nowFolder, false, kFileSize}},
                                      &main);
        dlg->show();
        dlg->chkConfirm()->click();
        Click(dlg->btnDelete());
        WaitUntil([&] { return dlg->FormMode() == TDeleteFormMode::fmDone; });
        Pause();
        dlg->grab().save(out + QStringLiteral("/delete_errors") + suffix);
        Click(dlg->btnDetails());
        Pause();
        dlg->grab().save(out + QStringLiteral("/delete_errors_details") + suffix);
        delete dlg;

        // The trash way.
        const std::string e = MakeFiles(tree.path(), QStringLiteral("e"), 4);
        dlg = TfmDeleteDialog::Create(4 * kFileSize, {TDeleteItem{e, true, 4 * kFileSize}}, &main);
        dlg->show();
        Click(dlg->btnTrash());
        WaitUntil([&] { return dlg->FormMode() == TDeleteFormMode::fmDone; });
        Pause();
        dlg->grab().save(out + QStringLiteral("/delete_trash_completed") + suffix);
        delete dlg;
    }
    return 0;
}
