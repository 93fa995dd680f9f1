// SPDX-License-Identifier: GPL-3.0-or-later
// The welcome screen: layout rules, the link words of the sentence, the disk utility, and a
// language change through the flags.
#include "UiTestMain.h"

#include "engine/app/AppSettings.h"
#include "engine/core/TranslationSupport.h"
#include "support/ScopedEnv.h"
#include "ui/app/MainForm.h"
#include "ui/app/WelcomeFrame.h"
#include "ui/app/WindowWidgets.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/SvgPicture.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>

#include <sys/prctl.h>
#include <sys/wait.h>

namespace {

// A point over a text position from aLow to aHigh of the sentence (searched with the widget's own
// hit test, in the middle of a line).
QPoint PointOver(TLinkText* aText, int aLow, int aHigh)
{
    const int lineH = aText->fontMetrics().height();
    for (int y = lineH / 2; y < aText->height(); y += lineH)
        for (int x = 0; x < aText->width(); x += 4)
            if (const int p = aText->PositionAt(QPoint(x, y)); p >= aLow && p <= aHigh)
                return {x, y};
    return {-1, -1};
}

void MoveMouse(QWidget* aWidget, const QPoint& aPos)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(aPos), QPointF(aWidget->mapToGlobal(aPos)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(aWidget, &e);
}

// Waits for the programs started since the last call (children of this process as their
// subreaper) to end, and returns how many there were. A program started detached is forked before
// the start returns, so the click that started it has made it this process's child already.
int ReapStartedPrograms()
{
    int count = 0;
    for (;;) {
        if (::waitpid(-1, nullptr, 0) > 0)
            ++count;
        else if (errno != EINTR)
            return count; // ECHILD: none left
    }
}

// Writes an executable script that records that it ran.
bool WriteFakeUtility(const QString& aDir, const QString& aName, const QString& aMarker)
{
    QFile f(aDir + QLatin1Char('/') + aName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral("#!/bin/sh\n: > '%1'\n").arg(aMarker).toUtf8());
    f.close();
    return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void WriteUtf8Bom(const QString& aPath, const QString& aText)
{
    QFile f(aPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF");
    f.write(aText.toUtf8());
}

} // namespace

class TWelcomeFrameTest : public QObject {
    Q_OBJECT

private slots:
    // The disk utility is started detached (through a short-lived middle process): as the
    // subreaper of this process, the test gets the started program as its child and can tell
    // how many a click started without waiting for them to show up.
    void initTestCase() { QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    void init() { ReapStartedPrograms(); } // none from an earlier test counts in the next

    void layoutFollowsTheRules()
    {
        TfrWelcomeFrame w;
        w.resize(1000, 600);
        w.show();
        QCOMPARE(w.imgBackground()->width(), 450);
        w.resize(790, 488);
        QCOMPARE(w.imgBackground()->width(), 356);
        QCOMPARE(w.imgBackground()->y(), 20);
        QCOMPARE(w.GetMinSize().X, 790);
        QCOMPARE(w.GetMinSize().Y, 520);

        // de, en, es, fr, ru from left to right at the right end, 22 x 22, 10 apart from the edge.
        int lastX = -1;
        for (const char* code : {"de", "en", "es", "fr", "ru"}) {
            QWidget* f = w.Flag(QString::fromLatin1(code));
            QVERIFY(f);
            QCOMPARE(f->size(), QSize(22, 22));
            QCOMPARE(f->cursor().shape(), Qt::PointingHandCursor);
            const int x = f->mapTo(&w, QPoint(0, 0)).x();
            QVERIFY(x > lastX);
            lastX = x;
        }
        QCOMPARE(lastX + 22 + 10, w.width());
        QCOMPARE(w.btnContinue()->size(), QSize(193, 42));
        QCOMPARE(w.txtWelcome()->text(), QStringLiteral("Welcome!"));
        QVERIFY(w.txtFooter()->text().contains(QString::number(QDate::currentDate().year())));
        QVERIFY(!w.txtFooter()->text().contains(QStringLiteral("%d")));
    }

    // Below the design size the parts may be clipped or scrolled, never drawn over each other.
    void partsNeverOverlapBelowTheDesignSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("floor: 320 x 240 window") << QSize(320, 240 - 32);
        QTest::newRow("scale 2 on 1280 x 800") << QSize(640, 400 - 32);
        QTest::newRow("low and wide") << QSize(790, 240 - 32);
        QTest::newRow("narrow and high") << QSize(330, 700);
        QTest::newRow("design size") << QSize(790, 488);
    }

    void partsNeverOverlapBelowTheDesignSize()
    {
        QFETCH(QSize, size);
        TfrWelcomeFrame w;
        w.resize(size);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QScrollBar* bar = w.sbWelcome();
        for (const bool scrolledDown : {false, true}) {
            if (scrolledDown)
                bar->setValue(bar->maximum());
            QList<QWidget*> parts;
            for (QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (c->isVisible() && !c->geometry().isEmpty())
                    parts << c;
            for (int i = 0; i < parts.size(); ++i) {
                QWidget* a = parts[i];
                // Nothing is cut off at the sides.
                QVERIFY2(a->x() >= 0 && a->geometry().right() < w.width(), qPrintable(a->objectName()));
                for (int j = i + 1; j < parts.size(); ++j) {
                    QWidget* b = parts[j];
                    const QStringList pair{a->objectName(), b->objectName()};
                    // The flags sit on the illustration's top edge by design.
                    if (pair.contains(QStringLiteral("ltLang")) && pair.contains(QStringLiteral("imgBackground")))
                        continue;
                    QVERIFY2(!a->geometry().intersects(b->geometry()),
                             qPrintable(pair.join(QStringLiteral(" over ")) + QStringLiteral(" scrolled ") +
                                        QString::number(scrolledDown)));
                }
            }
        }
        // The greeting fits its line, and the sentence can be scrolled into view.
        const QLabel* greeting = w.txtWelcome();
        QVERIFY(QFontMetrics(greeting->font()).horizontalAdvance(greeting->text()) <= greeting->width());
        QVERIFY(w.txtInfo()->heightForWidth(w.txtInfo()->width()) <= w.txtInfo()->height());
        QVERIFY(w.txtWeRecommend()->geometry().bottom() < w.height());
        if (size.height() < 300) {
            QVERIFY(bar->isVisible());
            // The wheel scrolls the screen back up.
            QWheelEvent wheel(QPointF(50, 50), QPointF(w.mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, 240),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&w, &wheel);
            QVERIFY(bar->value() < bar->maximum());
        } else if (size == QSize(790, 488)) {
            QVERIFY(!bar->isVisible());
            QVERIFY(w.imgBackground()->isVisible());
        }
    }

    void continueRaisesTheEvent()
    {
        TfrWelcomeFrame w;
        w.show();
        QObject* sender = nullptr;
        QTest::mouseClick(w.btnContinue(), Qt::LeftButton);
        w.OnButtonClick = [&](QObject* s) { sender = s; };
        QTest::mouseClick(w.btnContinue(), Qt::LeftButton);
        QCOMPARE(sender, static_cast<QObject*>(w.btnContinue()));
    }

    void continueButtonBlendsToItsHoverLookAndBack()
    {
        TfrWelcomeFrame w;
        w.show();
        TGradientButton* b = w.btnContinue();
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect*>(b->graphicsEffect()));
        QCOMPARE(b->HoverAmount(), 0.0);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(b->mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(b, &enter);
        QVERIFY(b->HoverAmount() < 1.0); // blends over 0.2 s rather than jumping
        QTRY_COMPARE_WITH_TIMEOUT(b->HoverAmount(), 1.0, 1000);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
        QTRY_COMPARE_WITH_TIMEOUT(b->HoverAmount(), 0.0, 1000);
    }

    void linkWordsShowHandAndStartTheDiskUtility()
    {
        QTemporaryDir bin;
        const QString marker = bin.path() + QStringLiteral("/started");
        QVERIFY(WriteFakeUtility(bin.path(), QStringLiteral("gnome-disks"), marker));
        testsupport::TScopedEnv path("PATH", bin.path().toStdString());
        QCOMPARE(QString::fromStdString(FindDiskUtility()), bin.path() + QStringLiteral("/gnome-disks"));

        TfrWelcomeFrame w;
        w.resize(790, 488);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TLinkText* s = w.txtWeRecommend();
        const int start = static_cast<int>(s->Text().indexOf(QStringLiteral("click here")));
        QCOMPARE(s->LinkStart(), start);
        QCOMPARE(s->LinkLength(), 10);

        // Outside the link words: default cursor, and a click starts nothing.
        const QPoint outside = PointOver(s, 3, 8);
        QVERIFY(outside.x() >= 0);
        MoveMouse(s, outside);
        QVERIFY(!s->OverLink());
        QVERIFY(s->cursor().shape() != Qt::PointingHandCursor);
        QTest::mouseClick(s, Qt::LeftButton, {}, outside);
        QCOMPARE(ReapStartedPrograms(), 0);

        // Over them: the hand, and a click starts the utility.
        const QPoint over = PointOver(s, start + 2, start + 7);
        QVERIFY(over.x() >= 0);
        MoveMouse(s, over);
        QVERIFY(s->OverLink());
        QCOMPARE(s->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(s, Qt::LeftButton, {}, over);
        QCOMPARE(ReapStartedPrograms(), 1);
        QVERIFY(QFile::exists(marker));

        // Beside the end of the last line there is no text position.
        QCOMPARE(s->PositionAt(QPoint(s->width() - 2, s->height() - 3)), -1);

        // The utility gone while the screen is open: the click is ignored.
        path.Set("/nonexistent");
        QVERIFY(FindDiskUtility().empty());
        MoveMouse(s, over);
        QTest::mouseClick(s, Qt::LeftButton, {}, over);
        QCOMPARE(ReapStartedPrograms(), 0);
    }

    // No disk utility on this desktop: the sentence asks for no click, has no link and takes no
    // focus, and a click anywhere on it starts nothing.
    void sentenceAsksForNoClickWithoutADiskUtility()
    {
        QTemporaryDir bin;
        const QString marker = bin.path() + QStringLiteral("/started");
        testsupport::TScopedEnv path("PATH", bin.path().toStdString());
        QVERIFY(FindDiskUtility().empty());

        TfrWelcomeFrame w;
        w.resize(790, 488);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TLinkText* s = w.txtWeRecommend();
        QCOMPARE(s->Text(),
                 QStringLiteral("To maximize the lifespan of your disks and to maintain their maximum "
                                "performance, we strongly recommend that you optimize and defragment them "
                                "regularly."));
        QCOMPARE(s->LinkStart(), -1);
        QCOMPARE(s->focusPolicy(), Qt::NoFocus);
        const QPoint somewhere = PointOver(s, 20, 30);
        QVERIFY(somewhere.x() >= 0);
        MoveMouse(s, somewhere);
        QVERIFY(s->cursor().shape() != Qt::PointingHandCursor);
        // Installed afterwards: still no action until the screen is set up again.
        QVERIFY(WriteFakeUtility(bin.path(), QStringLiteral("gnome-disks"), marker));
        QTest::mouseClick(s, Qt::LeftButton, {}, somewhere);
        QCOMPARE(ReapStartedPrograms(), 0);
        QVERIFY(!QFile::exists(marker));
        // The next translation pass finds it: the sentence that asks for the click, with its link.
        w.UpdateTranslation();
        QCOMPARE(s->LinkStart(), static_cast<int>(s->Text().indexOf(QStringLiteral("click here"))));
        QVERIFY(s->LinkStart() > 0);
    }

    // The link words are a real link for the keyboard too: Tab reaches them, they show the focus
    // ring, and Enter starts the utility.
    void linkWordsAreReachedAndTakenByKeyboard()
    {
        QTemporaryDir bin;
        const QString marker = bin.path() + QStringLiteral("/started");
        QVERIFY(WriteFakeUtility(bin.path(), QStringLiteral("gnome-disks"), marker));
        testsupport::TScopedEnv path("PATH", bin.path().toStdString());

        TfrWelcomeFrame w;
        w.resize(790, 488);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TLinkText* s = w.txtWeRecommend();
        const auto ringShown = [s] {
            const QImage look = s->grab().toImage();
            for (int y = 0; y < look.height(); ++y)
                for (int x = 0; x < look.width(); ++x)
                    if (look.pixelColor(x, y) == QColor(0xF5, 0xC5, 0x42))
                        return true;
            return false;
        };
        QVERIFY(!ringShown());
        w.btnContinue()->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 10 && QApplication::focusWidget() != s; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s);
        QVERIFY(ringShown());
        QTest::keyClick(s, Qt::Key_Return);
        QCOMPARE(ReapStartedPrograms(), 1);
        QVERIFY(QFile::exists(marker));
    }

    void flagRetranslatesTheShownScreenAndSavesTheLanguage()
    {
        QTemporaryDir langs;
        WriteUtf8Bom(langs.path() + QStringLiteral("/de.lng"),
                     QStringLiteral(";LangName=Deutsch\r\n"
                                    "Welcome!=Willkommen!\r\n"
                                    "Continue=Weiter\r\n"
                                    "click here=klicken Sie hier\r\n"
                                    "To maximize the lifespan of your disks and to maintain their maximum performance, "
                                    "we strongly recommend that you optimize and defragment them regularly. Please "
                                    "click here to do it right now.=Bitte klicken Sie hier, um es sofort zu tun.\r\n"));
        WriteUtf8Bom(langs.path() + QStringLiteral("/fr.lng"),
                     QStringLiteral(";LangName=Français\r\n"
                                    "Welcome!=Bienvenue !\r\n"
                                    "To maximize the lifespan of your disks and to maintain their maximum performance, "
                                    "we strongly recommend that you optimize and defragment them regularly. Please "
                                    "click here to do it right now.=Une phrase sans le lien.\r\n"));
        LanguageController().SetLanguagesPath(langs.path().toStdString());
        // The link words are a link only where a disk utility exists.
        QTemporaryDir bin;
        QVERIFY(WriteFakeUtility(bin.path(), QStringLiteral("gnome-disks"), bin.path() + QStringLiteral("/started")));
        testsupport::TScopedEnv path("PATH", bin.path().toStdString());

        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* w = static_cast<TfrWelcomeFrame*>(main.CurrentScreen());
        main.move(0, 0);
        QTest::mouseClick(w->Flag(QStringLiteral("de")), Qt::LeftButton, {}, QPoint(11, 11));
        QCOMPARE(LanguageController().CurrentLanguage(), std::string("de"));

        QCOMPARE(main.CurrentScreen(), w);
        QCOMPARE(w->txtWelcome()->text(), QStringLiteral("Willkommen!"));
        QCOMPARE(w->btnContinue()->Caption()->text(), QStringLiteral("Weiter"));
        const QString sentence = w->txtWeRecommend()->Text();
        QCOMPARE(sentence, QStringLiteral("Bitte klicken Sie hier, um es sofort zu tun."));
        QCOMPARE(w->txtWeRecommend()->LinkStart(), 6);
        QCOMPARE(w->txtWeRecommend()->LinkLength(), 16);
        QVERIFY(main.pos() != QPoint(0, 0)); // centred again

        QFile settings(QString::fromStdString(AppSettings().SettingsFileName()));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("Language=de"));
        settings.close();

        // A translation without the link words: the sentence shows no link.
        QTest::mouseClick(w->Flag(QStringLiteral("fr")), Qt::LeftButton, {}, QPoint(11, 11));
        QCOMPARE(w->txtWelcome()->text(), QStringLiteral("Bienvenue !"));
        QCOMPARE(w->txtWeRecommend()->LinkStart(), -1);

        // Back to English.
        QTest::mouseClick(w->Flag(QStringLiteral("en")), Qt::LeftButton, {}, QPoint(11, 11));
        QCOMPARE(w->txtWelcome()->text(), QStringLiteral("Welcome!"));
        QCOMPARE(w->txtWeRecommend()->LinkLength(), 10);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("Language=en"));
    }

    // A language file that became unreadable after the listing: the click shows why and the
    // program carries on in the language it had, which stays saved.
    void unreadableLanguageFileIsReportedAndChangesNothing()
    {
        QTemporaryDir langs;
        WriteUtf8Bom(langs.path() + QStringLiteral("/de.lng"),
                     QStringLiteral(";LangName=Deutsch\r\nWelcome!=Willkommen!\r\n"));
        WriteUtf8Bom(langs.path() + QStringLiteral("/fr.lng"), QStringLiteral(";LangName=Français\r\n"));
        LanguageController().SetLanguagesPath(langs.path().toStdString());

        TfmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        auto* w = static_cast<TfrWelcomeFrame*>(main.CurrentScreen());
        QTest::mouseClick(w->Flag(QStringLiteral("de")), Qt::LeftButton, {}, QPoint(11, 11));
        QCOMPARE(w->txtWelcome()->text(), QStringLiteral("Willkommen!"));

        QVERIFY(QFile::remove(langs.path() + QStringLiteral("/fr.lng")));
        QVERIFY(QDir(langs.path()).mkdir(QStringLiteral("fr.lng")));
        QString shown;
        QTimer::singleShot(0, &main, [&] {
            if (auto* dlg = qobject_cast<TAppDialog*>(QApplication::activeModalWidget())) {
                shown = dlg->txtHeader()->text() + QLatin1Char('|') + dlg->txtBody()->text();
                dlg->Buttons().front()->click();
            }
        });
        QTest::mouseClick(w->Flag(QStringLiteral("fr")), Qt::LeftButton, {}, QPoint(11, 11));

        QVERIFY2(shown.startsWith(QStringLiteral("The language could not be changed|")), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("fr.lng")), qPrintable(shown));
        QCOMPARE(LanguageController().CurrentLanguage(), std::string("de"));
        QCOMPARE(w->txtWelcome()->text(), QStringLiteral("Willkommen!"));
        QFile settings(QString::fromStdString(AppSettings().SettingsFileName()));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("Language=de"));
        LanguageController().SetCurrentLanguage("en");
    }
};

QUARVEL_UI_TEST_MAIN(TWelcomeFrameTest)
#include "WelcomeFrameTest.moc"
