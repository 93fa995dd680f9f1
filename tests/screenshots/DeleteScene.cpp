// SPDX-License-Identifier: GPL-3.0-or-later
// The deletion dialog in every state, over the main window, in English and German. It deletes
// only files of its own temporary folder, and its trash goes to a data folder inside that.
#include "ShotSupport.h"

#include "engine/core/TranslationSupport.h"
#include "engine/scan/Scanner.h"
#include "ui/app/MainForm.h"
#include "ui/results/DeleteDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

// Every made file holds this many bytes, so each size given to a dialog is a file count times it;
// the 37 files of the first run weigh 37 * 100,000 = 3,700,000 bytes.
constexpr std::int64_t kFileSize = 100'000;

// aCount files of kFileSize bytes in aRoot/aSub; returns the folder's path.
std::string MakeFiles(const QString& aRoot, const QString& aSub, int aCount)
{
    // mkpath creates aSub and any missing parents under aRoot.
    QDir(aRoot).mkpath(aSub);
    for (int i = 0; i < aCount; ++i) {
        // Files are named f0, f1, … in aSub; one that cannot be opened for writing is left out,
        // and the shot goes on.
        QFile f(aRoot + QLatin1Char('/') + aSub + QStringLiteral("/f%1").arg(i));
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(kFileSize, 'x'));
    }
    return (aRoot + QLatin1Char('/') + aSub).toStdString();
}

