// SPDX-License-Identifier: GPL-3.0-or-later
// The scan rules dialog, offscreen: it shows the rules it is given, adds, edits, turns off and
// removes patterns by keyboard and mouse, and gives back exactly the rules on show.
#include "ui/drives/ScanRulesDialog.h"
#include "app/UiTestMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

class TScanRulesDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsAddsEditsAndGivesBackTheRules()
    {
        TScanRules given;
        given.Add({TScanRuleKind::rkPattern, "node_modules", true});
        given.Add({TScanRuleKind::rkPattern, "*.iso", false});
        given.Add({TScanRuleKind::rkHidden, {}, true});
        TfmScanRulesDialog dialog(given);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.lvPatterns()->count(), 2);
        QCOMPARE(dialog.lvPatterns()->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(dialog.chkHidden()->isChecked());
        QVERIFY(!dialog.chkCaches()->isChecked() && !dialog.chkOtherMounts()->isChecked());
        QCOMPARE(dialog.Rules(), given);
        QVERIFY(!dialog.btnAdd()->isEnabled());

        // Typed and Enter: a new pattern, on, trimmed; the same pattern again turns the row on.
        dialog.edPattern()->setFocus();
        QTest::keyClicks(dialog.edPattern(), QStringLiteral("  build/tmp "));
        QVERIFY(dialog.btnAdd()->isEnabled());
        QTest::keyClick(dialog.edPattern(), Qt::Key_Return);
        QVERIFY(dialog.isVisible()); // Enter in the field adds, it does not close the dialog
        QCOMPARE(dialog.lvPatterns()->count(), 3);
        QCOMPARE(dialog.lvPatterns()->item(2)->text(), QStringLiteral("build/tmp"));
        QVERIFY(dialog.edPattern()->text().isEmpty());
        dialog.edPattern()->setText(QStringLiteral("*.iso"));
        dialog.btnAdd()->click();
        QCOMPARE(dialog.lvPatterns()->count(), 3);
        QCOMPARE(dialog.lvPatterns()->item(1)->checkState(), Qt::Checked);

        // Edited in place, and edited to nothing: the row goes.
        dialog.lvPatterns()->item(0)->setText(QStringLiteral("node_modules/"));
        dialog.lvPatterns()->item(2)->setText(QStringLiteral("   "));
        QCOMPARE(dialog.lvPatterns()->count(), 2);
        dialog.lvPatterns()->setCurrentRow(1);
        dialog.btnRemove()->click();
        dialog.chkCaches()->setChecked(true);
        dialog.chkHidden()->setChecked(false);

        TScanRules expected;
        expected.Add({TScanRuleKind::rkPattern, "node_modules/", true});
        expected.Add({TScanRuleKind::rkCacheTag, {}, true});
        QCOMPARE(dialog.Rules(), expected);
    }
};

QUARVEL_UI_TEST_MAIN(TScanRulesDialogTest)
#include "ScanRulesDialogTest.moc"
