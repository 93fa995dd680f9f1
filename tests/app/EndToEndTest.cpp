// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program, started as main() starts it, on a temporary home and a temporary tree:
// welcome screen, German, the drives screen, a folder added through the real folder picker, a
// scan with a size limit, the results with drilling down and back, collecting a folder and a file,
// the real deletion dialog deleting them, the rescan and its new results; then one pass through
// every screen in the other languages and back to English. Every text that a screen hands to the
// translation and the language file lacks is recorded, and the test fails naming it.
//
// The program looks for its language files beside itself, so this test program is built into the
// program's own folder. It deletes files only in its own temporary tree and runs under an alarm.
#include "engine/core/LangFile.h"
#include "engine/core/TranslationSupport.h"
#include "engine/drives/DriveEntries.h"
#include "engine/scan/FormatSize.h"
#include "support/SparseFile.h"
#include "ui/app/MainForm.h"
#include "ui/app/Startup.h"
#include "ui/app/WelcomeFrame.h"
#include "ui/app/WindowWidgets.h"
#include "ui/drives/DrivesFrame.h"
#include "ui/folders/DefaultFoldersFrame.h"
#include "ui/kit/CrumbCallout.h"
#include "ui/kit/GradientButton.h"
#include "ui/results/DeleteDialog.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include <unistd.h>

using testsupport::MakeFile;