void Click(QWidget* aWidget)
{
    const QPointF at = aWidget->rect().center();
    // The press carries LeftButton among the buttons held and the release none, as a real click
    // does; both are sent straight to the widget at its centre.
    QMouseEvent press(QEvent::MouseButtonPress, at, aWidget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, aWidget->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(aWidget, &press);
    QApplication::sendEvent(aWidget, &release);
}

// The shots of one language, each file named <aOut>/delete_<state><aSuffix>.
bool ShootLanguage(TfmMain& aMain, const QString& aOut, const QString& aSuffix)
{
    // For the state "confirm" and the suffix "_en.png" this gives <aOut>/delete_confirm_en.png.
    const auto file = [&](const char* aState) { return aOut + QStringLiteral("/delete_") + aState + aSuffix; };
    bool saved = true;
    QTemporaryDir tree;
    // The trash run moves files into a trash under this data folder inside the temporary tree.
    qputenv("XDG_DATA_HOME", (tree.path() + QStringLiteral("/data")).toLocal8Bit());
    const std::string c = MakeFiles(tree.path(), QStringLiteral("c"), 37);
    // These three values are shared between this thread and the dialog's worker hook.
    std::atomic<bool> reached{false};
    std::atomic<bool> release{false};
    std::atomic<int> files{0};

    // Confirmation, then a permanent run held half-way, stopped there.
    TfmDeleteDialog* dlg = TfmDeleteDialog::Create(37 * kFileSize, {TDeleteItem{c, true, 37 * kFileSize}}, &aMain);
    // Each call of the hook counts one path; the 20th call marks the half-way point and holds the
    // run until release is set. The 30 ms pause on each call keeps the run slow enough to be
    // caught by the shots.
    dlg->SetWorkerHook([&](const std::string&) {
        if (++files == 20) {
            reached = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    });
    dlg->show();
    Wait(400);
    saved = SaveShot(dlg, file("confirm")) && saved;
    dlg->chkConfirm()->click();
    saved = SaveShot(dlg, file("confirm_ticked")) && saved;
    saved = SaveShot(GrabScreen(), file("over_window")) && saved;
    Click(dlg->btnDelete());
    // The "deleting" shot is taken while the hook holds the run at its 20th path of 37.
    WaitUntil([&] { return reached.load(); });
    Wait(400);
    saved = SaveShot(dlg, file("deleting")) && saved;
    // Stop is clicked while the worker is still held, and only then released, so the shot that
    // follows shows the run stopped half-way.
    Click(dlg->btnStop());
    release = true;
    WaitUntil([&] { return dlg->FormMode() == TDeleteFormMode::fmDone; });
    saved = SaveShot(dlg, file("stopped")) && saved;
    // The dialog goes before the next one is made, as its hook refers to this function's locals.
    delete dlg;

    // A run with failures: a collected folder that became a link, a file that became a folder.
    const std::string d = MakeFiles(tree.path(), QStringLiteral("d"), 5);
    // The decoy folder of one file is only the link's target; the item lists the link "Projects"
    // as a folder.
    const std::string decoy = MakeFiles(tree.path(), QStringLiteral("decoy"), 1);
    const std::string link = tree.path().toStdString() + "/Projects";
    ::symlink(decoy.c_str(), link.c_str());
    // "report.pdf" is made a folder, while its item's second field is false.
    const std::string nowFolder = MakeFiles(tree.path(), QStringLiteral("report.pdf"), 1);
    // 8 * kFileSize is the sum of the three items' sizes: 5 + 2 + 1.
    dlg = TfmDeleteDialog::Create(8 * kFileSize,
                                  {TDeleteItem{d, true, 5 * kFileSize}, TDeleteItem{link, true, 2 * kFileSize},
                                   TDeleteItem{nowFolder, false, kFileSize}},
                                  &aMain);
    dlg->show();
    dlg->chkConfirm()->click();
    Click(dlg->btnDelete());
    WaitUntil([&] { return dlg->FormMode() == TDeleteFormMode::fmDone; });
    Wait(400);
    saved = SaveShot(dlg, file("errors")) && saved;
    Click(dlg->btnDetails());
    Wait(400);
    saved = SaveShot(dlg, file("errors_details")) && saved;
    delete dlg;

    // The trash way.
    const std::string e = MakeFiles(tree.path(), QStringLiteral("e"), 4);
    // The trash run starts from btnTrash without the confirmation tick.
    dlg = TfmDeleteDialog::Create(4 * kFileSize, {TDeleteItem{e, true, 4 * kFileSize}}, &aMain);
    dlg->show();
    Click(dlg->btnTrash());
    WaitUntil([&] { return dlg->FormMode() == TDeleteFormMode::fmDone; });
    Wait(400);
    saved = SaveShot(dlg, file("trash_completed")) && saved;
    delete dlg;

    // A scan whose rules left out a repository and disk images: weighed, named and added.
    const QString project = tree.path() + QStringLiteral("/project");
    MakeFiles(project, QStringLiteral("src"), 2);
    // The leading dot makes .git hidden, so the rkHidden rule leaves out its 30 files; the *.iso
    // pattern leaves out the three images renamed below.
    MakeFiles(project, QStringLiteral(".git/objects"), 30);
    MakeFiles(project, QStringLiteral("images"), 3);
    for (const char* image : {"images/f0", "images/f1", "images/f2"})
        QFile::rename(project + QLatin1Char('/') + QLatin1String(image),
                      project + QLatin1Char('/') + QLatin1String(image) + QStringLiteral(".iso"));
    TScanRules rules;
    rules.Add({TScanRuleKind::rkHidden, {}, true});
    rules.Add({TScanRuleKind::rkPattern, "*.iso", true});
    const auto scanner = TScanner::Create();
    scanner->SetRules(rules);
    scanner->Scan(project.toStdString(), 0);
    scanner->Wait();
    // Only src's two files remain in the scan, which is why the total is 2 * kFileSize.
    TDeleteTotal total(2 * kFileSize);
    // The scan's record lets the dialog weigh and name what the rules left out; the shot waits
    // until it has finished weighing.
    total.Record = scanner->Files();
    dlg = TfmDeleteDialog::Create(total, {TDeleteItem{project.toStdString(), true, 2 * kFileSize}}, &aMain);
    dlg->show();
    WaitUntil([&] { return !dlg->Weighing(); });
    Wait(400);
    saved = SaveShot(dlg, file("left_out")) && saved;
    delete dlg;
    return saved;
}

int Run(const TShotArgs& aArgs)
{
    // The scene takes no options beyond the output folder.
    if (!aArgs.Options.empty())
        return WrongOption(aArgs.Options.front());
    LanguageController().SetLanguagesPath(ShotLanguagesPath());
    TfmMain main;
    main.show();
    bool saved = true;
    // Each language reuses the one main window; its suffix, e.g. "_de.png", ends every file name.
    for (const char* language : {"en", "de"}) {
        LanguageController().SetCurrentLanguage(language);
        saved = ShootLanguage(main, aArgs.Out, QStringLiteral("_%1.png").arg(QString::fromLatin1(language))) && saved;
    }
    // The run succeeds only if every shot in both languages was saved.
    return saved ? 0 : 1;
}

} // namespace

const TScene kDeleteScene{"delete",
                          "<out folder>\n"
                          "    Writes delete_<state>_<language>.png in English and German for the states confirm,\n"
                          "    confirm_ticked, deleting (a run held half-way), stopped, errors, errors_details and\n"
                          "    trash_completed, left_out (a scan whose rules left out parts of the folder), and\n"
                          "    over_window (the whole screen with the dialog over the main window).",
                          Run};
