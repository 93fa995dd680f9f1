// SPDX-License-Identifier: GPL-3.0-or-later
// Several rows at once on the results screen: Ctrl+click, Ctrl+Space, Shift+click and
// Shift+arrows select them, and Space, a drag or "Collect" collects them all; the collected list returns several the
// same way. A saved scan collects nothing and has no place to drop rows, and its menu says why.
#include "app/UiTestMain.h"
#include "engine/scan/Scanner.h"
#include "support/SparseFile.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <set>
#include <string>

using testsupport::MakeFile;

namespace {

std::set<std::string> CollectedPaths(const TResultsModel& aModel)
{
    std::set<std::string> paths;
    for (const TCollectedItem& item : aModel.Collected())
        paths.insert(item.Path);
    return paths;
}

// Clicks row aRow of aList with aModifiers, as the mouse does.
void ClickRow(TFolderListBox* aList, int aRow, Qt::KeyboardModifiers aModifiers)
{
    QTest::mouseClick(aList->viewport(), Qt::LeftButton, aModifiers, aList->RowRect(aRow).center());
}

// Opens the row menu of the list's current row, as the menu key does, and returns its actions.
QList<QAction*> RowMenu(TfrResultsFrame& aFrame, TFolderListBox* aList)
{
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), aList->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(aList, &event);
    auto* menu = aFrame.findChild<QMenu*>(QStringLiteral("ResultsItemMenu"));
    QList<QAction*> actions = menu ? menu->actions() : QList<QAction*>();
    if (menu)
        menu->hide();
    return actions;
}

QAction* Named(const QList<QAction*>& aActions, const char* aText)
{
    for (QAction* action : aActions)
        if (action->text() == QLatin1String(aText))
            return action;
    return nullptr;
}

} // namespace

class TResultsSelectionTest : public QObject {
    Q_OBJECT

    QTemporaryDir FTemp;
    QString FRoot;
    std::shared_ptr<TScanner> FScanner;
    std::unique_ptr<TfrResultsFrame> FFrame;

    // Five files of different sizes at the top of the tree, so that rows come in a known order.
    void Show(const QString& aSavedFrom = {})
    {
        TScanItemInfo item;
        item.Path = FRoot.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = FScanner;
        item.SavedFrom = aSavedFrom.toStdString();
        FFrame = std::make_unique<TfrResultsFrame>();
        FFrame->resize(790, 488);
        FFrame->show();
        QVERIFY(QTest::qWaitForWindowExposed(FFrame.get()));
        FFrame->SetScanInfo(item);
    }

    std::string Path(int aFile) const { return (FRoot + QStringLiteral("/f%1.bin").arg(aFile)).toStdString(); }

