// SPDX-License-Identifier: GPL-3.0-or-later
// The shared painted widgets: the gradient button's look from the style sheet, its clicks and its
// hover state, Enter on a focused button; the picture's placement; the outline's colour.
#include "ui/kit/BordersRect.h"
#include "ui/kit/EnterPresses.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/SvgPicture.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

// Qt Test runs each private slot below as one test case, in the order declared, and every slot
// builds its own widgets, so no state carries from one test to the next.
class TUiKitTest : public QObject {
    Q_OBJECT

private slots:
    void gradientButtonTakesItsLookFromTheStyleSheetAndPaintsIt()
    {
        QWidget host;
        // The selectors match by object name, so the button must be named "flat" and the outline
        // "outline"; with equal gradient ends and radius 0 every pixel of the button is the one
        // colour.
        host.setStyleSheet(QStringLiteral("TGradientButton#flat { qproperty-gradientTop: #102030; "
                                          "qproperty-gradientBottom: #102030; qproperty-radius: 0; }"
                                          "TBordersRect#outline { qproperty-borderColor: #FF0000; }"));
        // The button and outline are children of host, so the host's style sheet reaches them when
        // host is polished for the grab.
        auto* button = new TGradientButton(&host);
        button->setObjectName(QStringLiteral("flat"));
        button->setGeometry(0, 0, 60, 20);
        auto* outline = new TBordersRect(&host);
        outline->setObjectName(QStringLiteral("outline"));
        outline->setGeometry(0, 30, 20, 20);
        host.resize(80, 60);
        // grab() renders host and its children without showing them on screen.
        const QImage shot = host.grab().toImage();
        // (30, 10) is the centre of the 60x20 button, away from any edge, so only the single
        // gradient colour can be there.
        QCOMPARE(shot.pixelColor(30, 10), QColor(0x10, 0x20, 0x30));
        // The style sheet's qproperty value reached the property behind BorderColor.
        QCOMPARE(outline->BorderColor(), QColor(0xFF, 0x00, 0x00));
        // The outline covers rows 30 to 49 from x 0, so (0, 40) is a pixel on the middle of its
        // left edge.
        QCOMPARE(shot.pixelColor(0, 40), QColor(0xFF, 0x00, 0x00));
    }

    void gradientButtonClicksOnReleaseInsideAndForgetsHoverWhenHidden()
    {
        QWidget host;
        auto* button = new TGradientButton(&host);
        button->setGeometry(0, 0, 60, 20);
        host.show();
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        // mouseClick presses and releases at the widget's centre, which is inside, so exactly one
        // click is counted.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QTest::mousePress(button, Qt::LeftButton);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(100, 100)); // let go outside
        // A press whose release falls outside the button emits no clicked, so the count stays at
        // one.
        QCOMPARE(clicks.count(), 1);

        // A synthetic enter at local (5, 5), with the global point mapped from the same spot,
        // starts the hover.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(button->mapToGlobal(QPoint(5, 5))));
        QApplication::sendEvent(button, &enter);
        // The hover amount rises over time instead of at once, so the check polls for up to a
        // second while events are processed.
        QTRY_COMPARE_WITH_TIMEOUT(button->HoverAmount(), 1.0, 1000);
        button->hide(); // hidden under the mouse: no leave event comes
        // Read at once, not polled: hiding must drop the hover at the moment of hiding.
        QCOMPARE(button->HoverAmount(), 0.0);
    }

