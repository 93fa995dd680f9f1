// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen and dialog on a small screen: in the window at its 320 x 240 floor, and at scale 2 on
// a 1280 x 800 screen (640 x 400 logical pixels; CTest runs this program a second time so). Nothing
// may scroll sideways, reach past its window's right edge, overlap its neighbour, show a button
// caption cut by accident, or lie outside the screen's work area.
#include "UiTestMain.h"

#include "engine/core/AppMessages.h"
#include "ui/app/MainForm.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/folders/KnownFolderPicker.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/FolderPicker.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/Screen.h"
#include "ui/results/DeleteDialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

bool Scaled() { return qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("2"); }

QRect WorkArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The caption a button shows, and the one it was given (its accessible name when it cuts its
// caption on purpose).
QString ShownCaption(const QAbstractButton* aButton)
{
    if (const auto* g = qobject_cast<const TGradientButton*>(aButton))
        if (const QLabel* caption = g->findChild<QLabel*>())
            return caption->text();
    return aButton->text();
}

// Every fault of aTop and its visible children, one line each (empty: it fits).
QStringList Faults(QWidget* aTop)
{
    QStringList faults;
    const QRect top(QPoint(), aTop->size());
    for (QWidget* w : aTop->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(aTop) || w->width() <= 0)
            continue;
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->horizontalScrollBar()->isVisible())
            faults << name + QStringLiteral(" scrolls sideways");
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button || button->inherits("QToolButton") || w->window() != aTop)
            continue;
        // Inside a scroll area only what can be scrolled to counts; the rest is the window's.
        const QRect r(w->mapTo(aTop, QPoint()), w->size());
        if (r.right() > top.right())
            faults << name + QStringLiteral(" reaches past the right edge");
        const QString shown = ShownCaption(button);
        const bool cutOnPurpose = shown.endsWith(QChar(0x2026)) && !button->toolTip().isEmpty();
        if (!shown.isEmpty() && !cutOnPurpose &&
            w->width() < QFontMetrics(button->font()).horizontalAdvance(QString(shown).remove(QLatin1Char('&'))))
            faults << name + QStringLiteral(" is narrower than its caption");
    }
    if (aTop->isWindow() && !WorkArea().contains(aTop->frameGeometry()))
        faults << QStringLiteral("the window is not inside the work area");
    return faults;
}

// Pairs of widgets that must not overlap (within aTop's coordinates).
QStringList Overlaps(QWidget* aTop, const std::vector<std::pair<QWidget*, QWidget*>>& aPairs)
{
    QStringList faults;
    for (const auto& [a, b] : aPairs) {
        if (!a || !b || !a->isVisibleTo(aTop) || !b->isVisibleTo(aTop))
            continue;
        const QRect ra(a->mapTo(aTop, QPoint()), a->size());
        const QRect rb(b->mapTo(aTop, QPoint()), b->size());
        if (ra.intersects(rb))
            faults << a->objectName() + QStringLiteral(" overlaps ") + b->objectName();
    }
    return faults;
}

// Counts the layout requests that the application handles while it lives.
class TLayoutRequests : public QObject {
public:
    TLayoutRequests() { QCoreApplication::instance()->installEventFilter(this); }
    ~TLayoutRequests() override { QCoreApplication::instance()->removeEventFilter(this); }
    TLayoutRequests(const TLayoutRequests&) = delete;
    TLayoutRequests& operator=(const TLayoutRequests&) = delete;

    int Count = 0;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::LayoutRequest)
            ++Count;
        return QObject::eventFilter(aWatched, aEvent);
    }
};

// Waits until aWindow is on the screen and laid out: it is exposed, and a whole pass through the
// event queue handles no layout request (a pass that does may have queued another). False when
// that does not happen before the deadline.
bool Settled(QWidget* aWindow)
{
    TLayoutRequests requests;
    QObject pass; // what the end of a pass is queued to, dropped with it
    bool passEnded = false;
    int requestsBefore = 0;
    const auto startPass = [&] {
        passEnded = false;
        requestsBefore = requests.Count;
        QTimer::singleShot(0, &pass, [&passEnded] { passEnded = true; });
    };
    startPass();
    return QTest::qWaitFor([&] {
        if (!passEnded)
            return false;
        const QWindow* window = aWindow->windowHandle();
        if (requests.Count == requestsBefore && window && window->isExposed())
            return true;
        startPass();
        return false;
    });
}

// Runs aAction on the modal dialog once it is open and laid out (the call that opened it is still
// in exec).
void WhenModalOpen(const std::function<void(QDialog*)>& aAction)
{
    auto* probe = new QTimer;
    probe->setInterval(10);
    QObject::connect(probe, &QTimer::timeout, probe, [probe, aAction] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible())
            return;
        probe->stop();
        probe->deleteLater();
        const bool settled = Settled(dlg);
        aAction(dlg); // closes the dialog in any case
        if (!settled)
            QTest::qFail("the dialog was not laid out in time", __FILE__, __LINE__);
    });
    probe->start();
}