namespace {

// The temporary tree (bytes). Files at or below 64 KiB are not counted by a "Tiny" scan.
struct TTreeFile {
    const char* Path;
    qint64 Size;
};
constexpr TTreeFile kTree[] = {
    {"video/movie.mkv", 600'000},
    {"video/clip.mp4", 250'000},
    {"docs/report.pdf", 180'000},
    {"docs/letters/one.doc", 90'000},
    {"docs/letters/two.doc", 70'000},
    {"docs/tiny.txt", 2'000},
    {"photos/a.jpg", 300'000},
    {"photos/b.jpg", 200'000},
    {"photos/small.txt", 3'000},
    {"photos/raw/c.raw", 120'000},
    {"top.iso", 400'000},
    {"readme.txt", 10},
};
// What the journey collects, and what the scan counts of it.
const QStringList kCollectedFiles = {"docs/report.pdf", "photos/a.jpg", "photos/b.jpg", "photos/small.txt",
                                     "photos/raw/c.raw"};
constexpr qint64 kCountedBefore = 2'210'000;
constexpr qint64 kCollectedCounted = 180'000 + 620'000;
constexpr qint64 kTinyLimit = 65'536;

QString Q(const std::string& aBytes) { return QString::fromStdString(aBytes); }
QString Size(qint64 aBytes) { return Q(FormatSize(aBytes)); }

// The key/value pairs of a shipped language file.
std::map<QString, QString> ReadLanguage(const QString& aCode)
{
    std::map<QString, QString> out;
    const TLangFile file = ReadLangFile(QUARVEL_BIN_DIR "/Languages/" + aCode.toStdString() + ".lng");
    for (const TLangLine& line : file.Lines)
        if (line.HasSeparator && !line.Key.empty() && line.Key[0] != ';')
            out.emplace(Q(line.Key), Q(line.Value));
    return out;
}

QString ReadUtf(const QString& aPath)
{
    QFile f(aPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return Q(DecodeTextBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

// Every text a user can read in aRoot's visible widgets (labels, buttons, crumbs, check boxes).
QStringList VisibleTexts(QWidget* aRoot)
{
    QStringList out;
    const auto add = [&out](const QString& aText) {
        for (const QString& line : aText.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            out << line.trimmed();
    };
    QList<QWidget*> widgets = aRoot->findChildren<QWidget*>();
    widgets.prepend(aRoot);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(aRoot) && w != aRoot)
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            add(Qt::mightBeRichText(label->text()) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                                   : label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(button->text());
        else if (auto* crumb = qobject_cast<TCrumbCallout*>(w))
            add(crumb->Text());
        else if (auto* link = dynamic_cast<TLinkText*>(w))
            add(link->Text());
    }
    out.removeAll(QString());
    return out;
}

// The middle of a slice in the chart view's viewport.
QPoint SlicePoint(QChartView* aView, const QPieSlice* aSlice)
{
    const QRectF plot = aView->chart()->plotArea();
    const qreal radius = std::min(plot.width(), plot.height()) / 2 * aSlice->series()->pieSize();
    const qreal angle = (aSlice->startAngle() + aSlice->angleSpan() / 2) * M_PI / 180.0;
    const QPointF inChart = plot.center() + QPointF(std::sin(angle), -std::cos(angle)) * radius * 0.6;
    return aView->mapFromScene(aView->chart()->mapToScene(inChart));
}

QStringList RowTexts(const TFolderListBox* aList)
{
    QStringList texts;
    for (int i = 0; i < aList->Count(); ++i)
        texts << aList->Item(i).Text;
    return texts;
}

int RowOf(const TFolderListBox* aList, const QString& aText)
{
    return static_cast<int>(RowTexts(aList).indexOf(aText));
}

// Runs aAction on the first modal dialog of type T once it is open (polled from the event loop,
// since the dialog's own loop runs inside the click that opened it).
template <typename T>
void WhenModal(std::function<void(T*)> aAction)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, aAction] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            aAction(dialog);
        }
    });
    timer->start();
}

// The state of one run of the program, driven from its own event loop.
struct TJourney {
    QString Home;
    QString Tree;  // the scanned folder
    QString Decoy; // outside the tree, reached from inside it only by a link
    QString ConfigHome;
    std::map<QString, std::set<QString>> Missing; // language -> keys its file lacks
    QString Language;                             // the language being walked
    std::map<QString, QString> German;
    bool Finished = false; // the journey came to its end

    std::string T(const char* aRelative) const { return (Tree + "/" + aRelative).toStdString(); }
    QString De(const char* aKey) const
    {
        const auto it = German.find(QString::fromUtf8(aKey));
        return it == German.end() ? QStringLiteral("<%1 not in de.lng>").arg(aKey) : it->second;
    }

    // With QUARVEL_E2E_SHOTS set to a folder, a picture of every step goes there (for looking at
    // the screens in every language; not part of the test).
    void Shot(const char* aName, QWidget* aWidget = nullptr) const
    {
        static int number = 0;
        const QString folder = qEnvironmentVariable("QUARVEL_E2E_SHOTS");
        if (folder.isEmpty())
            return;
        QTest::qWait(50); // pending layouts
        if (QWidget* w = aWidget ? aWidget : Main())
            w->grab().save(QStringLiteral("%1/%2-%3-%4.png")
                               .arg(folder)
                               .arg(++number, 2, 10, QLatin1Char('0'))
                               .arg(Language, QLatin1String(aName)));
    }

    static TfmMain* Main()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<TfmMain*>(w); main && main->isVisible())
                return main;
        return nullptr;
    }
    template <typename TFrame>
    static TFrame* Current()
    {
        TfmMain* main = Main();
        return main ? dynamic_cast<TFrame*>(main->CurrentScreen()) : nullptr;
    }

    // What a visible text should read in the current language, if it is a program text: found by
    // its English key or by its translation in any shipped language (a text left over from the
    // language before). Empty for data.
    QString Expected(const QString& aText) const
    {
        static const std::map<QString, std::map<QString, QString>> all = [] {
            std::map<QString, std::map<QString, QString>> files;
            for (const char* code : {"de", "es", "fr", "ru"})
                files[QString::fromLatin1(code)] = ReadLanguage(QString::fromLatin1(code));
            return files;
        }();
        QString key;
        for (const auto& [code, file] : all) {
            if (file.count(aText))
                key = aText;
            for (const auto& [k, v] : file)
                if (key.isEmpty() && v == aText)
                    key = k;
        }
        if (key.isEmpty())
            return {};
        if (Language == QLatin1String("en"))
            return key;
        const auto it = all.at(Language).find(key);
        return it == all.at(Language).end() ? key : it->second;
    }

    // Every visible program text of aRoot is in the current language.
    void ExpectTranslated(QWidget* aRoot, const char* aWhere) const
    {
        QStringList wrong;
        for (const QString& text : VisibleTexts(aRoot))
            if (const QString expected = Expected(text); !expected.isEmpty() && expected != text)
                wrong << text + " (" + expected + ")";
        QVERIFY2(wrong.isEmpty(),
                 qPrintable(QStringLiteral("%1 in %2 shows other languages: %3")
                                .arg(QLatin1String(aWhere), Language, wrong.join(QStringLiteral(" | ")))));
    }
    void ExpectTranslated(const QList<QAction*>& aItems, const char* aWhere) const
    {
        for (QAction* a : aItems)
            if (!a->isSeparator()) {
                const QString expected = Expected(a->text());
                QVERIFY2(expected.isEmpty() || expected == a->text(),
                         qPrintable(QStringLiteral("%1 in %2: %3").arg(QLatin1String(aWhere), Language, a->text())));
            }
    }

    // The texts a translation may meet that are the test's own data, not program texts.
    bool IsData(const QString& aKey) const
    {
        if (!aKey.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            return true;
        if (aKey.contains(Home))
            return true;
        for (const TTreeFile& f : kTree)
            for (const QString& part : QString::fromLatin1(f.Path).split(QLatin1Char('/')))
                if (aKey == part)
                    return true;
        return aKey == QFileInfo(Tree).fileName();
    }

    void SelectLanguage(const char* aCode)
    {
        auto* welcome = Current<TfrWelcomeFrame>();
        QVERIFY(welcome);
        Language = QString::fromLatin1(aCode);
        QTest::mouseClick(welcome->Flag(Language), Qt::LeftButton);
        QCOMPARE(Q(LanguageController().CurrentLanguage()), Language);
        // The choice is kept for the next start.
        QVERIFY2(ReadUtf(ConfigHome + "/Quarvel/Quarvel.appsettings").contains(QStringLiteral("Language=") + Language),
                 qPrintable(ReadUtf(ConfigHome + "/Quarvel/Quarvel.appsettings")));
        ExpectTranslated(Main(), "welcome screen");
        Shot("welcome");
    }

    TDriveListItem* TreeEntry() const
    {
        auto* drives = Current<TfrDrivesFrame>();
        if (!drives)
            return nullptr;
        for (int i = 0; i < drives->EntryCount(); ++i)
            if (drives->EntryInfo(i).Path == Tree.toStdString())
                return drives->EntryWidget(i);
        return nullptr;
    }

    const TScanItemInfo* TreeInfo() const
    {
        auto* drives = Current<TfrDrivesFrame>();
        if (!drives)
            return nullptr;
        for (int i = 0; i < drives->EntryCount(); ++i)
            if (drives->EntryInfo(i).Path == Tree.toStdString())
                return &drives->EntryInfo(i);
        return nullptr;
    }

    // Waits until the tree's entry offers "View" and opens its results.
    void ViewTree()
    {
        TDriveListItem* entry = TreeEntry();
        QVERIFY(entry);
        QTRY_VERIFY_WITH_TIMEOUT(TreeInfo() && TreeInfo()->Status == TScanItemStatus::isScanDone, 20000);
        QVERIFY(entry->ScanAlternative()->isVisible());
        QCOMPARE(entry->ScanButton()->text(), Q(Translate("View")));
        // A button that just changed its meaning ignores the rest of a double-click: a person's
        // next click comes later than that.
        QTRY_VERIFY(!entry->ScanButton()->IgnoresClicks());
        QTest::mouseClick(entry->ScanButton(), Qt::LeftButton);
        QVERIFY(Current<TfrResultsFrame>());
    }

    // Drags a row of the list towards the collected area and drops it there. Offscreen the
    // window system runs no drag, so the drop that it would deliver is handed to the area's
    // handler after the real drag has started (and muted the chart) and ended.
    void Collect(TfrResultsFrame* aFrame, const QString& aRow)
    {
        TFolderListBox* list = aFrame->FolderList();
        const int row = RowOf(list, aRow);
        QVERIFY2(row >= 0, qPrintable(aRow));
        const QPoint start = list->RowRect(row).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= 3; ++step) {
            const QPoint at = start + QPoint(0, 12 * step);
            QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &move);
        }
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, start + QPoint(0, 36));
        std::unique_ptr<QMimeData> data(list->MimeDataFor(row));
        QVERIFY(aFrame->ltBin()->OnDragOver(data.get(), list));
        aFrame->ltBin()->OnDrop(data.get(), list);
        QVERIFY2(RowTexts(aFrame->CollectedListBox()).contains(aRow),
                 qPrintable(RowTexts(aFrame->CollectedListBox()).join(',')));
    }

    // ---- The road in German ----------------------------------------------------------------

    void Welcome()
    {
        QTRY_VERIFY(Main());
        auto* welcome = Current<TfrWelcomeFrame>();
        QVERIFY(welcome);
        QCOMPARE(welcome->txtWelcome()->text(), QStringLiteral("Welcome!"));
        SelectLanguage("de");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(welcome->txtWelcome()->text(), De("Welcome!"));
        QCOMPARE(welcome->btnContinue()->Caption()->text(), De("Continue"));
        QCOMPARE(welcome->txtInfo()->text(), De("Find and remove large files on your Linux PC!"));
        // The sentence asks for a click only where the disk utility can be started.
        if (FindDiskUtility().empty())
            QCOMPARE(welcome->txtWeRecommend()->Text(),
                     De("To maximize the lifespan of your disks and to maintain their maximum performance, we "
                        "strongly recommend that you optimize and defragment them regularly."));
        else
            QVERIFY(welcome->txtWeRecommend()->Text().contains(De("click here")));
        QTest::mouseClick(welcome->btnContinue(), Qt::LeftButton);
        QCOMPARE(Main()->CurrentStep(), TCurrentStep::csDrives);
    }

    void AddFolderAndScan()
    {
        auto* drives = Current<TfrDrivesFrame>();
        QVERIFY(drives);
        auto* scanFolder = drives->findChild<TGradientButton*>(QStringLiteral("btnScanFolder"));
        auto* manage = drives->findChild<TGradientButton*>(QStringLiteral("btnManageFolders"));
        auto* sizeCaption = drives->findChild<QLabel*>(QStringLiteral("txtFileSize"));
        auto* sizeBar = drives->findChild<QSlider*>(QStringLiteral("tbFileSize"));
        QVERIFY(scanFolder && manage && sizeCaption && sizeBar);
        QCOMPARE(scanFolder->text(), De("Scan Folder..."));
        QCOMPARE(manage->text(), De("Manage Default Folders..."));
        QVERIFY(sizeCaption->text().contains(De("Min file size limit:").toHtmlEscaped()));
        QVERIFY(drives->EntryCount() > 0); // the machine's own drives
        QCOMPARE(drives->EntryWidget(0)->ScanButton()->text(), De("Scan"));
        ExpectTranslated(Main(), "drives screen");

        // The real folder picker, answered as a user would: open the folder and choose it.
        QString pickerTitle;
        QStringList pickerLabels;
        WhenModal<QFileDialog>([&](QFileDialog* aPicker) {
            pickerTitle = aPicker->windowTitle();
            pickerLabels =
                QStringList{aPicker->labelText(QFileDialog::LookIn), aPicker->labelText(QFileDialog::FileName),
                            aPicker->labelText(QFileDialog::Accept), aPicker->labelText(QFileDialog::Reject)};
            aPicker->setDirectory(Tree);
            QMetaObject::invokeMethod(aPicker, "accept");
        });
        const int before = drives->EntryCount();
        QTest::mouseClick(scanFolder, Qt::LeftButton);
        QCOMPARE(pickerTitle, De("Select one or more folders"));
        QCOMPARE(pickerLabels, (QStringList{De("Look in:"), De("Folder:"), De("OK"), De("Cancel")}));
        QCOMPARE(drives->EntryCount(), before + 1);
        QCOMPARE(Q(drives->EntryInfo(before).Path), Tree);
        TDriveListItem* entry = TreeEntry();
        QVERIFY(entry);
        QCOMPARE(entry->Caption(), De("Folder"));
        QCOMPARE(entry->Detail(), Tree);

        // Size limit "Tiny": the small files are left out of the totals.
        QTest::keyClick(sizeBar, Qt::Key_Right);
        QCOMPARE(drives->GetFileSizeLimit(), kTinyLimit);
        QVERIFY2(sizeCaption->text().contains(De("Tiny (>64Kb)").toHtmlEscaped()), qPrintable(sizeCaption->text()));

        QTest::mouseClick(entry->ScanButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(TreeInfo()->Status == TScanItemStatus::isScanDone, 20000);
        Shot("drives");
        ViewTree();
    }

    void DrillDownAndCollect()
    {
        auto* frame = Current<TfrResultsFrame>();
        QVERIFY(frame);
        QCOMPARE(frame->CurrentPath(), Tree.toStdString());
        QCOMPARE(frame->crDisksAndFolders()->Text(), De("Disks and Folders"));
        QCOMPARE(frame->txtFreeSpace()->text(), De("Free space:"));
        QCOMPARE(frame->txtTotalSpace()->text(), De("Total space:"));
        QCOMPARE(frame->txtDropHere()->text(), De("Drag and drop files here to collect them").toHtmlEscaped());
        QCOMPARE(frame->lbRootPath()->Text(), QFileInfo(Tree).fileName());
        QCOMPARE(frame->txtUsed()->text(), Size(kCountedBefore));
        QCOMPARE(RowTexts(frame->FolderList()), (QStringList{"video", "photos", "docs", "top.iso"}));
        QStringList slices;
        for (const QPieSlice* s : frame->PieSeries()->slices())
            slices << s->label();
        QCOMPARE(slices, (QStringList{"video", "photos", "docs", De("Smaller objects...")}));
        ExpectTranslated(Main(), "results screen");
        Shot("results");

        // Down by the "docs" slice, then by the "letters" row; back by the "docs" crumb.
        QTest::mouseClick(frame->SpaceChart()->viewport(), Qt::LeftButton, {},
                          SlicePoint(frame->SpaceChart(), frame->PieSeries()->slices()[2]));
        QCOMPARE(frame->CurrentPath(), T("docs"));
        QCOMPARE(RowTexts(frame->FolderList()), (QStringList{"letters", "report.pdf"}));
        QTest::mouseClick(frame->FolderList()->viewport(), Qt::LeftButton, {},
                          frame->FolderList()->RowRect(RowOf(frame->FolderList(), "letters")).center());
        QCOMPARE(frame->CurrentPath(), T("docs/letters"));
        QCOMPARE(RowTexts(frame->FolderList()), (QStringList{"one.doc", "two.doc"}));
        QCOMPARE(frame->Crumbs().size(), std::size_t(2));
        QTest::mouseClick(frame->Crumbs()[0], Qt::LeftButton);
        QCOMPARE(frame->CurrentPath(), T("docs"));

        // A file here, then the "photos" folder from the top.
        Collect(frame, "report.pdf");
        QTest::mouseClick(frame->lbRootPath(), Qt::LeftButton);
        QCOMPARE(frame->CurrentPath(), Tree.toStdString());
        Collect(frame, "photos");
        QCOMPARE(RowTexts(frame->CollectedListBox()), (QStringList{"photos", "report.pdf"}));
        QCOMPARE(frame->btnDelete()->text(), De("Delete"));
        const QString dropText = QTextDocumentFragment::fromHtml(frame->txtDropHere()->text()).toPlainText();
        QCOMPARE(dropText, Size(kCollectedCounted) + " " + De("selected"));
        ExpectTranslated(Main(), "results screen with collected items");
        Shot("collected");
    }

    void DeleteAndRescan()
    {
        auto* frame = Current<TfrResultsFrame>();
        QVERIFY(frame);
        bool answered = false;
        TDeleteCounters counters;
        WhenModal<TfmDeleteDialog>([&](TfmDeleteDialog* aDialog) {
            const auto rescan = qScopeGuard([&] {
                // Whatever failed above, the dialog ends so that the program can close.
                if (aDialog->FormMode() == TDeleteFormMode::fmConfirm)
                    aDialog->btnCloseClick();
                else
                    QTRY_COMPARE_WITH_TIMEOUT(aDialog->FormMode(), TDeleteFormMode::fmDone, 20000);
                if (aDialog->FormMode() == TDeleteFormMode::fmDone)
                    aDialog->btnRescanClick();
            });
            // The scan had a size limit and folders are collected: their small files go too.
            QCOMPARE(aDialog->txtMessage()->text(),
                     De("Do you want to delete all collected items?") + "\n" +
                         De("This will free at least %s of your disk space.").replace("%s", Size(kCollectedCounted)));
            QCOMPARE(aDialog->txtNote()->text(), De("NOTE: \"Delete permanently\" cannot be undone"));
            QCOMPARE(aDialog->txtDelete()->text(), De("Delete permanently"));
            ExpectTranslated(aDialog, "deletion dialog");
            Shot("delete-question", aDialog);
            QVERIFY(!aDialog->btnDelete()->isEnabled());
            QTest::mouseClick(aDialog->chkConfirm(), Qt::LeftButton);
            QVERIFY(aDialog->chkConfirm()->isChecked());
            QTest::mouseClick(aDialog->btnDelete(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(aDialog->FormMode(), TDeleteFormMode::fmDone, 20000);
            counters = aDialog->Counters();
            QCOMPARE(aDialog->txtOperation()->text(), De("Operation completed"));
            QCOMPARE(aDialog->txtContinue()->text(), De("Rescan"));
            ExpectTranslated(aDialog, "completed deletion dialog");
            Shot("delete-done", aDialog);
            answered = true;
        });
        QTest::mouseClick(frame->btnDelete(), Qt::LeftButton);
        QVERIFY(answered);
        // Six files: five of the folder (one below the limit, one a link) and the file.
        QCOMPARE(counters.FTotal, std::int64_t(6));
        QCOMPARE(counters.FSuccess, std::int64_t(6));
        QCOMPARE(counters.FErrors, std::int64_t(0));

        // On disk: exactly the collected files went; their folders, the link's target and every
        // other file are as they were.
        for (const TTreeFile& f : kTree) {
            const QFileInfo info(Tree + "/" + f.Path);
            if (kCollectedFiles.contains(QString::fromLatin1(f.Path)))
                QVERIFY2(!info.exists(), f.Path);
            else
                QVERIFY2(info.exists() && info.size() == f.Size, f.Path);
        }
        QVERIFY(!QFileInfo(Tree + "/photos/outside").isSymLink());
        QVERIFY(QFileInfo(Tree + "/photos/raw").isDir());
        QCOMPARE(QFileInfo(Decoy + "/keep.bin").size(), qint64(5000));

        // "Rescan" went back to the drives screen, which scans the tree again; once that is done,
        // the results come back by themselves at the folder the user was in (the tree's top).
        QCOMPARE(Main()->CurrentStep(), TCurrentStep::csDrives);
        QTRY_COMPARE_WITH_TIMEOUT(Main()->CurrentStep(), TCurrentStep::csResults, 20000);
        frame = Current<TfrResultsFrame>();
        QCOMPARE(frame->CurrentPath(), Tree.toStdString());
        QVERIFY(frame);
        QCOMPARE(frame->txtUsed()->text(), Size(kCountedBefore - kCollectedCounted));
        const auto total = frame->Model().FolderSize(Tree.toStdString());
        QVERIFY(total);
        QCOMPARE(*total, kCountedBefore - kCollectedCounted);
        QCOMPARE(RowTexts(frame->FolderList()).mid(0, 2), (QStringList{"video", "docs"}));
        QCOMPARE(frame->FolderList()->Item(1).Detail, Size(160'000));
        QVERIFY(frame->CollectedListBox()->Count() == 0);
        Shot("rescanned");
    }

    // ---- One pass through every screen in a language ----------------------------------------

    void VisitScreens()
    {
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csDrives);
        auto* drives = Current<TfrDrivesFrame>();
        QVERIFY(drives);
        ExpectTranslated(Main(), "drives screen");
        Shot("drives");
        // Every step of the size limit, and the entry's drop-down menu.
        auto* sizeBar = drives->findChild<QSlider*>(QStringLiteral("tbFileSize"));
        const int chosen = sizeBar->value();
        for (int i = 0; i < kFileSizeStepCount; ++i)
            sizeBar->setValue(i);
        sizeBar->setValue(chosen);
        TDriveListItem* entry = TreeEntry();
        QVERIFY(entry);
        // Just after a scan the button may have changed its meaning a moment ago: a person's click
        // comes later than the rest of a double-click.
        QTRY_VERIFY(!entry->PopupButton()->IgnoresClicks());
        QTest::mouseClick(entry->PopupButton(), Qt::LeftButton);
        QVERIFY(drives->PopupMenu()->isVisible());
        ExpectTranslated(drives->PopupMenu()->actions(), "drive menu");
        drives->PopupMenu()->hide();
        // The folder picker's title, then cancelled.
        WhenModal<QFileDialog>([this](QFileDialog* aPicker) {
            ExpectTranslated(aPicker, "folder picker");
            aPicker->reject();
        });
        QTest::mouseClick(drives->findChild<TGradientButton*>(QStringLiteral("btnScanFolder")), Qt::LeftButton);

        // The results, their item menu, and the deletion dialog closed with its "X".
        ViewTree();
        auto* frame = Current<TfrResultsFrame>();
        QVERIFY(frame);
        ExpectTranslated(Main(), "results screen");
        Shot("results");
        TFolderListBox* list = frame->FolderList();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, list->RowRect(0).center(),
                                    list->viewport()->mapToGlobal(list->RowRect(0).center()));
        QApplication::sendEvent(list->viewport(), &menuEvent);
        QVERIFY(frame->ItemMenu()->isVisible());
        ExpectTranslated(frame->ItemMenu()->actions(), "item menu");
        frame->ItemMenu()->hide();
        Collect(frame, "video");
        WhenModal<TfmDeleteDialog>([this](TfmDeleteDialog* aDialog) {
            ExpectTranslated(aDialog, "deletion dialog");
            Shot("delete-question", aDialog);
            aDialog->btnCloseClick();
        });
        QTest::mouseClick(frame->btnDelete(), Qt::LeftButton);
        QVERIFY(QFileInfo::exists(Tree + "/video/movie.mkv"));
        QTest::mouseClick(frame->CollectedListBox()->viewport(), Qt::LeftButton, {},
                          frame->CollectedListBox()->CircleRect(0).center());
        QCOMPARE(frame->CollectedListBox()->Count(), 0);

        // The default folders screen and back.
        QTest::mouseClick(frame->crDisksAndFolders(), Qt::LeftButton);
        QTest::mouseClick(Current<TfrDrivesFrame>()->findChild<TGradientButton*>(QStringLiteral("btnManageFolders")),
                          Qt::LeftButton);
        auto* folders = Current<TfrDefaultFoldersFrame>();
        QVERIFY(folders);
        QVERIFY(!folders->Frames().empty());
        ExpectTranslated(Main(), "default folders screen");
        Shot("folders");
        QTest::mouseClick(folders->btnGoBack(), Qt::LeftButton);
        QCOMPARE(Main()->CurrentStep(), TCurrentStep::csDrives);
    }

    void OtherLanguages()
    {
        for (const char* code : {"es", "fr", "ru", "de"}) {
            SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csWelcome);
            SelectLanguage(code);
            if (QTest::currentTestFailed())
                return;
            VisitScreens();
            if (QTest::currentTestFailed())
                return;
        }
        // And back to English: the keys themselves are shown again.
        SendAppMessage<TChangeStepMessage>(nullptr, TCurrentStep::csWelcome);
        SelectLanguage("en");
        auto* welcome = Current<TfrWelcomeFrame>();
        QCOMPARE(welcome->txtWelcome()->text(), QStringLiteral("Welcome!"));
        QCOMPARE(welcome->btnContinue()->Caption()->text(), QStringLiteral("Continue"));
        QTest::mouseClick(welcome->btnContinue(), Qt::LeftButton);
        auto* drives = Current<TfrDrivesFrame>();
        QVERIFY(drives);
        QCOMPARE(drives->findChild<TGradientButton*>(QStringLiteral("btnScanFolder"))->text(),
                 QStringLiteral("Scan Folder..."));
        QCOMPARE(TreeEntry()->ScanButton()->text(), QStringLiteral("View"));
    }

    void Run()
    {
        // However the road ends, the window closes and the program's loop returns.
        const auto close = qScopeGuard([] {
            if (TfmMain* main = Main())
                main->close();
        });
        LanguageController().SetMissingTextHook([this](const std::string& aKey) {
            if (!IsData(Q(aKey)))
                Missing[Q(LanguageController().CurrentLanguage())].insert(Q(aKey));
        });
        // An exception must not pass through Qt's event loop: it fails the test here.
        try {
            German = ReadLanguage(QStringLiteral("de"));
            for (auto step : {&TJourney::Welcome, &TJourney::AddFolderAndScan, &TJourney::DrillDownAndCollect,
                              &TJourney::DeleteAndRescan, &TJourney::OtherLanguages}) {
                (this->*step)();
                if (QTest::currentTestFailed())
                    return;
            }
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        Finished = true;
    }
};

TJourney* gJourney = nullptr;

// Runs while the program builds its application object: the journey starts with its event loop.
void StartJourney()
{
    if (gJourney)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { gJourney->Run(); });
}

} // namespace

class TEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Deletion runs here: a run that hangs or wanders off is ended rather than left going.
        ::alarm(240);
        QVERIFY(FTemp.isValid());
        qputenv("HOME", (FTemp.path() + "/home").toUtf8());
        qputenv("XDG_CONFIG_HOME", (FTemp.path() + "/home/.config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", FTemp.path().toUtf8());
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", "en_US.UTF-8");
        QVERIFY(QDir().mkpath(FTemp.path() + "/home/.config"));
        qAddPreRoutine(StartJourney);
    }

    void wholeRoadInFiveLanguages()
    {
        TJourney journey;
        journey.Home = FTemp.path();
        journey.Tree = FTemp.path() + "/tree";
        journey.Decoy = FTemp.path() + "/decoy";
        journey.ConfigHome = FTemp.path() + "/home/.config";
        for (const TTreeFile& f : kTree)
            QVERIFY(MakeFile(journey.Tree + "/" + f.Path, f.Size));
        QVERIFY(MakeFile(journey.Decoy + "/keep.bin", 5000));
        // A link inside the collected folder to a folder outside the tree: the link goes, its
        // target stays.
        QVERIFY(QFile::link(journey.Decoy, journey.Tree + "/photos/outside"));
        // The user's standard folders, for the default folders screen.
        for (const char* dir : {"Documents", "Music", "Pictures"})
            QVERIFY(QDir().mkpath(FTemp.path() + "/home/" + dir));
        QFile dirs(journey.ConfigHome + "/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\nXDG_PICTURES_DIR=\"$HOME/"
                   "Pictures\"\n");
        dirs.close();

        for (const char* code : {"de", "es", "fr", "ru"})
            QVERIFY2(QFileInfo::exists(QStringLiteral(QUARVEL_BIN_DIR "/Languages/%1.lng").arg(QLatin1String(code))),
                     code);
        gJourney = &journey;
        const auto clear = qScopeGuard([] { gJourney = nullptr; });
        char name[] = "quarvel";
        char* argv[] = {name, nullptr};
        const int rc = RunQuarvel(1, argv);
        LanguageController().SetMissingTextHook({});
        // Reported even when the road broke off: as far as it went, these texts lacked a translation.
        QStringList missing;
        for (const auto& [language, keys] : journey.Missing)
            for (const QString& key : keys)
                missing << language + ": \"" + key + "\"";
        QVERIFY2(missing.isEmpty(), qPrintable("texts without translation:\n" + missing.join('\n')));
        QCOMPARE(rc, 0);
        QVERIFY(journey.Finished);

        // The run is framed in the day's log.
        const QString log =
            ReadUtf(journey.ConfigHome + "/Quarvel/Logs/qrv" + QDate::currentDate().toString("yyyy-MM-dd") + ".log");
        const qsizetype startup = log.indexOf(QStringLiteral("[Info]: Application startup"));
        QVERIFY2(startup >= 0, qPrintable(log));
        QVERIFY2(log.indexOf(QStringLiteral("[Info]: Application shutdown"), startup) > startup, qPrintable(log));
        QVERIFY2(log.trimmed().endsWith(QStringLiteral("[Info]: Application shutdown")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("[Error]")), qPrintable(log));
    }

private:
    QTemporaryDir FTemp;
};

QTEST_APPLESS_MAIN(TEndToEndTest)
#include "EndToEndTest.moc"