    // Enter and Return press the focused button, painted or Qt's, as Space does: in a screen and
    // in a dialog (where it is not the default button); a check box and Ctrl+Enter do not.
    void enterPressesTheFocusedButton()
    {
        // Set up before any key is sent; the checks below that Return clicks the focused button
        // rather than the dialog's default rest on it.
        InstallEnterPressesButtons();
        QDialog dialog;
        auto* painted = new TGradientButton(&dialog);
        auto* plain = new QPushButton(QStringLiteral("Plain"), &dialog);
        auto* fallback = new QPushButton(QStringLiteral("Default"), &dialog);
        auto* box = new QCheckBox(QStringLiteral("Box"), &dialog);
        fallback->setDefault(true);
        // fallback is the dialog's default and plain is no auto-default, so a click on plain after
        // Return can only come from the Enter handling.
        plain->setAutoDefault(false);
        painted->setGeometry(0, 0, 60, 20);
        plain->setGeometry(0, 30, 60, 20);
        fallback->setGeometry(0, 60, 60, 20);
        box->setGeometry(0, 90, 60, 20);
        dialog.show();
        // Key presses reach the focused widget only once the dialog is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QSignalSpy paintedClicks(painted, &QAbstractButton::clicked);
        QSignalSpy plainClicks(plain, &QAbstractButton::clicked);
        QSignalSpy boxClicks(box, &QAbstractButton::clicked);
        painted->setFocus();
        QTest::keyClick(painted, Qt::Key_Return);
        // The press may be delivered as an animated click, so the count is polled rather than read
        // once.
        QTRY_COMPARE(paintedClicks.count(), 1);
        QTest::keyClick(painted, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(paintedClicks.count(), 2);
        QTest::keyClick(painted, Qt::Key_Space);
        // Space is the button's own key and clicks on release within keyClick, so no waiting is
        // needed.
        QCOMPARE(paintedClicks.count(), 3);
        plain->setFocus();
        QTest::keyClick(plain, Qt::Key_Return);
        QTRY_COMPARE(plainClicks.count(), 1);
        QTest::keyClick(plain, Qt::Key_Return, Qt::ControlModifier);
        QTest::qWait(300); // past an animated click
        // Still one: Ctrl+Return must not press the button.
        QCOMPARE(plainClicks.count(), 1);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(boxClicks.count(), 0);
        // Return on a focused check box neither clicks it nor toggles it.
        QVERIFY(!box->isChecked());
    }

    void captionLabelReplacesThePaintedText()
    {
        TGradientButton button;
        button.resize(80, 24);
        button.show();
        QLabel* caption = button.Caption();
        QCOMPARE(button.Caption(), caption); // one label, made once
        // The caption label covers the whole button, and after the resize it still matches the new
        // rectangle.
        QCOMPARE(caption->geometry(), button.rect());
        button.resize(120, 30);
        QCOMPARE(caption->geometry(), button.rect());
    }

    void pictureKeepsItsProportionsAndSitsWhereItIsAligned()
    {
        // A square picture in a tall box: centred, or standing on the bottom.
        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/XXXXXX.svg"));
        QVERIFY(file.open());
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                   "<rect width='10' height='10' fill='#00FF00'/></svg>");
        file.close();
        TSvgPicture picture(file.fileName());
        // IsValid is checked first, because the pixel checks mean nothing if the file did not
        // load.
        QVERIFY(picture.IsValid());
        // The 10x10 square scaled into a 20x60 box keeps its proportions and becomes 20x20,
        // leaving 40 rows of free height.
        picture.resize(20, 60);
        // Scans column 10, the middle of the 20-pixel width, for pure green and returns the first
        // and last green rows, or -1 when there is none.
        const auto greenRows = [&picture] {
            const QImage shot = picture.grab().toImage();
            int first = -1, last = -1;
            for (int y = 0; y < shot.height(); ++y)
                if (shot.pixelColor(10, y) == QColor(0x00, 0xFF, 0x00)) {
                    if (first < 0)
                        first = y;
                    last = y;
                }
            return std::pair{first, last};
        };
        // Centred: (60 - 20) / 2 = 20 rows above, so green runs from row 20 to row 39.
        QCOMPARE(greenRows(), (std::pair{20, 39}));
        picture.SetAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        // Bottom-aligned: green fills the last 20 rows, 40 to 59.
        QCOMPARE(greenRows(), (std::pair{40, 59}));
    }
};

// QTEST_MAIN creates the application object that widgets need and runs the slots; the moc include
// gives this in-file Q_OBJECT class its meta-object.
QTEST_MAIN(TUiKitTest)
#include "UiKitTest.moc"
