// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/DeleteDialog.h"

#include "engine/core/TranslationSupport.h"
#include "engine/results/DeleteReport.h"
#include "engine/scan/FileIndex.h"
#include "engine/scan/FormatSize.h"
#include "platform/MathUtil.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/SvgPicture.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiThread.h"
#include "ui/kit/UiTranslation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// QDialog's result codes for the two ways out.
constexpr int kClosedCode = 8;
constexpr int kRescanCode = 11;

constexpr int kWidth = 531;
constexpr int kMargin = 25;
constexpr int kTextLeft = 150;
constexpr int kTextWidth = kWidth - kTextLeft - kMargin;
constexpr int kButtonHeight = 40;
constexpr int kCheckHeight = 24;
constexpr int kMessageGap = 10; // between the question and the warning
constexpr int kCheckGap = 15;   // between the warning and the check box
constexpr int kWaysGap = 12;    // between the check box and the note on the two ways
constexpr int kMinHeight = 245;
constexpr int kButtonGap = 10;
constexpr int kOperationHeight = 34;
constexpr int kBarTop = 42;
constexpr int kBarHeight = 8;
constexpr int kDoneTop = 54;
constexpr int kDoneHeight = 22;
constexpr int kStatsTop = 84;
constexpr int kStatsRow = 30;
constexpr int kProgressHeight = kStatsTop + 3 * kStatsRow;
constexpr int kRunHeight = kMargin + kProgressHeight + 20 + kButtonHeight + kMargin;
constexpr int kDetailsHeight = 180;
constexpr int kValueWidth = 130;
constexpr int kSpinnerSize = 32;
constexpr int kProgressSteps = 1000;

QLabel* MakeLabel(QWidget* aParent, const char* aName)
{
    auto* label = new QLabel(aParent);
    label->setObjectName(QString::fromLatin1(aName));
    label->setTextFormat(Qt::PlainText);
    return label;
}

int TextHeight(QLabel* aLabel, int aWidth)
{
    aLabel->ensurePolished();
    return aLabel->text().isEmpty() ? 0 : aLabel->heightForWidth(aWidth);
}

TGradientButton* MakeButton(QWidget* aParent, const char* aName, QLabel** aCaption = nullptr)
{
    auto* button = new TGradientButton(aParent);
    button->setObjectName(QString::fromLatin1(aName));
    QLabel* caption = button->Caption();
    caption->setObjectName(QStringLiteral("txt") + QString::fromLatin1(aName + 3));
    if (aCaption)
        *aCaption = caption;
    return button;
}

constexpr int kButtonTextPadding = 40;
constexpr int kMinDetailsHeight = 60;
const char* const kFullCaption = "qrvCaption";

// A button's width for its whole caption: the caption plus kButtonTextPadding.
int NaturalButtonWidth(TGradientButton* aButton)
{
    QLabel* caption = aButton->Caption();
    caption->ensurePolished();
    const QVariant full = aButton->property(kFullCaption);
    const QString text = full.isValid() ? full.toString() : caption->text();
    return caption->fontMetrics().horizontalAdvance(text) + kButtonTextPadding;
}

// Sets a button's caption (remembered whole, for cutting it later) and fits the button to it.
void SetButtonCaption(TGradientButton* aButton, const QString& aText)
{
    aButton->setProperty(kFullCaption, aText);
    aButton->setAccessibleName(aText);
    aButton->Caption()->setText(aText);
    aButton->setToolTip(QString());
    aButton->setFixedSize(NaturalButtonWidth(aButton), kButtonHeight);
}

// A button aWidth wide, at most its natural width (that when aWidth is negative); a caption that does not fit is cut at
// its end and shown whole in the tool tip.
void FitButton(TGradientButton* aButton, int aWidth = -1)
{
    const int natural = NaturalButtonWidth(aButton);
    const int w = aWidth < 0 ? natural : std::min(aWidth, natural);
    QLabel* caption = aButton->Caption();
    const QVariant full = aButton->property(kFullCaption);
    const QString text = full.isValid() ? full.toString() : caption->text();
    const QString shown = w >= natural
        ? text
        : caption->fontMetrics().elidedText(text, Qt::ElideRight, std::max(0, w - kButtonTextPadding));
    caption->setText(shown);
    aButton->setToolTip(shown == text ? QString() : text);
    aButton->setFixedSize(w, kButtonHeight);
}

