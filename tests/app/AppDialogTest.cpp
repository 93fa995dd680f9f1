// SPDX-License-Identifier: GPL-3.0-or-later
// The message dialog: buttons and results, the default button, the check box, sizes and centring,
// kind pictures, and the fade messages around the modal run.
#include "UiTestMain.h"

#include "engine/core/AppMessages.h"
#include "engine/core/TranslationSupport.h"
#include "platform/StringUtil.h"
#include "support/DialogProbe.h"
#include "ui/kit/AppDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <vector>

using testsupport::WhenDialogOpen;

namespace {

// Collects the button texts in the order Buttons() returns them, so a test can compare the row of
// captions as it stands in the dialog.
std::vector<QString> Captions(TAppDialog* aDlg)
{
    std::vector<QString> out;
    for (QPushButton* b : aDlg->Buttons())
        out.push_back(b->text());
    return out;
}

} // namespace

// The dialog runs modally, so each test hands WhenDialogOpen a callback that reads the open dialog
// into captured locals and then ends the dialog with a button, the X or a key. The checks run only
// after ShowMsgDialog or ShowDialogEx has returned.
class TAppDialogTest : public QObject {
    Q_OBJECT

private slots:
    // A default number of 2 picks "No", the second button. It must carry the "held" property, have
    // focus and be Qt's default button, while the other two are not held. Pressing "Cancel" must
    // release the hold, and the click on "Cancel" returns 3, its one-based number.
    void buttonsStandInOrderWithTheDefaultHeldDown()
    {
        std::vector<QString> captions;
        bool heldAndFocused = false, othersNotHeld = false, releasedOnPress = false;
        // left1 also serves as a failure flag: any button narrower than 80 sets it to -1000, which
        // the later left1 >= 0 check catches.
        int left1 = 0, left2 = 0, left3 = 0, rightGap = 0;
        WhenDialogOpen([&](TAppDialog* d) {
            captions = Captions(d);
            const auto b = d->Buttons();
            heldAndFocused = d->DefaultButton() == b[1] && b[1]->property("held").toBool() &&
                d->focusWidget() == b[1] && b[1]->isDefault();
            othersNotHeld = !b[0]->property("held").toBool() && !b[2]->property("held").toBool();
            left1 = b[0]->mapTo(d, QPoint()).x();
            left2 = b[1]->mapTo(d, QPoint()).x();
            left3 = b[2]->mapTo(d, QPoint()).x();
            // The space from the last button's right edge to the dialog's right edge; it is
            // expected to be 15.
            rightGap = d->width() - (left3 + b[2]->width());
            for (QPushButton* x : b)
                if (x->width() < 80)
                    left1 = -1000;
            // The press and the release are sent separately, so the hold state can be read between
            // them, before the click completes.
            QTest::mousePress(b[2], Qt::LeftButton);
            releasedOnPress = !b[1]->property("held").toBool();
            QTest::mouseRelease(b[2], Qt::LeftButton);
        });
        // The arguments are the kind, the text, the captions, the one-based default button and a
        // final flag. With that flag true, as in the heading test below, the "View log" text
        // shows.
        const int r = TAppDialog::ShowMsgDialog(TMsgDlgType::mtConfirmation, "Delete the files?",
                                                {"Yes", "No", "Cancel"}, 2, false);
        QCOMPARE(r, 3);
        QCOMPARE(captions, (std::vector<QString>{"Yes", "No", "Cancel"}));
        QVERIFY(heldAndFocused);
        QVERIFY(othersNotHeld);
        QVERIFY(releasedOnPress);
        QVERIFY(left1 >= 0 && left1 < left2 && left2 < left3);
        QCOMPARE(rightGap, 15);
    }

