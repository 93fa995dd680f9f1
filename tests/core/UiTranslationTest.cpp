// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/UiTranslation.h"
#include "engine/core/TranslationSupport.h"

#include "engine/core/AppMessages.h"
#include "support/MessageRecorder.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// All slots share one languages folder and the process-wide LanguageController, so the language
// chosen in one test would carry into the next; init sets it back to English.
class UiTranslationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The German file has no BOM and uses LF endings; its last key and value spell the line
        // break as backslash-n, which matches a label holding a real line break.
        testsupport::WriteFile(FDir / "de.lng",
                               ";LangName=Deutsch\n"
                               "Scan=Scannen\n"
                               "View=Anzeigen\n"
                               "More=Mehr\n"
                               "Start a scan=Einen Scan starten\n"
                               "Click here\\nto start=Hier klicken\\nzum Starten\n");
        // French lacks "Start a scan" and the two-line text, so those fall back to English while
        // French is chosen.
        testsupport::WriteFile(FDir / "fr.lng",
                               ";LangName=Fran\xC3\xA7"
                               "ais\n"
                               "Scan=Analyser\n"
                               "View=Afficher\n"
                               "More=Plus\n");
        // The process controller then lists de and fr beside built-in English.
        LanguageController().SetLanguagesPath(FDir.Path());
        // Installed once for all slots; cleanupTestCase clears the retranslate hook again at the
        // end.
        InstallUiTranslation();
    }

    // Qt Test calls init before every slot, so each test starts from English and then switches.
    void init() { LanguageController().SetCurrentLanguage("en"); }

    void textTreeTranslatesPlainLabelsOnly()
    {
        // Widgets created without a parent become children of root when added to its layout, so
        // root deletes them all.
        QWidget root;
        auto* layout = new QVBoxLayout(&root);
        auto* plain = new QLabel("Scan");
        // The tags are dropped before lookup, so "View" is found and the result is plain text, as
        // checked at 639 and 640.
        auto* rich = new QLabel("<b>View</b>");
        auto* withChild = new QLabel("More");
        auto* child = new QLabel("View", withChild); // children of a label are not visited
        auto* frame = new QWidget;
        // Reached only through frame, a plain container the walk goes into; its real line break
        // matches the backslash-n key in the file.
        auto* nested = new QLabel("Click here\nto start", frame);
        auto* button = new QPushButton("Scan"); // not a text shape
        auto* data = new QLabel("Scan");        // a folder that happens to be called "Scan"
        // Marked as not to translate, the label keeps "Scan" although "Scan" is a key in the file.
        SetNoTranslate(data, true);
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        // A label that shows a pixmap and no text; the walk must leave its picture in place,
        // checked at 646.
        auto* picture = new QLabel;
        picture->setPixmap(pixmap);
        for (QWidget* w :
             {static_cast<QWidget*>(plain), static_cast<QWidget*>(rich), static_cast<QWidget*>(withChild), frame,
              static_cast<QWidget*>(button), static_cast<QWidget*>(data), static_cast<QWidget*>(picture)})
            layout->addWidget(w);

        LanguageController().SetCurrentLanguage("de");
        // Label texts change only when the walk is called, so each language switch below is
        // followed by another call.
        TranslateTextTree(&root);
        QCOMPARE(plain->text(), QString("Scannen"));
        QCOMPARE(rich->text(), QString("Anzeigen"));
        QVERIFY(rich->textFormat() != Qt::RichText);
        QVERIFY(!Qt::mightBeRichText(rich->text()));
        QCOMPARE(withChild->text(), QString("Mehr"));
        QCOMPARE(child->text(), QString("View"));
        QCOMPARE(nested->text(), QString("Hier klicken\nzum Starten"));
        QCOMPARE(button->text(), QString("Scan"));
        QCOMPARE(data->text(), QString("Scan"));
        QVERIFY(!picture->pixmap().isNull());

        // German on screen turns into French, then back into English, through the reverse table.
        LanguageController().SetCurrentLanguage("fr");
        // Each text on screen is German, which the reverse table turns back into its key before
        // French is looked up: "Scannen" gives "Analyser" and "Anzeigen" gives "Afficher".
        TranslateTextTree(&root);
        QCOMPARE(plain->text(), QString("Analyser"));
        QCOMPARE(rich->text(), QString("Afficher"));
        LanguageController().SetCurrentLanguage("en");
        TranslateTextTree(&root);
        QCOMPARE(plain->text(), QString("Scan"));
        // The German two-line text maps back to its key, with the line break restored.
        QCOMPARE(nested->text(), QString("Click here\nto start"));

        // A screen puts its ranges back after translating; the next translation clears them again.
        rich->setText("<u>View</u>");
        // The label holds tags again before the walk, so the walk has to clear them a second time.
        QVERIFY(Qt::mightBeRichText(rich->text()));
        LanguageController().SetCurrentLanguage("de");
        TranslateTextTree(&root);
        QCOMPARE(rich->text(), QString("Anzeigen"));
    }

    void menuItemsKeepUntranslatedCaptionInTagString()
    {
        QMenu menu;
        // This item has no TagString yet; the first translation stores its English caption there,
        // as checked at 678.
        QAction* scan = menu.addAction("Scan");
        menu.addSeparator();
        QMenu* sub = menu.addMenu("More");
        QAction* view = sub->addAction("Something shown before");
        view->setProperty("TagString", "View"); // filled before the first translation: kept

        LanguageController().SetCurrentLanguage("de");
        TranslateMenuItems(&menu);
        QCOMPARE(scan->text(), QString("Scannen"));
        QCOMPARE(scan->property("TagString").toString(), QString("Scan"));
        QCOMPARE(sub->menuAction()->text(), QString("Mehr"));
        QCOMPARE(view->text(), QString("Anzeigen"));
        QCOMPARE(view->property("TagString").toString(), QString("View"));
        // The separator at index 1 is left as a separator, with no text given to it.
        QVERIFY(menu.actions().at(1)->isSeparator());
        QVERIFY(menu.actions().at(1)->text().isEmpty());

        LanguageController().SetCurrentLanguage("fr");
        // The second pass translates from the stored TagString "Scan", not from the German on
        // screen.
        TranslateMenuItems(&menu);
        QCOMPARE(scan->text(), QString("Analyser"));
        QCOMPARE(view->text(), QString("Afficher"));
        QCOMPARE(scan->property("TagString").toString(), QString("Scan"));

        LanguageController().SetCurrentLanguage("en");
        // Passing the submenu's own action walks only the items under it, so scan in the parent
        // menu keeps its French caption, checked at 694.
        TranslateMenuItems(sub->menuAction()); // a menu item that holds items
        QCOMPARE(view->text(), QString("View"));
        QCOMPARE(scan->text(), QString("Analyser"));
    }

    void autoTranslatingWidgetsFollowEverySelection()
    {
        auto window = std::make_unique<QWidget>();
        auto* marked = new QPushButton("Scan", window.get());
        marked->setToolTip("Start a scan");
        auto* markedLabel = new QLabel("View", window.get());
        auto* unmarked = new QPushButton("Scan", window.get());
        // No translate call follows the switches below: marked widgets change on
        // SetCurrentLanguage alone.
        SetAutoTranslate(marked, true);
        SetAutoTranslate(markedLabel, true);
        QVERIFY(IsAutoTranslate(marked));
        QVERIFY(!IsAutoTranslate(unmarked));

        LanguageController().SetCurrentLanguage("de");
        QCOMPARE(marked->text(), QString("Scannen"));
        // The tooltip of a marked button is translated together with its text.
        QCOMPARE(marked->toolTip(), QString("Einen Scan starten"));
        QCOMPARE(markedLabel->text(), QString("Anzeigen"));
        // The unmarked button keeps its English text after the switch.
        QCOMPARE(unmarked->text(), QString("Scan"));

        LanguageController().SetCurrentLanguage("fr");
        QCOMPARE(marked->text(), QString("Analyser"));
        QCOMPARE(marked->toolTip(), QString("Start a scan")); // no French for it: English again

        // Marking translates at once into the current language.
        auto* late = new QPushButton("View", window.get());
        SetAutoTranslate(late, true);
        // French was already chosen, so marking alone turns "View" into "Afficher".
        QCOMPARE(late->text(), QString("Afficher"));

        LanguageController().SetCurrentLanguage("en");
        // Back in English, both marked buttons show their English text again.
        QCOMPARE(marked->text(), QString("Scan"));
        QCOMPARE(late->text(), QString("View"));
    }

    // Qt Test calls this once after every slot has run; clearing the hook leaves no UI hook on the
    // process-wide controller.
    void cleanupTestCase() { LanguageController().SetRetranslateHook({}); }

private:
    // A temporary folder that lives as long as the test object and holds the language files for
    // every slot.
    testsupport::TTempFolder FDir;
};

// QTEST_MAIN creates the QApplication these widgets need and runs the slots.
QTEST_MAIN(UiTranslationTest)
#include "UiTranslationTest.moc"