// The main window as the user has it: at its floor, or placed on the scaled screen. False when it
// is not laid out so in time.
[[nodiscard]] bool SizeLikeTheUser(TfmMain& aMain)
{
    if (!Scaled())
        aMain.resize(aMain.minimumSize());
    aMain.CenterOnWorkArea();
    return Settled(&aMain);
}

} // namespace

class TSmallAndScaledTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        InstallAppLook();
        if (Scaled())
            QCOMPARE(WorkArea().size(), QSize(640, 400)); // the 1280 x 800 screen at scale 2
    }

    void screensFit_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("welcome") << static_cast<int>(TCurrentStep::csWelcome);
        QTest::newRow("drives") << static_cast<int>(TCurrentStep::csDrives);
        QTest::newRow("default folders") << static_cast<int>(TCurrentStep::csDefaultFolders);
    }

    void screensFit()
    {
        QFETCH(int, step);
        TfmMain main;
        main.show();
        SendAppMessage<TChangeStepMessage>(nullptr, static_cast<TCurrentStep>(step));
        QVERIFY(SizeLikeTheUser(main));
        QVERIFY(main.width() <= WorkArea().width());
        TScreen* screen = main.CurrentScreen();
        QVERIFY(screen);
        // The screen is no wider than the window's content area, so nothing of it is cut off.
        QCOMPARE(screen->width(), main.ContentArea()->width());
        QStringList faults = Faults(&main);
        // The drives screen's bands one under the other, and in the bottom band the buttons
        // beside the size control.
        const auto child = [screen](const char* aName) {
            return screen->findChild<QWidget*>(QString::fromLatin1(aName));
        };
        faults << Overlaps(&main,
                           {{child("ltSystemInfo"), child("DriveList")},
                            {child("DriveList"), child("ltBottom")},
                            {child("btnScanFolder"), child("btnManageFolders")},
                            {child("btnScanFolder"), child("ltFileSize")},
                            {child("btnManageFolders"), child("ltFileSize")}});
        for (auto* entry : screen->findChildren<TDriveListItem*>())
            faults << Overlaps(entry,
                               {{entry->findChild<QWidget*>(QStringLiteral("image")), entry->DetailLine()},
                                {entry->DetailLine(), entry->Progress()},
                                {entry->Progress(), entry->ScanAlternative()}});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void messageDialogFits()
    {
        TfmMain main;
        main.show();
        QVERIFY(SizeLikeTheUser(main));
        QStringList faults{QStringLiteral("never opened")};
        bool scrolls = false;
        WhenModalOpen([&](QDialog* aDlg) {
            faults = Faults(aDlg);
            scrolls = aDlg->findChild<QScrollArea*>(QStringLiteral("ltMessage"))->verticalScrollBar()->maximum() > 0;
            aDlg->done(1);
        });
        // Long captions and a text taller than a small screen.
        TAppDialogCheckState state = TAppDialogCheckState::dcsUnchecked;
        TAppDialog::ShowDialogEx(TMsgDlgType::mtWarning, "A heading",
                                 QStringLiteral("A long line of the message. ").repeated(200).toStdString(),
                                 {"Move the folder and everything in it", "Keep the folder where it is now", "Cancel"},
                                 1, "Do not show again", state, true);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QVERIFY(scrolls);
    }

    void deleteDialogFitsInEveryState()
    {
        TfmMain main;
        main.show();
        QVERIFY(SizeLikeTheUser(main));
        std::unique_ptr<TfmDeleteDialog> dlg(TfmDeleteDialog::Create(1000, {}, &main));
        dlg->show();
        QVERIFY(Settled(dlg.get()));
        QStringList faults = Faults(dlg.get());
        // An empty run ends at once; its details open below it.
        dlg->chkConfirm()->click();
        dlg->btnDeleteClick();
        QTRY_COMPARE(dlg->FormMode(), TDeleteFormMode::fmDone);
        dlg->btnDetails()->setVisible(true);
        dlg->btnDetailsClick();
        QVERIFY(Settled(dlg.get()));
        faults << Faults(dlg.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    void folderPickersFit()
    {
        TfmMain main;
        main.show();
        QVERIFY(SizeLikeTheUser(main));
        QStringList faults{QStringLiteral("never opened")};
        WhenModalOpen([&](QDialog* aDlg) {
            faults = Faults(aDlg);
            aDlg->reject();
        });
        std::vector<std::string> folders;
        SelectFolders(&main, "Select one or more folders", QDir::homePath().toStdString(), folders, true);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));

        faults = QStringList{QStringLiteral("never opened")};
        WhenModalOpen([&](QDialog* aDlg) {
            faults = Faults(aDlg);
            aDlg->reject();
        });
        int option = 0;
        std::string folder;
        PickKnownFolderLocation(&main, "Documents", option, folder);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }
};

QUARVEL_UI_TEST_MAIN(TSmallAndScaledTest)
#include "SmallAndScaledTest.moc"
