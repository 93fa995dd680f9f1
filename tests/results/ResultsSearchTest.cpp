// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen's search, offscreen on a generated tree: typing finds what the engine finds
// (text, patterns, regular expressions, filters, this folder or the whole scan), the list sorts
// by each of its keys, rows are collected and leave the list, Enter shows a file in its folder,
// Esc leaves the search, and keys typed into the field never act on the screen. The views of
// types and ages list the files of what is clicked, as the search lists found files.
#include "app/UiTestMain.h"
#include "engine/results/FileSearch.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "support/SparseFile.h"
#include "ui/kit/Tr.h"
#include "ui/results/FileAgesView.h"
#include "ui/results/FileTypesView.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/SearchBar.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

using testsupport::MakeFile;

namespace {

std::set<std::string> PathsOf(const TFolderListBox* aList)
{
    std::set<std::string> paths;
    for (int i = 0; i < aList->Count(); ++i)
        paths.insert(aList->Item(i).FPath);
    return paths;
}

std::set<std::string> PathsOf(const std::vector<TSizedPath>& aHits)
{
    std::set<std::string> paths;
    for (const TSizedPath& hit : aHits)
        paths.insert(hit.Path);
    return paths;
}

void SetModified(const QString& aPath, std::int64_t aWhen)
{
    const timespec times[2] = {{aWhen, 0}, {aWhen, 0}};
    QVERIFY(::utimensat(AT_FDCWD, aPath.toLocal8Bit().constData(), times, 0) == 0);
}

} // namespace

class TResultsSearchTest : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    QString FRoot;
    std::shared_ptr<TScanner> FScanner;
    std::unique_ptr<TfrResultsFrame> FFrame;

    std::string Path(const QString& aRelative) const { return (FRoot + "/" + aRelative).toStdString(); }
    TFolderListBox* List() const { return FFrame->ListPanel()->List(); }

    void Show()
    {
        FFrame = std::make_unique<TfrResultsFrame>();
        FFrame->resize(790, 488);
        FFrame->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrame.get()));
        TScanItemInfo item;
        item.Path = FRoot.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = FScanner;
        FFrame->SetScanInfo(item);
    }

    // Types aText into the search field as a user does and waits for the answer.
    void Type(const QString& aText)
    {
        FFrame->edSearch()->setFocus();
        FFrame->edSearch()->selectAll();
        QTest::keyClicks(FFrame->edSearch(), aText);
        WaitForAnswer();
    }

    void WaitForAnswer()
    {
        QTRY_VERIFY(FFrame->Found().has_value() && !FFrame->Searching());
        QTest::qWait(200); // past the pause after typing: no search of an older text comes after
        QTRY_VERIFY(!FFrame->Searching());
    }

    // What the engine finds below aFolder for aRequest.
    std::vector<TSizedPath> Expected(const std::string& aFolder, const TSearchRequest& aRequest) const
    {
        const TFileIndex& index = *FScanner->Files();
        const std::size_t folder = index.FindFolder(aFolder).value_or(0);
        return SearchFiles(index, folder, aRequest, std::time(nullptr), TWeigh::wLength, 2000).Hits;
    }