    int RowOf(const TFolderListBox* aList, const std::string& aPath) const
    {
        for (int i = 0; i < aList->Count(); ++i)
            if (aList->Item(i).FPath == aPath)
                return i;
        return -1;
    }

private slots:
    void initTestCase()
    {
        FRoot = FTemp.path() + QStringLiteral("/five");
        for (int i = 1; i <= 5; ++i)
            QVERIFY(MakeFile(FRoot + QStringLiteral("/f%1.bin").arg(i), 100'000 * i));
        FScanner = TScanner::Create();
        FScanner->Scan(FRoot.toStdString(), 0);
        QVERIFY(FScanner->Wait());
    }

    void cleanup() { FFrame.reset(); }

    void ctrlAndShiftClicksSelectAndSpaceCollectsThemAll()
    {
        Show();
        TFolderListBox* list = FFrame->FolderList();
        const int f5 = RowOf(list, Path(5));
        const int f3 = RowOf(list, Path(3));
        const int f1 = RowOf(list, Path(1));
        QVERIFY(f5 >= 0 && f3 >= 0 && f1 >= 0);
        ClickRow(list, f5, Qt::ControlModifier);
        ClickRow(list, f3, Qt::ControlModifier);
        QVERIFY(list->IsSelected(f5) && list->IsSelected(f3) && !list->IsSelected(f1));
        ClickRow(list, f5, Qt::ControlModifier); // a second Ctrl+click takes it out again
        QVERIFY(!list->IsSelected(f5) && list->IsSelected(f3));
        ClickRow(list, f3, Qt::ShiftModifier); // the run from the last Ctrl+click: f5, f4, f3
        QCOMPARE(list->SelectedCount(), std::abs(f5 - f3) + 1);
        QVERIFY(!list->IsSelected(f1));

        // The drag of one of them carries them all.
        const std::unique_ptr<QMimeData> drag(list->MimeDataFor(f3));
        QCOMPARE(TFolderListBox::PathsOf(drag.get()).size(), std::size_t(list->SelectedCount()));

        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(CollectedPaths(FFrame->Model()), (std::set<std::string>{Path(3), Path(4), Path(5)}));

        // In the collected list, Shift+Down selects two and Space returns both.
        auto* collected = FFrame->findChild<TFolderListBox*>(QStringLiteral("CollectedListBox"));
        QVERIFY(collected);
        QCOMPARE(collected->Count(), 3);
        collected->setFocus();
        collected->SetCurrentRow(0);
        QTest::keyClick(collected, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(collected->SelectedCount(), 2);
        QTest::keyClick(collected, Qt::Key_Space);
        QCOMPARE(FFrame->Model().Collected().size(), std::size_t(1));
    }

    // The keyboard alone, as in Qt's item views: Ctrl+Space selects the current row (again: takes
    // it out) and collects nothing, Ctrl+arrows move on and keep the selection, and Space then
    // collects what is selected.
    void ctrlSpaceSelectsAndSpaceCollects()
    {
        Show();
        TFolderListBox* list = FFrame->FolderList();
        const int f5 = RowOf(list, Path(5));
        const int f3 = RowOf(list, Path(3));
        QVERIFY(f5 >= 0 && f3 >= 0);
        list->setFocus();
        list->SetCurrentRow(f5);
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(FFrame->Model().Collected().empty());
        QVERIFY(list->IsSelected(f5));
        for (int i = f5; i < f3; ++i)
            QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(list->CurrentRow(), f3);
        QVERIFY(list->IsSelected(f5));
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(list->SelectedCount(), 2);
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier); // out again
        QCOMPARE(list->SelectedCount(), 1);
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(FFrame->Model().Collected().empty());
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(CollectedPaths(FFrame->Model()), (std::set<std::string>{Path(3), Path(5)}));
    }

    // "Collect" from the menu of a selected row collects the selection; a plain click ends it.
    void theMenuActsOnTheSelection()
    {
        Show();
        TFolderListBox* list = FFrame->FolderList();
        ClickRow(list, RowOf(list, Path(4)), Qt::ControlModifier);
        ClickRow(list, RowOf(list, Path(2)), Qt::ControlModifier);
        QAction* collect = Named(RowMenu(*FFrame, list), "Collect");
        QVERIFY(collect);
        collect->trigger();
        QCOMPARE(CollectedPaths(FFrame->Model()), (std::set<std::string>{Path(2), Path(4)}));

        ClickRow(list, RowOf(list, Path(5)), Qt::ControlModifier);
        ClickRow(list, RowOf(list, Path(5)), Qt::NoModifier);
        QCOMPARE(list->SelectedCount(), 0);
    }

    // A saved scan is shown, never acted on: no row is collected by any way, there is no drop
    // area, and the menu's items that would act on the folder are greyed with the reason shown.
    void aSavedScanCollectsNothing()
    {
        Show(FTemp.path() + QStringLiteral("/five.json"));
        TFolderListBox* list = FFrame->FolderList();
        ClickRow(list, 0, Qt::ControlModifier);
        ClickRow(list, 1, Qt::ShiftModifier);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(FFrame->Model().Collected().empty());
        QVERIFY(!FFrame->findChild<QWidget*>(QStringLiteral("ltBin"))->isVisible());
        const QList<QAction*> actions = RowMenu(*FFrame, list);
        QVERIFY(!Named(actions, "Collect"));
        auto* menu = FFrame->findChild<QMenu*>(QStringLiteral("ResultsItemMenu"));
        QVERIFY(menu->toolTipsVisible());
        for (const char* name : {"Open", "Show in file manager", "Rescan this folder"}) {
            QAction* action = Named(actions, name);
            QVERIFY2(action && !action->isEnabled() && !action->toolTip().isEmpty(), name);
        }
    }
};

QUARVEL_UI_TEST_MAIN(TResultsSelectionTest)
#include "ResultsSelectionTest.moc"
