// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop hand-off that starts nothing, at once or when its helpers report back from their
// thread, is told in the program's message dialog; one that works, or whose window is gone, is not.
#include "ui/kit/ShellFeedback.h"

#include "app/UiTestMain.h"
#include "engine/core/TranslationSupport.h"
#include "ui/kit/AppDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <thread>

class TShellFeedbackTest : public QObject {
    Q_OBJECT

private:
    // Answers every message dialog that opens, keeping its heading and text.
    QStringList FShown;
    QTimer FAnswer;

private slots:
    void init()
    {
        FShown.clear();
        FAnswer.setInterval(20);
        connect(&FAnswer, &QTimer::timeout, this, [this] {
            if (auto* dlg = qobject_cast<TAppDialog*>(QApplication::activeModalWidget())) {
                FShown << dlg->txtHeader()->text() + QLatin1Char('|') + dlg->txtBody()->text();
                dlg->Buttons().front()->click();
            }
        });
        FAnswer.start();
    }
    void cleanup()
    {
        FAnswer.stop();
        disconnect(&FAnswer, nullptr, this, nullptr);
    }

    void failureAtOnceIsShown()
    {
        QWidget owner;
        RunHandOff(&owner, [](const TShellDone&) { return TShellResult{false, "xdg-open was not found"}; });
        QCOMPARE(FShown, QStringList{QStringLiteral("Nothing could be started for this|xdg-open was not found")});
    }

    void laterFailureIsShownOnTheUiThread()
    {
        QWidget owner;
        std::thread helper;
        RunHandOff(&owner, [&helper](TShellDone aDone) {
            helper = std::thread([done = std::move(aDone)] { done(TShellResult{false, "no file manager answered"}); });
            return TShellResult{true, {}};
        });
        helper.join();
        QTRY_COMPARE(FShown, QStringList{QStringLiteral("Nothing could be started for this|no file manager answered")});
    }

    // The platform says what kind of failure it was, the dialog says it in the user's language;
    // the helpers' own outcomes follow, as only they say what went wrong.
    void theKindOfFailureIsSaidInTheInterfaceLanguage()
    {
        LanguageController().SetLanguagesPath(QUARVEL_SOURCE_DIR "/resources/Languages");
        LanguageController().SetCurrentLanguage("de");
        QWidget owner;
        RunHandOff(&owner, [](const TShellDone&) {
            return TShellResult{false, "no helper program was found (neither xdg-open nor gdbus is installed)",
                                TShellFailure::sfNoHelper};
        });
        RunHandOff(&owner, [](const TShellDone&) {
            return TShellResult{false, "xdg-open ended with status 4", TShellFailure::sfHelpersFailed};
        });
        LanguageController().SetCurrentLanguage("en");
        QCOMPARE(FShown.size(), 2);
        QVERIFY2(!FShown[0].contains(QStringLiteral("no helper program")), qPrintable(FShown[0]));
        QVERIFY2(FShown[0].contains(QStringLiteral("Kein Hilfsprogramm gefunden")), qPrintable(FShown[0]));
        QVERIFY2(FShown[1].endsWith(QStringLiteral(": xdg-open ended with status 4")), qPrintable(FShown[1]));
        QVERIFY2(!FShown[1].contains(QStringLiteral("The desktop")), qPrintable(FShown[1]));
    }

    void successOrAGoneWindowShowsNothing()
    {
        auto owner = std::make_unique<QWidget>();
        RunHandOff(owner.get(), [](const TShellDone& aDone) {
            aDone(TShellResult{true, {}});
            return TShellResult{true, {}};
        });
        TShellDone late;
        RunHandOff(owner.get(), [&late](TShellDone aDone) {
            late = std::move(aDone);
            return TShellResult{true, {}};
        });
        owner.reset();
        std::thread([&late] { late(TShellResult{false, "too late"}); }).join();
        QCoreApplication::sendPostedEvents(); // whatever the hand-offs posted
        QVERIFY2(FShown.isEmpty(), qPrintable(FShown.join(QLatin1Char('\n'))));
    }
};

QUARVEL_UI_TEST_MAIN(TShellFeedbackTest)
#include "ShellFeedbackTest.moc"