private slots:
    void initTestCase()
    {
        FRoot = FTemp.path() + "/tree";
        QVERIFY(MakeFile(FRoot + "/isos/Ubuntu.ISO", 700'000));
        QVERIFY(MakeFile(FRoot + "/isos/old.iso.bak", 50'000));
        QVERIFY(MakeFile(FRoot + "/photos/2019/beach.jpg", 3'000'000));
        QVERIFY(MakeFile(FRoot + "/photos/2024/city.JPG", 2'000'000));
        QVERIFY(MakeFile(FRoot + "/photos/notes.txt", 1'000));
        QVERIFY(MakeFile(FRoot + "/big.iso", 20'000'000));
        SetModified(FRoot + "/photos/2019/beach.jpg", std::time(nullptr) - 3 * 365 * 86'400);
        FScanner = TScanner::Create();
        FScanner->Scan(FRoot.toStdString(), 0);
        QVERIFY(FScanner->Wait());
        QVERIFY(FScanner->Files());
    }

    void cleanup() { FFrame.reset(); }

    // Each way of asking lists what the engine finds, below the folder on show or the whole scan.
    void typingFindsWhatTheEngineFinds()
    {
        Show();
        FFrame->ShowFolder(Path("photos"));
        Type("jpg");
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvSearch);
        QCOMPARE(PathsOf(List()), (std::set<std::string>{Path("photos/2019/beach.jpg"), Path("photos/2024/city.JPG")}));
        QVERIFY(FFrame->ListPanel()->Title().contains(QStringLiteral("2 files match")));

        // The whole scan: the ISO images everywhere, as a pattern.
        FFrame->SearchOptions()->btnWholeScan()->click();
        Type("*.iso");
        TSearchRequest request;
        request.Text = "*.iso";
        QCOMPARE(PathsOf(List()), PathsOf(Expected(FRoot.toStdString(), request)));
        QCOMPARE(PathsOf(List()), (std::set<std::string>{Path("big.iso"), Path("isos/Ubuntu.ISO")}));

        // A regular expression, one that cannot be read and one that cannot be matched in linear
        // time: each says why in the title, and whole where the files would stand.
        FFrame->SearchOptions()->btnRegex()->click();
        Type("(old|big)\\..*");
        QCOMPARE(PathsOf(List()), (std::set<std::string>{Path("big.iso"), Path("isos/old.iso.bak")}));
        Type("(");
        QCOMPARE(List()->Count(), 0);
        QVERIFY(FFrame->ListPanel()->Title().contains(QStringLiteral("is not valid: a '(' is not closed")));
        Type("()(\\1\\1)*");
        QCOMPARE(List()->Count(), 0);
        QVERIFY(FFrame->ListPanel()->Title().contains(QStringLiteral("back-references")));
        QCOMPARE(FFrame->ListPanel()->txtEmpty()->text(), FFrame->ListPanel()->Title());
        FFrame->SearchOptions()->btnRegex()->click();

        // Filters alone: big and old.
        FFrame->edSearch()->clear();
        FFrame->SearchOptions()->cbLargerThan()->setCurrentIndex(1);    // over 1 MB
        FFrame->SearchOptions()->cbNotChangedFor()->setCurrentIndex(4); // two years
        WaitForAnswer();
        QCOMPARE(PathsOf(List()), (std::set<std::string>{Path("photos/2019/beach.jpg")}));
    }

    // Sorted by each key; collected rows leave the list and count once; Enter shows the file in
    // its folder; Esc empties the field, then leaves the search.
    void theListSortsCollectsAndLeads()
    {
        Show();
        FFrame->SearchOptions()->btnWholeScan()->setChecked(true);
        Type(".");
        const auto firstPath = [this] { return List()->Item(0).FPath; };
        QCOMPARE(firstPath(), Path("big.iso")); // by size, biggest first
        FFrame->ListPanel()->btnSortByName()->click();
        for (int i = 1; i < List()->Count(); ++i) { // by the name, whatever folder it lies in
            const QString before = QString::fromStdString(List()->Item(i - 1).FPath).section('/', -1);
            const QString after = QString::fromStdString(List()->Item(i).FPath).section('/', -1);
            QVERIFY2(QString::localeAwareCompare(before, after) <= 0, qPrintable(before + " > " + after));
        }
        FFrame->ListPanel()->btnSortByFolder()->click();
        QCOMPARE(firstPath(), Path("big.iso")); // no folder comes first
        FFrame->ListPanel()->btnSortByDate()->click();
        QVERIFY(firstPath() != Path("photos/2019/beach.jpg")); // newest first: not the old one
        FFrame->ListPanel()->btnSortByDate()->click();
        QCOMPARE(firstPath(), Path("photos/2019/beach.jpg")); // oldest first

        const int isos = List()->Count();
        FFrame->CollectRow(List(), 0);
        QCOMPARE(List()->Count(), isos - 1);
        QCOMPARE(FFrame->Model().GetCollectedSize(), std::int64_t{3'000'000});
        // A collected folder takes its files out of the list too.
        FFrame->ShowFolder(FRoot.toStdString());
        for (int i = 0; i < FFrame->FolderList()->Count(); ++i)
            if (FFrame->FolderList()->Item(i).FPath == Path("isos"))
                FFrame->CollectRow(i);
        FFrame->FocusSearch();
        WaitForAnswer();
        for (const std::string& path : PathsOf(List()))
            QVERIFY2(path.find("/isos/") == std::string::npos, path.c_str());

        List()->setFocus();
        const std::string city = Path("photos/2024/city.JPG");
        for (int i = 0; i < List()->Count(); ++i)
            if (List()->Item(i).FPath == city)
                List()->SetCurrentRow(i);
        QTest::keyClick(List(), Qt::Key_Return);
        QCOMPARE(FFrame->CurrentPath(), Path("photos/2024"));
        QCOMPARE(FFrame->FolderList()->Item(FFrame->FolderList()->CurrentRow()).FPath, city);

        FFrame->FocusSearch();
        WaitForAnswer();
        QTest::keyClick(FFrame->edSearch(), Qt::Key_Escape);
        QVERIFY(FFrame->edSearch()->text().isEmpty());
        QTest::keyClick(FFrame->edSearch(), Qt::Key_Escape);
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvChart);
    }

    // "File types" over the chart opens the view of the folder on show; a category's files are
    // listed (exactly those the engine finds), collected rows leave, and back returns to the view.
    void viewsListTheFilesOfWhatIsClicked()
    {
        Show();
        FFrame->ShowFolder(Path("photos"));
        QVERIFY(FFrame->btnTypes()->isVisible());
        FFrame->btnTypes()->click();
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvTypes);
        QVERIFY(FFrame->TypesView()->isVisible());
        FFrame->TypesView()->ShowFilesOfCategory(TFileCategory::fcPictures);
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvFiles);
        QCOMPARE(PathsOf(List()), (std::set<std::string>{Path("photos/2019/beach.jpg"), Path("photos/2024/city.JPG")}));
        QVERIFY(FFrame->ListPanel()->Title().contains(QStringLiteral("2 files")));
        FFrame->CollectRow(List(), 0);
        QCOMPARE(List()->Count(), 1);
        FFrame->ListPanel()->btnBack()->click();
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvTypes);

        // Ages: the files not changed for two years, from the view's own button.
        FFrame->ShowAges();
        QVERIFY(FFrame->AgesView()->isVisible());
        FFrame->AgesView()->btnBigAndOld()->click();
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvFiles);
        QCOMPARE(List()->Count(), 0); // the old one is collected, and counts in the collected total alone
        QVERIFY(FFrame->ListPanel()->Title().contains(QString::fromStdString(FilesText(0))));
        QCOMPARE(FFrame->ListPanel()->txtEmpty()->text(), Tr("Every file found is collected."));
        FFrame->ListPanel()->btnBack()->click();
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvAges);
        FFrame->AgesView()->btnBack()->click();
        QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvChart);
    }

    // The filters go with the search: left by Esc, or by going to a folder, and begun again, it
    // finds by name alone (a filter left on, hidden with the options, would hide what is typed).
    // Choosing expressions says, where the user types, that they match whole names.
    void leavingTheSearchClearsItsFilters()
    {
        Show();
        const auto filtersOn = [this] {
            return FFrame->SearchOptions()->cbLargerThan()->currentIndex() != 0 ||
                FFrame->SearchOptions()->cbNotChangedFor()->currentIndex() != 0;
        };
        for (const bool byEsc : {true, false}) {
            Type("iso");
            FFrame->SearchOptions()->cbLargerThan()->setCurrentIndex(4); // over 1 GB: nothing
            FFrame->SearchOptions()->cbNotChangedFor()->setCurrentIndex(1);
            WaitForAnswer();
            QCOMPARE(List()->Count(), 0);
            if (byEsc) {
                FFrame->edSearch()->setFocus();
                QTest::keyClick(FFrame->edSearch(), Qt::Key_Escape); // empties the field
                QTest::keyClick(FFrame->edSearch(), Qt::Key_Escape); // leaves
                QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvChart);
                QVERIFY(!filtersOn());
            } else {
                FFrame->ShowFolder(Path("isos"));
                QCOMPARE(FFrame->ListView(), TfrResultsFrame::TListView::lvChart);
                FFrame->ShowFolder(FRoot.toStdString());
            }
            Type("iso");
            QVERIFY(!filtersOn());
            TSearchRequest byName;
            byName.Text = "iso";
            QCOMPARE(PathsOf(List()), PathsOf(Expected(FRoot.toStdString(), byName)));
            QVERIFY(List()->Count() >= 2);
            FFrame->edSearch()->clear();
            QTest::keyClick(FFrame->edSearch(), Qt::Key_Escape);
        }

        const QString placeholder = FFrame->edSearch()->placeholderText();
        FFrame->FocusSearch();
        FFrame->SearchOptions()->btnRegex()->click();
        QVERIFY(FFrame->edSearch()->placeholderText() != placeholder);
        QVERIFY(FFrame->edSearch()->placeholderText().contains(QStringLiteral("whole names")));
        QVERIFY(FFrame->ListPanel()->Title().contains(QStringLiteral("must match the whole name")));
        FFrame->SearchOptions()->btnRegex()->click();
        QCOMPARE(FFrame->edSearch()->placeholderText(), placeholder);
    }

    // Backspace and Delete typed into the field edit the text: they neither go up nor delete.
    void keysInTheFieldAreText()
    {
        Show();
        FFrame->ShowFolder(Path("photos/2019"));
        Type("be");
        QTest::keyClick(FFrame->edSearch(), Qt::Key_Backspace);
        QCOMPARE(FFrame->edSearch()->text(), QStringLiteral("b"));
        QCOMPARE(FFrame->CurrentPath(), Path("photos/2019"));
    }
};

QUARVEL_UI_TEST_MAIN(TResultsSearchTest)
#include "ResultsSearchTest.moc"