    // "how" chooses how the callback ends the dialog, and "result" is the expected return. A
    // button gives its one-based number, the X and Escape both give 8, and Enter gives the
    // default's number, which results() sets to 2.
    void results_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("first button") << "button1" << 1;
        QTest::newRow("second button") << "button2" << 2;
        QTest::newRow("X") << "close" << 8;
        QTest::newRow("Escape") << "escape" << 8;
        QTest::newRow("Enter presses the default") << "enter" << 2;
    }

    void results()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        WhenDialogOpen([how](TAppDialog* d) {
            if (how == QLatin1String("button1"))
                QTest::mouseClick(d->Buttons()[0], Qt::LeftButton);
            else if (how == QLatin1String("button2"))
                QTest::mouseClick(d->Buttons()[1], Qt::LeftButton);
            else if (how == QLatin1String("close"))
                QTest::mouseClick(d->btnClose(), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(d, Qt::Key_Escape);
            else
                QTest::keyClick(d, Qt::Key_Return);
        });
        QCOMPARE(TAppDialog::ShowMsgDialog(TMsgDlgType::mtWarning, "Text", {"Retry", "Skip"}, 2, false), result);
    }

    // A default number of 5 with a single button matches no button, so none may be held or
    // default. Clicking the only button still returns 1.
    void noDefaultWhenTheNumberMatchesNoButton()
    {
        bool noneHeld = false;
        WhenDialogOpen([&](TAppDialog* d) {
            noneHeld = d->DefaultButton() == nullptr;
            for (QPushButton* b : d->Buttons())
                noneHeld = noneHeld && !b->property("held").toBool() && !b->isDefault();
            d->Buttons()[0]->click();
        });
        QCOMPARE(TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, "Text", {"OK"}, 5, false), 1);
        QVERIFY(noneHeld);
    }

    // ShowMsgDialog has no heading and no check box. With a short text the size is expected to be
    // 485 by 226, and the final true brings up the "View log" text.
    void msgDialogHasNoHeadingNoCheckBoxAndSizesByThePicture()
    {
        QSize size;
        bool headerShown = true, checkShown = true, logShown = false, signShown = false;
        QString logText;
        WhenDialogOpen([&](TAppDialog* d) {
            size = d->size();
            headerShown = d->txtHeader()->isVisible();
            checkShown = d->ltCheckbox()->isVisible();
            logShown = d->txtViewLog()->isVisible();
            logText = d->txtViewLog()->text();
            // Both conditions are needed: a visible label with no pixmap fails this check.
            signShown = d->imgSign()->isVisible() && !d->imgSign()->pixmap().isNull();
            d->Buttons()[0]->click();
        });
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtError, "A short message.", {"OK"}, 1, true);
        QCOMPARE(size, QSize(485, 226));
        QVERIFY(!headerShown);
        QVERIFY(!checkShown);
        QVERIFY(logShown);
        QCOMPARE(logText, QStringLiteral("View log"));
        QVERIFY(signShown);
    }

    // The state starts as dcsChecked, so the box opens ticked. A click at x = 8, at the box's left
    // edge, unticks it, and ShowDialogEx writes dcsUnchecked back through its reference argument.
    void checkBoxStateComesBackAndWidensTheBox()
    {
        TAppDialogCheckState state = TAppDialogCheckState::dcsChecked;
        QSize size;
        bool wasTicked = false;
        WhenDialogOpen([&](TAppDialog* d) {
            size = d->size();
            wasTicked = d->chkCheckBox()->isChecked();
            QTest::mouseClick(d->chkCheckBox(), Qt::LeftButton, {}, QPoint(8, d->chkCheckBox()->height() / 2));
            d->Buttons()[0]->click();
        });
        TAppDialog::ShowDialogEx(TMsgDlgType::mtInformation, "Heading", "Body", {"OK"}, 1, "Do not show again", state,
                                 false);
        QVERIFY(wasTicked);
        QCOMPARE(state, TAppDialogCheckState::dcsUnchecked);
        QCOMPARE(size, QSize(485, 250)); // short caption, one-line texts: the picture column rules

        // A long caption: its width plus 50.
        const std::string longCaption(40, 'W');
        // In the second round the box starts unticked and the click ticks it. Closing with the X
        // returns 8, and the state is still written back as dcsChecked.
        state = TAppDialogCheckState::dcsUnchecked;
        int expectedWidth = 0;
        WhenDialogOpen([&](TAppDialog* d) {
            size = d->size();
            // The width is measured inside the callback with the check box's own font, as caption
            // width plus 50. The later check expectedWidth > 485 ensures the caption, not the
            // usual width, decides the size.
            expectedWidth = d->chkCheckBox()->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('W'))) + 50;
            QTest::mouseClick(d->chkCheckBox(), Qt::LeftButton, {}, QPoint(8, d->chkCheckBox()->height() / 2));
            QTest::mouseClick(d->btnClose(), Qt::LeftButton);
        });
        QCOMPARE(TAppDialog::ShowDialogEx(TMsgDlgType::mtWarning, "", "Body", {"OK"}, 1, longCaption, state, false), 8);
        QVERIFY(expectedWidth > 485);
        QCOMPARE(size.width(), expectedWidth);
        QCOMPARE(state, TAppDialogCheckState::dcsChecked);
    }

    // Forty copies of the sentence make a body many lines tall. The width must stay 485 while the
    // height grows past 226.
    void longMessageGrowsTheBoxDownwards()
    {
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("A line of the message that wraps. ");
        QSize size;
        bool bodyFits = false;
        WhenDialogOpen([&](TAppDialog* d) {
            size = d->size();
            QLabel* body = d->txtBody();
            const int bottom = body->mapTo(d, QPoint(0, body->height())).y();
            // The label must be at least as tall as heightForWidth asks at its width, and its
            // bottom must end at least 50 pixels above the dialog's bottom.
            bodyFits = body->height() >= body->heightForWidth(body->width()) && bottom <= d->height() - 50;
            d->Buttons()[0]->click();
        });
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, text.toStdString(), {"OK"}, 1, false);
        QCOMPARE(size.width(), 485);
        QVERIFY(size.height() > 226);
        QVERIFY(bodyFits);
    }

    // The dialog finds a window named "fmMain" and centres on its frame. For example, if the frame
    // equals the geometry set here, x = 101 + (790 - 485) / 2 = 253 and y = 50 + (520 - 226) / 2 =
    // 197, with integer division.
    void centredOverTheMainWindow()
    {
        QWidget main;
        main.setObjectName(QStringLiteral("fmMain"));
        main.setGeometry(101, 50, 790, 520);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QPoint pos;
        WhenDialogOpen([&](TAppDialog* d) {
            pos = d->pos();
            d->Buttons()[0]->click();
        });
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, "Text", {"OK"}, 1, false);
        const QRect m = main.frameGeometry();
        QCOMPARE(pos, QPoint(m.left() + (m.width() - 485) / 2, m.top() + (m.height() - 226) / 2));
    }

    // mtCustom falls back to "Info". LoadBitmapFromResource accepts names in any letter case and
    // scales each picture to 96 by 96 device-independent pixels.
    void kindPictures()
    {
        QCOMPARE(TAppDialog::KindResourceName(TMsgDlgType::mtWarning), std::string("Warning"));
        QCOMPARE(TAppDialog::KindResourceName(TMsgDlgType::mtError), std::string("Error"));
        QCOMPARE(TAppDialog::KindResourceName(TMsgDlgType::mtInformation), std::string("Info"));
        QCOMPARE(TAppDialog::KindResourceName(TMsgDlgType::mtConfirmation), std::string("Confirm"));
        QCOMPARE(TAppDialog::KindResourceName(TMsgDlgType::mtCustom), std::string("Info"));
        QLabel l;
        for (const char* name : {"Warning", "ERROR", "info", "Confirm", "WARNING"}) {
            l.clear();
            QVERIFY2(TAppDialog::LoadBitmapFromResource(&l, name, 96), name);
            QCOMPARE(l.pixmap().deviceIndependentSize().toSize(), QSize(96, 96));
        }
        // A missing picture leaves what was shown.
        const qint64 before = l.pixmap().cacheKey();
        // A false return together with an unchanged cacheKey shows that the label's pixmap was not
        // replaced.
        QVERIFY(!TAppDialog::LoadBitmapFromResource(&l, "Nothing", 96));
        QCOMPARE(l.pixmap().cacheKey(), before);

        bool signHidden = false;
        WhenDialogOpen([&](TAppDialog* d) {
            signHidden = d->imgSign()->isHidden();
            d->Buttons()[0]->click();
        });
        // 42 is none of the listed kinds, so the picture label is hidden.
        TAppDialog::ShowMsgDialog(static_cast<TMsgDlgType>(42), "Text", {"OK"}, 1, false);
        QVERIFY(signHidden);
    }

    // The dialog translates the texts it is given; a value already put into a translated template
    // (a path with a backslash and "n" in it) is shown as it is, never as a line break.
    void valuesInTheMessageAreShownAsGiven()
    {
        // The temporary German file holds a literal backslash-n in one template. The body check
        // expects a real line break there, while the same two characters inside the substituted
        // path stay as written.
        QTemporaryDir langs;
        QFile file(langs.filePath(QStringLiteral("de.lng")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(";LangName=Deutsch\n"
                   "Cannot open=Kann nicht ge\xC3\xB6"
                   "ffnet werden\n"
                   "%s does not exist.=%s gibt es nicht.\\nBitte pr\xC3\xBC"
                   "fen.\n");
        file.close();
        LanguageController().SetLanguagesPath(langs.path().toStdString());
        LanguageController().SetCurrentLanguage("de");
        // The guard restores English even when a QCOMPARE returns early, so later tests do not run
        // in German.
        const auto english = qScopeGuard([] { LanguageController().SetCurrentLanguage("en"); });

        const std::string path = "/tmp/new\\nfolder";
        QString header, body;
        WhenDialogOpen([&](TAppDialog* d) {
            header = d->txtHeader()->text();
            body = d->txtBody()->text();
            d->Buttons()[0]->click();
        });
        TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
        // The heading is passed untranslated and the dialog translates it. The body is translated
        // and filled here, so the dialog must show it without interpreting it again.
        TAppDialog::ShowDialogEx(TMsgDlgType::mtWarning, "Cannot open",
                                 FillPlaceholders(Translate("%s does not exist."), {path}), {"OK"}, 1, "", state,
                                 false);
        QCOMPARE(header, QStringLiteral("Kann nicht ge\u00F6ffnet werden"));
        QCOMPARE(body, QStringLiteral("/tmp/new\\nfolder gibt es nicht.\nBitte pr\u00FCfen."));
    }

    // A TFadeRequestMessage carrying true arrives before the callback runs, that is while the
    // dialog is open, and one carrying false arrives after it closes: exactly one pair per modal
    // run.
    void fadeRequestsPairAroundTheModalRun()
    {
        std::vector<bool> seen;
        auto& mm = TMessageManager::DefaultManager();
        TSubscription subscription =
            mm.Subscribe<TFadeRequestMessage>([&](const TFadeRequestMessage& m) { seen.push_back(m.Value()); });
        std::vector<bool> whileOpen;
        WhenDialogOpen([&](TAppDialog* d) {
            whileOpen = seen;
            d->Buttons()[0]->click();
        });
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtInformation, "Text", {"OK"}, 1, false);
        // The subscription is dropped before the checks, because its lambda refers to the local
        // vector seen.
        subscription.Reset();
        QCOMPARE(whileOpen, (std::vector<bool>{true}));
        QCOMPARE(seen, (std::vector<bool>{true, false}));
    }
};

QUARVEL_UI_TEST_MAIN(TAppDialogTest)
#include "AppDialogTest.moc"
