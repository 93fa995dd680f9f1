// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DeleteDialog.h"

#include "common/GradientButton.h"
#include "common/SvgPicture.h"
#include "common/Tr.h"
#include "common/TranslationSupport.h"
#include "common/UiTranslation.h"
#include "scan/FormatSize.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <cmath>

namespace {

constexpr int kWidth = 531;
constexpr int kMargin = 25;
constexpr int kTextLeft = 150;
// 531 - 150 - 25 = 356 pixels: the column, right of the picture, that holds the message, the note,
// the check box and the counters.
constexpr int kTextWidth = kWidth - kTextLeft - kMargin;
constexpr int kButtonHeight = 40;
constexpr int kCheckHeight = 24;
constexpr int kMessageGap = 10; // between the question and the warning
constexpr int kCheckGap = 15;   // between the warning and the check box
// Added to the message and note heights to give the confirmation height: 25 top margin, 10 and 15
// gaps, the 24-pixel check box, 42 pixels of space, the 40-pixel button and the 25 bottom margin
// add up to 181.
constexpr int kConfirmExtra = 181;
constexpr int kDeletingHeight = 246;
constexpr int kCompletedHeight = 326;
constexpr int kOperationHeight = 34;
constexpr int kStatsTop = 50;
constexpr int kStatsRow = 30;
constexpr int kValueWidth = 110;
constexpr int kSpinnerSize = 36;

// Plain text, so a translated string is never read as rich-text markup.
QLabel* MakeLabel(QWidget* aParent, const char* aName)
{
    auto* label = new QLabel(aParent);
    label->setObjectName(QString::fromLatin1(aName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Polishing first applies the style sheet's font before the height is measured; an empty label
// takes no height at all.
int TextHeight(QLabel* aLabel, int aWidth)
{
    aLabel->ensurePolished();
    return aLabel->text().isEmpty() ? 0 : aLabel->heightForWidth(aWidth);
}

} // namespace

// The busy indicator: a ring of twelve strokes whose brightest stroke goes round.
class TDeleteSpinner : public QWidget {
public:
    explicit TDeleteSpinner(QWidget* aParent) : QWidget(aParent), FTimer(new QTimer(this))
    {
        FTimer->setInterval(80);
        connect(FTimer, &QTimer::timeout, this, [this] {
            // FStep cycles 0 to 11 and marks the brightest stroke.
            FStep = (FStep + 1) % kStrokes;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is shown, so a hidden spinner schedules no repaints.
    void showEvent(QShowEvent*) override { FTimer->start(); }
    void hideEvent(QHideEvent*) override { FTimer->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(width(), height());
        p.translate(width() / 2.0, height() / 2.0);
        QPen pen;
        // For the 36-pixel spinner the stroke is 3 pixels wide and runs from 9 to 16.2 pixels out
        // from the centre.
        pen.setWidthF(side / 12.0);
        pen.setCapStyle(Qt::RoundCap);
        for (int i = 0; i < kStrokes; ++i) {
            // How many steps ago stroke i was brightest: with FStep 3 and i 5, (3 - 5 + 12) % 12 =
            // 10.
            const int age = (FStep - i + kStrokes) % kStrokes;
            QColor c(0xE0, 0xE4, 0xEA);
            // Opacity falls evenly from 1.0 at age 0 to 0.2 at age 11 (1 - 0.8 * 11 / 11).
            c.setAlphaF(1.0 - 0.8 * age / (kStrokes - 1));
            pen.setColor(c);
            p.setPen(pen);
            p.save();
            p.rotate(360.0 * i / kStrokes);
            p.drawLine(QPointF(0, -side * 0.25), QPointF(0, -side * 0.45));
            p.restore();
        }
    }

private:
    static constexpr int kStrokes = 12;
    QTimer* FTimer;
    int FStep = 0;
};

TfmDeleteDialog::TfmDeleteDialog(QWidget* aParent) : QDialog(aParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmDeleteDialog"));
    setAttribute(Qt::WA_StyledBackground, true);
    setModal(true);

    // The 100-pixel-wide picture at x 25 ends at 125, short of the text column at kTextLeft.
    FimgTrash = new TSvgPicture(QStringLiteral(":/images/trash.svg"), this);
    FimgTrash->setObjectName(QStringLiteral("imgTrash"));
    FimgTrash->setGeometry(kMargin, kMargin, 100, 110);

    FbtnClose = new QPushButton(QStringLiteral("X"), this);
    FbtnClose->setObjectName(QStringLiteral("btnClose"));
    FbtnClose->setCursor(Qt::PointingHandCursor);
    FbtnClose->setFocusPolicy(Qt::NoFocus);
    // With no focus and no auto-default, Enter in the dialog never presses the close button.
    FbtnClose->setAutoDefault(false);
    connect(FbtnClose, &QPushButton::clicked, this, &TfmDeleteDialog::btnCloseClick);

    FltMessage = new QWidget(this);
    FltMessage->setObjectName(QStringLiteral("ltMessage"));
    FtxtMessage = MakeLabel(FltMessage, "txtMessage");
    FtxtMessage->setWordWrap(true);
    FtxtNote = MakeLabel(FltMessage, "txtNote");
    FtxtNote->setWordWrap(true);
    FchkConfirm = new QCheckBox(QStringLiteral("I have read and understood the above"), FltMessage);
    FchkConfirm->setObjectName(QStringLiteral("chkConfirm"));
    FchkConfirm->setCursor(Qt::PointingHandCursor);
    SetAutoTranslate(FchkConfirm, true);
    connect(FchkConfirm, &QCheckBox::toggled, this, &TfmDeleteDialog::chkConfirmChange);

    FltProgress = new QWidget(this);
    FltProgress->setObjectName(QStringLiteral("ltProgress"));
    FtxtOperation = MakeLabel(FltProgress, "txtOperation");
    FgplStats = new QWidget(FltProgress);
    FgplStats->setObjectName(QStringLiteral("gplStats"));
    // Builds one counter row: a name label 246 pixels wide (356 - 110) and a right-aligned value
    // 110 pixels wide, both at y = aRow * 30, so the third row sits at y 60.
    const auto row = [this](const char* aName, const char* aValueName, int aRow, QLabel*& aValue) {
        QLabel* name = MakeLabel(FgplStats, aName);
        name->setGeometry(0, aRow * kStatsRow, kTextWidth - kValueWidth, kStatsRow);
        aValue = MakeLabel(FgplStats, aValueName);
        aValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        aValue->setGeometry(kTextWidth - kValueWidth, aRow * kStatsRow, kValueWidth, kStatsRow);
        aValue->setText(QStringLiteral("0"));
        SetNoTranslate(aValue, true);
        return name;
    };
    FtxtTotal = row("txtTotal", "txtTotalValue", 0, FtxtTotalValue);
    FtxtDeleted = row("txtDeleted", "txtDeletedValue", 1, FtxtDeletedValue);
    FtxtErrors = row("txtErrors", "txtErrorsValue", 2, FtxtErrorsValue);

    FbtnDelete = new TGradientButton(this);
    FbtnDelete->setObjectName(QStringLiteral("btnDelete"));
    // The caption label lives inside the button; Create later sizes each button from its caption's
    // text.
    FtxtDelete = FbtnDelete->Caption();
    FtxtDelete->setObjectName(QStringLiteral("txtDelete"));
    connect(FbtnDelete, &TGradientButton::clicked, this, &TfmDeleteDialog::btnDeleteClick);

    FbtnRescan = new TGradientButton(this);
    FbtnRescan->setObjectName(QStringLiteral("btnRescan"));
    FtxtContinue = FbtnRescan->Caption();
    FtxtContinue->setObjectName(QStringLiteral("txtContinue"));
    connect(FbtnRescan, &TGradientButton::clicked, this, &TfmDeleteDialog::btnRescanClick);

    FAniIndicator = new TDeleteSpinner(this);
    FAniIndicator->setObjectName(QStringLiteral("AniIndicator"));

    // Closing the main window must not leave the worker deleting behind it.
    if (aParent) {
        // window() is the top-level window, so its closing is seen even when aParent is a child
        // widget.
        FOwnerWindow = aParent->window();
        FOwnerWindow->installEventFilter(this);
    }
}

TfmDeleteDialog::~TfmDeleteDialog()
{
    // The filter goes first, so no close event reaches a dialog that is being torn down.
    if (FOwnerWindow)
        FOwnerWindow->removeEventFilter(this);
    // A thread still joinable here was never ended by DeleteThreadTerminate; it uses this dialog
    // and must be stopped and joined before the members it reads are destroyed.
    if (FThread.joinable()) {
        FWorker->RequestStop();
        FThread.join();
    }
}

QWidget* TfmDeleteDialog::btnDelete() const { return FbtnDelete; }
QWidget* TfmDeleteDialog::btnRescan() const { return FbtnRescan; }
QWidget* TfmDeleteDialog::AniIndicator() const { return FAniIndicator; }

TfmDeleteDialog* TfmDeleteDialog::Create(std::int64_t aTotalSize, const std::vector<std::string>& aItems,
                                         QWidget* aParent)
{
    auto* dlg = new TfmDeleteDialog(aParent);
    // The list is copied now and handed to the worker only when Delete is clicked.
    dlg->FItems = aItems;
    dlg->FtxtMessage->setText(Tr("Do you want to permanently delete all collected items?") + QStringLiteral("\n") +
                              Tr("This will free up to %s of your disk space.")
                                  .replace(QStringLiteral("%s"), QString::fromStdString(FormatSize(aTotalSize))));
    dlg->FtxtDelete->setText(Tr("Delete permanently"));
    dlg->FtxtNote->setText(Tr("NOTE: This operation cannot be undone"));
    dlg->FtxtContinue->setText(Tr("Rescan"));
    dlg->FtxtTotal->setText(Tr("Total files"));
    dlg->FtxtDeleted->setText(Tr("Deleted successfully"));
    dlg->FtxtErrors->setText(Tr("Errors"));
    dlg->ensurePolished();
    // Each button is sized after its translated caption is set: the caption's width plus 40
    // pixels, 40 pixels high.
    for (QLabel* caption : {dlg->FtxtDelete, dlg->FtxtContinue}) {
        caption->ensurePolished();
        caption->parentWidget()->setFixedSize(caption->fontMetrics().horizontalAdvance(caption->text()) + 40,
                                              kButtonHeight);
    }
    // Delete stays disabled until the check box is ticked (chkConfirmChange).
    dlg->FbtnDelete->setEnabled(false);
    // FFormMode starts at 0, so this call is never skipped and it lays out and centres the dialog
    // for the first time.
    dlg->SetFormMode(1);
    return dlg;
}

int TfmDeleteDialog::ShowDeleteDialog(std::int64_t aTotalSize, const std::vector<std::string>& aItems, QWidget* aParent)
{
    // The QPointer turns null if the dialog is destroyed while exec runs, so the code below never
    // touches a freed dialog.
    QPointer<TfmDeleteDialog> dlg = Create(aTotalSize, aItems, aParent);
    const int result = dlg->exec();
    if (!dlg)
        return kDeleteDialogClosed; // its window went away with the main window
    // Deleting here runs the destructor, which joins any thread still running.
    delete dlg.data();
    // Any result other than Rescan is reported as Closed.
    return result == kDeleteDialogRescan ? kDeleteDialogRescan : kDeleteDialogClosed;
}

void TfmDeleteDialog::SetFormMode(int aMode)
{
    // Skipping an unchanged mode avoids re-laying out and re-centring the dialog.
    if (aMode == FFormMode)
        return;
    FFormMode = aMode;
    FbtnClose->setVisible(aMode == 1);
    FltMessage->setVisible(aMode == 1);
    FbtnDelete->setVisible(aMode == 1);
    FltProgress->setVisible(aMode == 2 || aMode == 3);
    FAniIndicator->setVisible(aMode == 2);
    FbtnRescan->setVisible(aMode == 3);
    if (aMode == 2)
        FtxtOperation->setText(Tr("Deleting files ..."));
    else if (aMode == 3)
        FtxtOperation->setText(Tr("Operation completed"));
    PlaceParts();
    CenterOverMainWindow();
}

void TfmDeleteDialog::PlaceParts()
{
    // Every part is placed in every mode and only visibility differs; the deleting state keeps the
    // fixed 246 height.
    int height = kDeletingHeight;
    if (FFormMode == 1) {
        const int message = TextHeight(FtxtMessage, kTextWidth);
        const int note = TextHeight(FtxtNote, kTextWidth);
        // With a 40-pixel message and a 20-pixel note the dialog is 40 + 20 + 181 = 241 high, and
        // the button sits at y 241 - 25 - 40 = 176.
        height = message + note + kConfirmExtra;
        FtxtMessage->setGeometry(0, 0, kTextWidth, message);
        FtxtNote->setGeometry(0, message + kMessageGap, kTextWidth, note);
        FchkConfirm->setGeometry(0, message + kMessageGap + note + kCheckGap, kTextWidth, kCheckHeight);
        FltMessage->setGeometry(kTextLeft, kMargin, kTextWidth,
                                message + kMessageGap + note + kCheckGap + kCheckHeight);
    } else if (FFormMode == 3) {
        height = kCompletedHeight;
    }
    FbtnClose->setGeometry(kWidth - 40, 5, 35, 30);
    FltProgress->setGeometry(kTextLeft, kMargin, kTextWidth, kStatsTop + 3 * kStatsRow);
    FtxtOperation->setGeometry(0, 0, kTextWidth, kOperationHeight);
    FgplStats->setGeometry(0, kStatsTop, kTextWidth, 3 * kStatsRow);
    // The spinner is centred in the text column below the counters: x = 150 + (356 - 36) / 2 =
    // 310, y = 25 + 50 + 90 + 20 = 185.
    FAniIndicator->setGeometry(kTextLeft + (kTextWidth - kSpinnerSize) / 2, kMargin + kStatsTop + 3 * kStatsRow + 20,
                               kSpinnerSize, kSpinnerSize);
    for (QWidget* button : {static_cast<QWidget*>(FbtnDelete), static_cast<QWidget*>(FbtnRescan)})
        button->move(kWidth - kMargin - button->width(), height - kMargin - kButtonHeight);
    setFixedSize(kWidth, height);
}

void TfmDeleteDialog::CenterOverMainWindow()
{
    if (!FOwnerWindow)
        return;
    // Centred over the main window's frame, title bar included, rather than over the screen.
    const QRect main = FOwnerWindow->frameGeometry();
    move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
}

void TfmDeleteDialog::chkConfirmChange() { FbtnDelete->setEnabled(FchkConfirm->isChecked()); }

void TfmDeleteDialog::btnDeleteClick()
{
    // Guards against a call while the box is unticked, outside the confirmation state or while a
    // run is still going.
    if (FFormMode != 1 || !FchkConfirm->isChecked() || FThread.joinable())
        return;
    SetFormMode(2);
    // A new worker for each run, working on its own copy of the items.
    FWorker = std::make_unique<TDeleteWorker>(FItems);
    // The counters are copied into queued calls: the worker never waits for this thread, and a
    // call that arrives after the dialog has gone is dropped with it.
    FWorker->SetProgress([this](const TDeleteCounters& aCounters) {
        QMetaObject::invokeMethod(
            this,
            [this, aCounters] {
                // One that arrives after the run was ended and counted in full is out of date.
                if (FThread.joinable())
                    UpdateStats(aCounters);
            },
            Qt::QueuedConnection);
    });
    if (FWorkerHook)
        FWorker->SetBeforeFileHook(FWorkerHook);
    FTimer.start();
    // The thread captures this; StopWorker, DeleteThreadTerminate or the destructor joins it
    // before the dialog is gone.
    FThread = std::thread([this] {
        FWorker->DeleteItems();
        // The end of the run is reported back to the GUI thread, which does the join.
        QMetaObject::invokeMethod(
            this, [this] { DeleteThreadTerminate(); }, Qt::QueuedConnection);
    });
}

void TfmDeleteDialog::UpdateStats(const TDeleteCounters& aCounters)
{
    FTotal = aCounters.FTotal;
    FSuccess = aCounters.FSuccess;
    FErrors = aCounters.FErrors;
    FtxtTotalValue->setText(QString::number(FTotal));
    FtxtDeletedValue->setText(QString::number(FSuccess));
    FtxtErrorsValue->setText(QString::number(FErrors));
}

void TfmDeleteDialog::DeleteThreadTerminate()
{
    // The join blocks the GUI thread only until the worker returns, which it is already doing when
    // this queued call arrives.
    if (!FThread.joinable())
        return; // already ended by StopWorker
    FThread.join();
    FTimer.invalidate();
    // Taken from the worker after the join, since queued progress updates can lag behind the final
    // counts.
    UpdateStats(FWorker->Counters());
    SetFormMode(3);
}

void TfmDeleteDialog::StopWorker()
{
    if (!FThread.joinable())
        return;
    // After the stop request, DeleteThreadTerminate blocks until the worker reaches its next file
    // boundary; the worker's own queued call arrives later and returns early.
    FWorker->RequestStop();
    DeleteThreadTerminate();
}

void TfmDeleteDialog::CloseWith(int aResult)
{
    // Set before done() so that closeEvent and reject let this close through.
    FClosing = true;
    done(aResult);
}

void TfmDeleteDialog::btnRescanClick()
{
    // Only the completed state has a Rescan to act on.
    if (FFormMode == 3)
        CloseWith(kDeleteDialogRescan);
}

void TfmDeleteDialog::btnCloseClick()
{
    // Only from the confirmation state, before any run has started.
    if (!FTimer.isValid() && FFormMode == 1)
        CloseWith(kDeleteDialogClosed);
}

void TfmDeleteDialog::closeEvent(QCloseEvent* aEvent)
{
    // Only "X" and "Rescan" end the dialog; Alt+F4 and the window manager's close are refused.
    if (FClosing)
        aEvent->accept();
    else
        aEvent->ignore();
}

void TfmDeleteDialog::reject()
{
    // Escape asks QDialog to reject: refused in every state.
    if (FClosing)
        QDialog::reject();
}

bool TfmDeleteDialog::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == FOwnerWindow && aEvent->type() == QEvent::Close && isVisible()) {
        // The main window closes: a run stops at its next file boundary, its counts complete.
        StopWorker();
        CloseWith(kDeleteDialogClosed);
    }
    // The event is passed on, not consumed, so the main window still closes.
    return QDialog::eventFilter(aWatched, aEvent);
}
