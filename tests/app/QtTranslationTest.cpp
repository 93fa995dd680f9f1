// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts follow the program's language: standard buttons made before and after a switch.
#include "app/UiTestMain.h"

#include "engine/core/TranslationSupport.h"
#include "ui/kit/UiTranslation.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>

class TQtTranslationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
        InstallUiTranslation();
    }

    void cleanupTestCase() { LanguageController().SetCurrentLanguage("en"); }

    void standardButtonsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("German") << "de"
                                << "Abbrechen";
        QTest::newRow("French") << "fr"
                                << "Annuler";
        QTest::newRow("Spanish") << "es"
                                 << "Cancelar";
        QTest::newRow("Russian") << QStringLiteral("ru") << QStringLiteral("Отмена");
        // Back to English removes Qt's translation again.
        QTest::newRow("English") << "en"
                                 << "&Cancel";
        // A language after English: the translation is installed again.
        QTest::newRow("German again") << "de"
                                      << "Abbrechen";
    }

    void standardButtonsFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, cancel);
        LanguageController().SetCurrentLanguage(language.toStdString());
        QCOMPARE(QString::fromStdString(LanguageController().CurrentLanguage()), language);

        // A box made now, and the box made at the start that was open during every switch.
        QDialogButtonBox fresh(QDialogButtonBox::Cancel);
        QCOMPARE(PlainText(fresh.button(QDialogButtonBox::Cancel)->text()), PlainText(cancel));
        QTRY_COMPARE(PlainText(FOpenBox.button(QDialogButtonBox::Cancel)->text()), PlainText(cancel));
    }

    // Qt's re-translation of the windows is done with the switch: a dialog opened before the event
    // loop turns again keeps the captions it was given (the folder picker's do).
    void dialogOpenedRightAfterASwitchKeepsItsCaptions()
    {
        QWidget window;
        window.show();
        LanguageController().SetCurrentLanguage("fr");
        QFileDialog dialog(&window);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Go"));
        QCoreApplication::processEvents();
        QCOMPARE(dialog.labelText(QFileDialog::Accept), QStringLiteral("Go"));
        QCOMPARE(PlainText(dialog.labelText(QFileDialog::Reject)), QStringLiteral("Annuler"));
    }

private:
    // Without the mnemonic mark, which platforms place differently.
    static QString PlainText(QString aText) { return aText.remove(QLatin1Char('&')); }

    QDialogButtonBox FOpenBox{QDialogButtonBox::Cancel};
};

QUARVEL_UI_TEST_MAIN(TQtTranslationTest)
#include "QtTranslationTest.moc"
