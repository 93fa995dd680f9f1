// SPDX-License-Identifier: GPL-3.0-or-later
// Takes screenshots of the deletion dialog for looking at it by eye (not a test): run under Xvfb with
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bin/delete_dialog_shots <out folder>
// Writes delete_<state>_<language>.png for the three states in English and German, and the
// whole screen with the dialog over the main window. It deletes
// only files of its own temporary folder.
#include "common/AppRuntime.h"
#include "app/MainForm.h"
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

namespace {

void WaitUntil(const std::function<bool()>& aDone)
{
    for (int i = 0; i < 500 && !aDone(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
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
        QTemporaryDir tree;
        QDir(tree.path()).mkpath(QStringLiteral("c"));
        for (int i = 0; i < 37; ++i) {
            QFile f(tree.path() + QStringLiteral("/c/f%1").arg(i));
            if (f.open(QIODevice::WriteOnly))
                f.write("bytes");
        }
        const std::string link = tree.path().toStdString() + "/link";
        std::atomic<bool> reached{false};
        std::atomic<bool> release{false};
        std::atomic<int> files{0};

        TfmDeleteDialog* dlg = TfmDeleteDialog::Create(5'368'709'120, {tree.path().toStdString() + "/c"}, &main);
        dlg->SetWorkerHook([&](const std::string&) {
            if (++files == 20) {
                reached = true;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        });
        dlg->show();
        WaitUntil([n = 0]() mutable { return ++n > 40; });
        const QString suffix = QStringLiteral("_%1.png").arg(QString::fromLatin1(language));
        dlg->grab().save(out + QStringLiteral("/delete_confirm") + suffix);
        dlg->chkConfirm()->click();
        dlg->grab().save(out + QStringLiteral("/delete_confirm_ticked") + suffix);
        QGuiApplication::primaryScreen()->grabWindow(0).save(out + QStringLiteral("/delete_over_window") + suffix);
        Click(dlg->btnDelete());
        WaitUntil([&] { return reached.load(); });
        WaitUntil([n = 0]() mutable { return ++n > 40; });
        dlg->grab().save(out + QStringLiteral("/delete_deleting") + suffix);
        release = true;
        WaitUntil([&] { return dlg->FormMode() == 3; });
        dlg->grab().save(out + QStringLiteral("/delete_completed") + suffix);
        delete dlg;
    }
    return 0;
}