QString Count(std::int64_t aValue)
{
    return QString::fromStdString(FormatCount(static_cast<std::uint64_t>(std::max<std::int64_t>(aValue, 0))));
}

} // namespace

// The "X": text in the style sheet's look, with the program's focus ring while it has the
// keyboard focus. Enter takes it as Space does; the dialog itself has no default button, so Enter
// elsewhere closes nothing.
class TDeleteCloseButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* aEvent) override
    {
        QPushButton::paintEvent(aEvent);
        if (!hasFocus())
            return;
        QPainter p(this);
        DrawFocusRing(p, QRectF(rect()), 4);
    }
    void keyPressEvent(QKeyEvent* aEvent) override
    {
        if ((aEvent->key() == Qt::Key_Return || aEvent->key() == Qt::Key_Enter) &&
            (aEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            aEvent->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(aEvent);
    }
};

// The busy indicator: a ring of twelve strokes whose brightest stroke goes round.
class TDeleteSpinner : public QWidget {
public:
    explicit TDeleteSpinner(QWidget* aParent) : QWidget(aParent), FTimer(new QTimer(this))
    {
        FTimer->setInterval(80);
        connect(FTimer, &QTimer::timeout, this, [this] {
            FStep = (FStep + 1) % kStrokes;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { FTimer->start(); }
    void hideEvent(QHideEvent*) override { FTimer->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double side = std::min(width(), height());
        p.translate(width() / 2.0, height() / 2.0);
        QPen pen;
        pen.setWidthF(side / 12.0);
        pen.setCapStyle(Qt::RoundCap);
        for (int i = 0; i < kStrokes; ++i) {
            const int age = (FStep - i + kStrokes) % kStrokes;
            QColor c(0xE0, 0xE4, 0xEA);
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

    FimgTrash = new TSvgPicture(QStringLiteral(":/images/trash.svg"), this);
    FimgTrash->setObjectName(QStringLiteral("imgTrash"));
    FimgTrash->setGeometry(kMargin, kMargin, 100, 110);

    // The way out without deleting, for the keyboard too: first in the Tab order (it stands at
    // the top), though the focus starts on the check box.
    FbtnClose = new TDeleteCloseButton(QStringLiteral("X"), this);
    FbtnClose->setObjectName(QStringLiteral("btnClose"));
    FbtnClose->setCursor(Qt::PointingHandCursor);
    FbtnClose->setFocusPolicy(Qt::StrongFocus);
    FbtnClose->setAutoDefault(false);
    FbtnClose->setAccessibleName(Tr("Close"));
    connect(FbtnClose, &QPushButton::clicked, this, &TfmDeleteDialog::btnCloseClick);

    BuildMessagePanel();
    BuildProgressPanel();

    FbtnDelete = MakeButton(this, "btnDelete", &FtxtDelete);
    connect(FbtnDelete, &TGradientButton::clicked, this, &TfmDeleteDialog::btnDeleteClick);
    FbtnTrash = MakeButton(this, "btnTrash");
    connect(FbtnTrash, &TGradientButton::clicked, this, &TfmDeleteDialog::btnTrashClick);
    FbtnStop = MakeButton(this, "btnStop");
    connect(FbtnStop, &TGradientButton::clicked, this, &TfmDeleteDialog::btnStopClick);
    FbtnDetails = MakeButton(this, "btnDetails");
    connect(FbtnDetails, &TGradientButton::clicked, this, &TfmDeleteDialog::btnDetailsClick);
    FbtnRescan = MakeButton(this, "btnRescan", &FtxtContinue);
    FtxtContinue->setObjectName(QStringLiteral("txtContinue"));
    connect(FbtnRescan, &TGradientButton::clicked, this, &TfmDeleteDialog::btnRescanClick);

    // Every failure, to read, select and copy.
    FtxtDetails = new QPlainTextEdit(this);
    FtxtDetails->setObjectName(QStringLiteral("txtDetails"));
    FtxtDetails->setReadOnly(true);
    FtxtDetails->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    FtxtDetails->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FtxtDetails->hide();

    FAniIndicator = new TDeleteSpinner(this);
    FAniIndicator->setObjectName(QStringLiteral("AniIndicator"));

    // Closing the main window must not leave the worker deleting behind it.
    if (aParent) {
        FOwnerWindow = aParent->window();
        FOwnerWindow->installEventFilter(this);
    }
}

// What is to be deleted, the confirmation and the two ways.
void TfmDeleteDialog::BuildMessagePanel()
{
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
    FtxtWays = MakeLabel(FltMessage, "txtWays");
    FtxtWays->setWordWrap(true);
}

// The run: what is being done, its bar and its figures.
void TfmDeleteDialog::BuildProgressPanel()
{
    FltProgress = new QWidget(this);
    FltProgress->setObjectName(QStringLiteral("ltProgress"));
    FtxtOperation = MakeLabel(FltProgress, "txtOperation");
    FpbDone = new QProgressBar(FltProgress);
    FpbDone->setObjectName(QStringLiteral("pbDone"));
    FpbDone->setRange(0, kProgressSteps);
    FpbDone->setTextVisible(false);
    FtxtDone = MakeLabel(FltProgress, "txtDone");
    FtxtDone->setWordWrap(true);
    SetNoTranslate(FtxtDone, true);
    FgplStats = new QWidget(FltProgress);
    FgplStats->setObjectName(QStringLiteral("gplStats"));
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
}

TfmDeleteDialog::~TfmDeleteDialog()
{
    FWeighStop->store(true, std::memory_order_relaxed);
    if (FOwnerWindow)
        FOwnerWindow->removeEventFilter(this);
    if (FThread.joinable()) {
        FWorker->RequestStop();
        FThread.join();
    }
}

QWidget* TfmDeleteDialog::btnDelete() const { return FbtnDelete; }
QWidget* TfmDeleteDialog::btnTrash() const { return FbtnTrash; }
QWidget* TfmDeleteDialog::btnStop() const { return FbtnStop; }
QWidget* TfmDeleteDialog::btnDetails() const { return FbtnDetails; }
QWidget* TfmDeleteDialog::btnRescan() const { return FbtnRescan; }
QWidget* TfmDeleteDialog::AniIndicator() const { return FAniIndicator; }

QString TfmDeleteDialog::FreedSpaceText(const TDeleteTotal& aTotal, const std::vector<TDeleteItem>& aItems,
                                        const TLeftOutWeight* aLeftOut)
{
    const bool leftOut = aLeftOut && aLeftOut->Places > 0;
    // A collected file is deleted as the scan counted it; only a folder holds uncounted files.
    const bool foldersHoldMore = leftOut ||
        (aTotal.ScanHadSizeLimit &&
         std::any_of(aItems.begin(), aItems.end(), [](const TDeleteItem& aItem) { return aItem.IsFolder; }));
    const std::int64_t size = leftOut ? SaturatedAdd(aTotal.Size, aLeftOut->Bytes) : aTotal.Size;
    const QString text = foldersHoldMore ? Tr("This will free at least %s of your disk space.")
                                         : Tr("This will free up to %s of your disk space.");
    QString freed = QString(text).replace(QStringLiteral("%s"), QString::fromStdString(FormatSize(size)));
    if (!leftOut)
        return freed;
    QStringList names;
    for (const std::string& name : aLeftOut->Names)
        names << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QString list =
        names.join(QStringLiteral(", ")) + (aLeftOut->MoreNames ? QStringLiteral("\u2026") : QString());
    const QString also = aLeftOut->Stopped
        ? Tr("It also takes what the scan rules left out, which could not be weighed: %1").arg(list)
        : Tr("That includes %1 that the scan rules left out: %2")
              .arg(QString::fromStdString(FormatSize(aLeftOut->Bytes)), list);
    return freed + QStringLiteral("\n") + also;
}

// The question and what the deletion frees, or that this is still being weighed.
void TfmDeleteDialog::ShowQuestion()
{
    const QString freed = FWeighing ? Tr("Weighing what the scan rules left out in the collected items ...")
                                    : FreedSpaceText(FAnnounced, FItems, FLeftOut.Places > 0 ? &FLeftOut : nullptr);
    FtxtMessage->setText(Tr("Do you want to delete all collected items?") + QStringLiteral("\n") + freed);
}

void TfmDeleteDialog::EnableWays()
{
    FbtnDelete->setEnabled(!FWeighing && FchkConfirm->isChecked());
    FbtnTrash->setEnabled(!FWeighing);
}

void TfmDeleteDialog::StartWeighing(const TDeleteTotal& aTotal)
{
    if (!aTotal.Record)
        return;
    std::vector<TLeftOutPlace> places = LeftOutPlaces(*aTotal.Record, FItems);
    if (places.empty())
        return; // nothing left out: the scan's figures are the whole story
    FWeighing = true;
    // The walks may meet a slow disk: the dialog never waits for them, and a result that comes
    // after it has gone is dropped.
    const TUiReceiver receiver(this);
    auto weigh = [this, receiver, stop = FWeighStop, places = std::move(places), count = FItems.size(),
                  how = aTotal.Weigh] {
        auto weight = std::make_shared<TLeftOutWeight>();
        try {
            *weight = WeighLeftOut(places, count, how, *stop);
        } catch (const std::exception&) {
            // No memory for a walk: said as not weighed, never as nothing.
            *weight = TLeftOutWeight{};
            weight->ByItem.assign(count, 0);
            weight->Places = places.size();
            weight->Stopped = true;
        }
        receiver.Post([this, weight] { WeighingDone(std::move(*weight)); });
    };
    try {
        std::thread(weigh).detach();
    } catch (const std::exception&) {
        weigh(); // no thread to spare: weighed here, its result posted all the same
    }
}

void TfmDeleteDialog::WeighingDone(TLeftOutWeight aWeight)
{
    if (!FWeighing)
        return;
    FWeighing = false;
    FLeftOut = std::move(aWeight);
    // Moved to the trash, an item counts what it holds: with what the rules left out in it.
    for (std::size_t i = 0; i < FItems.size() && i < FLeftOut.ByItem.size(); ++i)
        FItems[i].Size = SaturatedAdd(FItems[i].Size, FLeftOut.ByItem[i]);
    FCollectedSize = SaturatedAdd(FCollectedSize, FLeftOut.Bytes);
    ShowQuestion();
    EnableWays();
    PlaceParts();
    CenterOverMainWindow();
}

void TfmDeleteDialog::StopWeighing()
{
    FWeighStop->store(true, std::memory_order_relaxed);
    FWeighing = false;
}

TfmDeleteDialog* TfmDeleteDialog::Create(const TDeleteTotal& aTotal, const std::vector<TDeleteItem>& aItems,
                                         QWidget* aParent)
{
    auto* dlg = new TfmDeleteDialog(aParent);
    dlg->FItems = aItems;
    dlg->FCollectedSize = aTotal.Size;
    dlg->FAnnounced = aTotal;
    dlg->StartWeighing(aTotal);
    dlg->ShowQuestion();
    SetButtonCaption(dlg->FbtnDelete, Tr("Delete permanently"));
    // Of the two ways, only the first cannot be undone.
    dlg->FtxtNote->setText(Tr("NOTE: \"Delete permanently\" cannot be undone"));
    dlg->FtxtWays->setText(Tr("\"Delete permanently\" deletes every file of the collected items and keeps their "
                              "folders. \"Move to Trash\" moves each collected item there whole, so that it can be "
                              "restored."));
    SetButtonCaption(dlg->FbtnTrash, Tr("Move to Trash"));
    SetButtonCaption(dlg->FbtnStop, Tr("Stop"));
    SetButtonCaption(dlg->FbtnDetails, Tr("Show details"));
    SetButtonCaption(dlg->FbtnRescan, Tr("Rescan"));
    dlg->FtxtErrors->setText(Tr("Errors"));
    dlg->ShowModeTexts(TDeleteMode::dmPermanent);
    dlg->ensurePolished();
    for (TGradientButton* button : {dlg->FbtnDelete, dlg->FbtnTrash, dlg->FbtnStop, dlg->FbtnDetails, dlg->FbtnRescan})
        FitButton(button);
    dlg->EnableWays();
    dlg->SetFormMode(TDeleteFormMode::fmConfirm);
    dlg->FchkConfirm->setFocus(Qt::OtherFocusReason); // what is to be done first
    return dlg;
}

TDeleteDialogResult TfmDeleteDialog::ShowDeleteDialog(const TDeleteTotal& aTotal,
                                                      const std::vector<TDeleteItem>& aItems, QWidget* aParent)
{
    QPointer<TfmDeleteDialog> dlg = Create(aTotal, aItems, aParent);
    const int result = dlg->exec();
    if (!dlg)
        return TDeleteDialogResult::drClosed; // its window went away with the main window
    delete dlg.data();
    return result == kRescanCode ? TDeleteDialogResult::drRescan : TDeleteDialogResult::drClosed;
}

void TfmDeleteDialog::ShowModeTexts(TDeleteMode aMode)
{
    const bool trash = aMode == TDeleteMode::dmTrash;
    FtxtTotal->setText(trash ? Tr("Total items") : Tr("Total files"));
    FtxtDeleted->setText(trash ? Tr("Moved to Trash") : Tr("Deleted successfully"));
}

void TfmDeleteDialog::SetFormMode(TDeleteFormMode aMode)
{
    if (aMode == FFormMode)
        return;
    FFormMode = aMode;
    FbtnClose->setVisible(aMode == TDeleteFormMode::fmConfirm);
    FltMessage->setVisible(aMode == TDeleteFormMode::fmConfirm);
    FbtnDelete->setVisible(aMode == TDeleteFormMode::fmConfirm);
    FbtnTrash->setVisible(aMode == TDeleteFormMode::fmConfirm);
    FltProgress->setVisible(aMode == TDeleteFormMode::fmRunning || aMode == TDeleteFormMode::fmDone);
    FAniIndicator->setVisible(aMode == TDeleteFormMode::fmRunning);
    FbtnStop->setVisible(aMode == TDeleteFormMode::fmRunning);
    FbtnRescan->setVisible(aMode == TDeleteFormMode::fmDone);
    FbtnDetails->setVisible(aMode == TDeleteFormMode::fmDone && FErrors > 0);
    FtxtDetails->setVisible(false);
    // A run that never started has nothing to count: its reason stands where the progress was.
    FpbDone->setVisible(FStartError.empty());
    FgplStats->setVisible(FStartError.empty());
    if (aMode == TDeleteFormMode::fmRunning) {
        FtxtOperation->setText(FMode == TDeleteMode::dmTrash ? Tr("Moving to Trash ...") : Tr("Deleting files ..."));
    } else if (aMode == TDeleteFormMode::fmDone) {
        if (!FStartError.empty()) {
            FtxtOperation->setText(Tr("The deletion could not be started"));
            FtxtDone->setText(QString::fromStdString(FStartError));
        } else if (FWorker) {
            FtxtOperation->setText(QString::fromStdString(DeleteOutcomeText(FWorker->EndReason(), Counters())));
            FtxtDetails->setPlainText(
                QString::fromStdString(DeleteFailureDetails(FWorker->Failures(), FWorker->DroppedFailures())));
        }
    }
    PlaceParts();
    CenterOverMainWindow();
}

void TfmDeleteDialog::PlaceParts()
{
    int height = kRunHeight;
    if (FFormMode == TDeleteFormMode::fmConfirm) {
        const int message = TextHeight(FtxtMessage, kTextWidth);
        const int note = TextHeight(FtxtNote, kTextWidth);
        const int ways = TextHeight(FtxtWays, kTextWidth);
        FtxtMessage->setGeometry(0, 0, kTextWidth, message);
        FtxtNote->setGeometry(0, message + kMessageGap, kTextWidth, note);
        const int check = message + kMessageGap + note + kCheckGap;
        FchkConfirm->setGeometry(0, check, kTextWidth, kCheckHeight);
        FtxtWays->setGeometry(0, check + kCheckHeight + kWaysGap, kTextWidth, ways);
        const int parts = check + kCheckHeight + kWaysGap + ways;
        FltMessage->setGeometry(kTextLeft, kMargin, kTextWidth, parts);
        height = std::max(kMinHeight, kMargin + parts + 20 + kButtonHeight + kMargin);
    }
    // The failures' box gives up height to keep the dialog on a small screen; it scrolls anyway.
    const QRect area = DialogWorkArea(this);
    int details = kDetailsHeight;
    if (FFormMode == TDeleteFormMode::fmDone && FtxtDetails->isVisibleTo(this)) {
        if (!area.isEmpty())
            details = std::clamp(area.height() - kRunHeight - kButtonGap, kMinDetailsHeight, kDetailsHeight);
        height = kRunHeight + details + kButtonGap;
    }
    // The buttons of the state in their natural widths; the dialog widens for them up to the
    // screen's work area, and below that they share the row with their captions cut.
    std::vector<TGradientButton*> row;
    int natural = 0;
    for (TGradientButton* button : {FbtnDelete, FbtnTrash, FbtnStop, FbtnRescan, FbtnDetails})
        if (button->isVisibleTo(this)) {
            row.push_back(button);
            natural += NaturalButtonWidth(button) + kButtonGap;
        }
    const int rowLeft = FFormMode == TDeleteFormMode::fmRunning ? kTextLeft + kSpinnerSize + kButtonGap : kMargin;
    int width = std::max(kWidth, rowLeft + natural - kButtonGap + kMargin);
    if (!area.isEmpty())
        width = std::min(width, area.width());
    const int room = width - rowLeft - kMargin - kButtonGap * (static_cast<int>(row.size()) - 1);
    const int wanted = natural - kButtonGap * static_cast<int>(row.size());
    for (TGradientButton* button : row)
        FitButton(button,
                  wanted > room && wanted > 0 ? NaturalButtonWidth(button) * std::max(0, room) / wanted
                                              : NaturalButtonWidth(button));
    FbtnClose->setGeometry(width - 40, 5, 35, 30);
    FltProgress->setGeometry(kTextLeft, kMargin, kTextWidth, kProgressHeight);
    FtxtOperation->setGeometry(0, 0, kTextWidth, kOperationHeight);
    FpbDone->setGeometry(0, kBarTop, kTextWidth, kBarHeight);
    FtxtDone->setGeometry(0, kDoneTop, kTextWidth, std::max(kDoneHeight, TextHeight(FtxtDone, kTextWidth)));
    FgplStats->setGeometry(0, kStatsTop, kTextWidth, 3 * kStatsRow);
    FtxtDetails->setGeometry(kMargin, kRunHeight - kMargin - kButtonHeight, width - 2 * kMargin, details);

    // The buttons of a state stand in a row at the bottom right, the main one rightmost.
    const int buttonTop = height - kMargin - kButtonHeight;
    int right = width - kMargin;
    for (TGradientButton* button : row) {
        button->move(right - button->width(), buttonTop);
        right -= button->width() + kButtonGap;
    }
    FAniIndicator->setGeometry(kTextLeft, buttonTop + (kButtonHeight - kSpinnerSize) / 2, kSpinnerSize, kSpinnerSize);
    setFixedSize(width, std::min(height, area.isEmpty() ? height : area.height()));
}

void TfmDeleteDialog::CenterOverMainWindow()
{
    if (!FOwnerWindow)
        return;
    const QRect main = FOwnerWindow->frameGeometry();
    move(main.left() + (main.width() - width()) / 2, main.top() + (main.height() - height()) / 2);
    FitIntoWorkArea(this); // over a main window partly off the screen, the dialog stays on it
}

void TfmDeleteDialog::chkConfirmChange() { EnableWays(); }

void TfmDeleteDialog::btnDeleteClick()
{
    if (FchkConfirm->isChecked())
        StartRun(TDeleteMode::dmPermanent);
}

void TfmDeleteDialog::btnTrashClick() { StartRun(TDeleteMode::dmTrash); }

void TfmDeleteDialog::StartRun(TDeleteMode aMode)
{
    // Not before what it takes is known in full.
    if (FFormMode != TDeleteFormMode::fmConfirm || FThread.joinable() || FWeighing)
        return;
    FMode = aMode;
    ShowModeTexts(aMode);
    FWorker = std::make_unique<TDeleteWorker>(FItems, aMode);
    ShowDone();
    SetFormMode(TDeleteFormMode::fmRunning);
    // The counters are copied into posted work: the worker never waits for this thread, and work
    // that arrives after the dialog has gone is dropped with it.
    const TUiReceiver receiver(this);
    FWorker->SetProgress([this, receiver](const TDeleteCounters& aCounters) {
        receiver.Post([this, aCounters] {
            // One that arrives after the run was ended and counted in full is out of date.
            if (FThread.joinable())
                UpdateStats(aCounters);
        });
    });
    if (FWorkerHook)
        FWorker->SetBeforeFileHook(FWorkerHook);
    FTimer.start();
    std::function<void()> run = [this, receiver] {
        FWorker->DeleteItems();
        receiver.Post([this] { DeleteThreadTerminate(); });
    };
    try {
        FThread = FThreadStarter ? FThreadStarter(std::move(run)) : std::thread(std::move(run));
    } catch (const std::exception& e) {
        // No thread to run it: nothing was touched, and the dialog must not wait for a run that
        // never comes.
        FTimer.invalidate();
        FStartError = e.what();
        LogDeleteNotStarted(FStartError);
        SetFormMode(TDeleteFormMode::fmDone);
    }
}

void TfmDeleteDialog::btnStopClick()
{
    if (FFormMode != TDeleteFormMode::fmRunning || !FThread.joinable())
        return;
    FWorker->RequestStop();
    FbtnStop->setEnabled(false);
    FtxtOperation->setText(Tr("Stopping ..."));
}

void TfmDeleteDialog::btnDetailsClick()
{
    if (FFormMode != TDeleteFormMode::fmDone)
        return;
    const bool show = !FtxtDetails->isVisibleTo(this);
    FtxtDetails->setVisible(show);
    SetButtonCaption(FbtnDetails, show ? Tr("Hide details") : Tr("Show details"));
    PlaceParts();
    CenterOverMainWindow();
}

void TfmDeleteDialog::UpdateStats(const TDeleteCounters& aCounters)
{
    FTotal = aCounters.FTotal;
    FSuccess = aCounters.FSuccess;
    FErrors = aCounters.FErrors;
    FBytes = aCounters.FBytes;
    FtxtTotalValue->setText(Count(FTotal));
    FtxtDeletedValue->setText(Count(FSuccess));
    FtxtErrorsValue->setText(Count(FErrors));
    ShowDone();
}

void TfmDeleteDialog::ShowDone()
{
    // Small files that the scan's size limit left out are deleted too, so the bytes done may pass
    // the announced total: the bar then stands full.
    const double share = FCollectedSize > 0 ? std::min(1.0, double(FBytes) / double(FCollectedSize)) : 0.0;
    FpbDone->setValue(FCollectedSize > 0 ? int(std::lround(share * kProgressSteps)) : 0);
    const QString done = QString::fromStdString(FormatSize(FBytes));
    const QString total = QString::fromStdString(FormatSize(FCollectedSize));
    const QString text = FMode == TDeleteMode::dmTrash ? Tr("%1 of %2 moved to Trash") : Tr("%1 of %2 freed");
    FtxtDone->setText(text.arg(done, total));
}

void TfmDeleteDialog::DeleteThreadTerminate()
{
    if (!FThread.joinable())
        return; // already ended by StopWorker
    FThread.join();
    FTimer.invalidate();
    UpdateStats(FWorker->Counters());
    SetFormMode(TDeleteFormMode::fmDone);
}

void TfmDeleteDialog::StopWorker()
{
    if (!FThread.joinable())
        return;
    FWorker->RequestStop();
    DeleteThreadTerminate();
}

void TfmDeleteDialog::CloseWith(int aResult)
{
    FClosing = true;
    done(aResult);
}

void TfmDeleteDialog::btnRescanClick()
{
    if (FFormMode == TDeleteFormMode::fmDone)
        CloseWith(kRescanCode);
}

void TfmDeleteDialog::btnCloseClick()
{
    if (!FTimer.isValid() && FFormMode == TDeleteFormMode::fmConfirm) {
        StopWeighing();
        CloseWith(kClosedCode);
    }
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
        StopWeighing();
        StopWorker();
        CloseWith(kClosedCode);
    }
    return QDialog::eventFilter(aWatched, aEvent);
}
