// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/folders/KnownFolderFrame.h"

#include "engine/core/BusyBar.h"
#include "engine/core/TranslationSupport.h"
#include "engine/folders/RelocateMessage.h"
#include "engine/scan/FormatSize.h"
#include "ui/folders/KnownFolderPicker.h"
#include "ui/kit/DesignFont.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/PathIcon.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiThread.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <limits>

namespace {

// Row geometry in pixels for a row kHeight (72) high: the 48-pixel picture is centred vertically
// at (72-48)/2 = 12, the text column starts to its right at 76, and the name and location lines
// sit at 13 and 38, each 21 high.
constexpr int kImageLeft = 14;
constexpr int kImageSize = 48;
constexpr int kTextLeft = 76;
constexpr int kNameTop = 13;
constexpr int kLocationTop = 38;
constexpr int kTextHeight = 21;
constexpr int kButtonHeight = 33;
constexpr int kRowGap = 3; // above and below the rounded background, so rows stand apart

// Every text of the row is a left-aligned, vertically centred plain-text label in the design font;
// plain text keeps a folder name or path that holds markup characters from being read as rich
// text.
QLabel* MakeText(QWidget* aParent, const char* aName, int aPixelSize)
{
    auto* label = new QLabel(aParent);
    label->setObjectName(QString::fromLatin1(aName));
    label->setFont(TahomaFont(aPixelSize));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// A band that sweeps across the button while the row's move runs: the drives list's busy bar,
// drawn over the whole button.
class TBusySweep : public QWidget {
public:
    // The timer is a child, so it stops and goes with the sweep; the sweep lets mouse events
    // through to the gradient button beneath it and stays hidden until SetRunning(true).
    explicit TBusySweep(QWidget* aParent) : QWidget(aParent), FTimer(new QTimer(this))
    {
        setObjectName(QStringLiteral("BusySweep"));
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        FTimer->setInterval(25);
        connect(FTimer, &QTimer::timeout, this, [this] {
            // Each 25 ms tick moves the bar's position on with Wrap and repaints.
            FPosition.Wrap();
            update();
        });
        hide();
    }
    void SetRunning(bool aRunning)
    {
        // The position is reset on both start and stop, so each move's sweep begins from the same
        // place.
        FPosition = {};
        setVisible(aRunning);
        if (aRunning)
            FTimer->start();
        else
            FTimer->stop();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the antialiased rounded clip lies on pixel centres.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // BusyBarMargins gives how much of the width lies left and right of the band at this step;
        // the band is what remains, never negative.
        const TBarMargins m = BusyBarMargins(FPosition.Index, static_cast<float>(r.width()));
        const QRectF band(r.left() + m.Left, r.top(), std::max<qreal>(0, r.width() - m.Left - m.Right), r.height());
        // A band under half a pixel wide would show nothing, so painting stops there.
        if (band.width() < 0.5)
            return;
        QPainterPath clip;
        // Clipping the band to a rounded rectangle of radius 4 keeps it inside the button's
        // rounded outline.
        clip.addRoundedRect(r, 4, 4);
        const TBarColours colours = BusyBarColours();
        // The gradient runs from From at the bottom to To at the top; at 0.75 opacity the gradient
        // button beneath still shows through.
        QLinearGradient g(band.bottomLeft(), band.topLeft());
        g.setColorAt(0, QColor::fromRgba(colours.From));
        g.setColorAt(1, QColor::fromRgba(colours.To));
        QPainterPath bar;
        bar.addRect(band);
        p.setOpacity(0.75);
        p.fillPath(bar.intersected(clip), g);
    }

private:
    QTimer* FTimer;
    TBusyBarPosition FPosition;
};

// How often the row reads the move's counts: often enough to see them move, never per file.
constexpr int kProgressInterval = 250;
// Pixels kept between the display name and the progress figures on the name's line.
constexpr int kProgressGap = 12;

} // namespace

// Written by the move's thread, read by the row's timer; each count on its own is enough to show.
struct TMoveCounts {
    // The last reported counts; with relaxed order a read pair may mix two reports, such as a new
    // Done with an old Total, which shows for one tick only.
    std::atomic<std::uint64_t> Done{0};
    std::atomic<std::uint64_t> Total{0};
};

// Empty sources are filled with the program's own functions, so every later call through FSources
// has a callable target.
TfrKnownFolderFrame::TfrKnownFolderFrame(QWidget* aParent, TKnownFolderRowSources aSources)
    : QWidget(aParent),
      FSources(std::move(aSources))
{
    if (!FSources.PickFolder)
        FSources.PickFolder = PickKnownFolderLocation;
    if (!FSources.Relocate)
        FSources.Relocate = [](const std::string& aGuid, bool aMoveContents, const std::string& aNewPath,
                               const TMoveProgress& aProgress) {
            return RelocateKnownFolder(aGuid, aMoveContents, aNewPath, aProgress);
        };
    if (!FSources.ShowMessage)
        FSources.ShowMessage = [](TMsgDlgType aType, const std::string& aText) {
            TAppDialog::ShowMsgDialog(aType, aText, {"OK"}, 1, false);
        };

    // The height is fixed at kHeight; the width follows the parent down to 400.
    setFixedHeight(kHeight);
    setMinimumWidth(400);

    FFolderImage = new QLabel(this);
    FFolderImage->setObjectName(QStringLiteral("FolderImage"));
    FFolderImage->setAlignment(Qt::AlignCenter);
    FFolderImage->setGeometry(kImageLeft, (kHeight - kImageSize) / 2, kImageSize, kImageSize);
    FtxtFolderName = MakeText(this, "txtFolderName", 13);
    FtxtDisplayName = MakeText(this, "txtDisplayName", 15);
    FtxtCurrentLocation = MakeText(this, "txtCurrentLocation", 13);
    FtxtCurrent = MakeText(this, "txtCurrent", 14);

    // The button is a plain container holding three stacked children that Relayout sizes alike:
    // the gradient button that takes clicks, the busy sweep over it, and on top the caption, which
    // lets clicks through. The shadow applies to the whole stack.
    FbtnChange = new QWidget(this);
    FbtnChange->setObjectName(QStringLiteral("btnChange"));
    auto* shadow = new QGraphicsDropShadowEffect(FbtnChange);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1.5);
    shadow->setColor(QColor(0, 0, 0, 150));
    FbtnChange->setGraphicsEffect(shadow);
    Fscanbtn = new TGradientButton(FbtnChange);
    Fscanbtn->setObjectName(QStringLiteral("scanbtn"));
    FBusySweep = new TBusySweep(FbtnChange);
    Fbtntext = MakeText(FbtnChange, "btntext", 16);
    Fbtntext->setAlignment(Qt::AlignCenter);
    Fbtntext->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // The progress figures stay hidden until a move reports a total, and their timer starts only
    // with a move.
    FtxtProgress = MakeText(this, "txtProgress", 13);
    FtxtProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FtxtProgress->hide();
    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(kProgressInterval);
    connect(FProgressTimer, &QTimer::timeout, this, &TfrKnownFolderFrame::ShowMoveProgress);

    connect(Fscanbtn, &QAbstractButton::clicked, this, &TfrKnownFolderFrame::btnChangeClick);
    // Relayout depends on FLabelWidth and FButtonWidth, and both are set here before the row is
    // first laid out.
    UpdateTranslation(LabelColumnWidth());
}

TfrKnownFolderFrame::~TfrKnownFolderFrame()
{
    if (FMoveThread.joinable())
        FMoveThread.join(); // what it posted is dropped with the row
}

// Copies the info, then shows the resource icon named by the definition. When no icon is named or
// it fails to load, the stock folder icon is shown instead. Finally the name and path are
// refreshed.
void TfrKnownFolderFrame::SetFolderInfo(const TKnownFolderInfo& aInfo)
{
    FFolderInfo = aInfo;
    QPixmap picture;
    if (FFolderInfo.Definition.Icon.empty() || !LoadIconFromResourceSpec(FFolderInfo.Definition.Icon, picture))
        LoadStockFolderIcon(picture);
    FFolderImage->setPixmap(picture);
    FtxtDisplayName->setText(QString::fromStdString(KnownFolderCaption(FFolderInfo)));
    ShowCurrentPath();
}

int TfrKnownFolderFrame::LabelColumnWidth() const
{
    const QFontMetrics fm(FtxtFolderName->font());
    // Example: if "Current Location:" measures 120 and "Folder Name:" 95 pixels, the column is
    // 130.
    return std::max(fm.horizontalAdvance(Tr("Folder Name:")), fm.horizontalAdvance(Tr("Current Location:"))) + 10;
}

void TfrKnownFolderFrame::UpdateTranslation(int aLabelWidth)
{
    FLabelWidth = aLabelWidth;
    // The folder's name was read in the language of that moment; the translation finds its key
    // again, so the row and the picker's title follow the language like the labels.
    if (!FFolderInfo.DisplayName.empty()) {
        FFolderInfo.DisplayName = Translate(FFolderInfo.DisplayName);
        FtxtDisplayName->setText(QString::fromStdString(KnownFolderCaption(FFolderInfo)));
    }
    FtxtFolderName->setText(Tr("Folder Name:"));
    FtxtCurrentLocation->setText(Tr("Current Location:"));
    Fbtntext->setText(Tr("Change"));
    // The caption's width plus 15 pixels on each side; a longer translation widens the button, and
    // Relayout narrows the value column to match.
    FButtonWidth = QFontMetrics(Fbtntext->font()).horizontalAdvance(Fbtntext->text()) + 30;
    if (IsMoving())
        ShowMoveProgress(); // in the new language; it lays the row out
    else
        Relayout();
}

void TfrKnownFolderFrame::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    // The value column's width and the elided path depend on the row's width, so every resize lays
    // the row out again.
    Relayout();
}

void TfrKnownFolderFrame::Relayout()
{
    FtxtFolderName->setGeometry(kTextLeft, kNameTop, FLabelWidth, kTextHeight);
    FtxtCurrentLocation->setGeometry(kTextLeft, kLocationTop, FLabelWidth, kTextHeight);
    // Example: a 600-wide row with a 90-wide button puts the button at 490; with a 130 label
    // column the values start at 206 and get 490-20-206 = 264 pixels.
    const int buttonLeft = width() - FButtonWidth - 20;
    FbtnChange->setGeometry(buttonLeft, (kHeight - kButtonHeight) / 2, FButtonWidth, kButtonHeight);
    for (QWidget* w : {static_cast<QWidget*>(Fscanbtn), FBusySweep, static_cast<QWidget*>(Fbtntext)})
        w->setGeometry(0, 0, FButtonWidth, kButtonHeight);
    const int valueLeft = kTextLeft + FLabelWidth;
    const int valueWidth = std::max(0, buttonLeft - 20 - valueLeft);
    // The move's progress stands at the right of the name's line, which gives way to it.
    const int progressWidth = FtxtProgress->isVisibleTo(this)
        ? std::min(valueWidth, QFontMetrics(FtxtProgress->font()).horizontalAdvance(FtxtProgress->text()))
        : 0;
    // Figures 150 wide occupy 320 to 470, right-aligned before the 20-pixel gap at the button, and
    // the name keeps 264-150-12 = 102. Hidden figures get width 0, and the name keeps the full
    // 264.
    FtxtProgress->setGeometry(buttonLeft - 20 - progressWidth, kNameTop, progressWidth, kTextHeight);
    const int nameWidth = progressWidth > 0 ? std::max(0, valueWidth - progressWidth - kProgressGap) : valueWidth;
    FtxtDisplayName->setGeometry(valueLeft, kNameTop, nameWidth, kTextHeight);
    FtxtCurrent->setGeometry(valueLeft, kLocationTop, valueWidth, kTextHeight);
    // The path is elided to the label's width, so it is shown again after every layout.
    ShowCurrentPath();
}

void TfrKnownFolderFrame::ShowCurrentPath()
{
    const QString path = QString::fromStdString(FFolderInfo.CurrentPath);
    // The path is cut at the right with an ellipsis to the label's width; the full path stays in
    // the tool tip.
    FtxtCurrent->setText(QFontMetrics(FtxtCurrent->font()).elidedText(path, Qt::ElideRight, FtxtCurrent->width()));
    FtxtCurrent->setToolTip(path);
}

void TfrKnownFolderFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The background is inset by kRowGap at top and bottom: in a 72-high row it spans y 3.5 to
    // 68.5, and the half-pixel offsets keep the 1-pixel outline sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, kRowGap + 0.5, -0.5, -kRowGap - 0.5);
    p.setPen(QPen(QColor(0x4A, 0x4F, 0x57), 1));
    p.setBrush(QColor(0x30, 0x34, 0x3A));
    p.drawRoundedRect(r, 6, 6);
}

void TfrKnownFolderFrame::SetChangeAllowed(bool aAllowed)
{
    FChangeAllowed = aAllowed;
    UpdateButtonState();
}

void TfrKnownFolderFrame::UpdateButtonState()
{
    // The button is off while changes are disallowed or this row's own move runs; the clickable
    // button and its caption dim together.
    const bool enabled = FChangeAllowed && !IsMoving();
    Fscanbtn->setEnabled(enabled);
    Fbtntext->setEnabled(enabled);
}

void TfrKnownFolderFrame::btnChangeClick()
{
    // The button's own state is checked again, since this public slot can be called directly.
    if (!FChangeAllowed || IsMoving())
        return;
    // The picker is owned by the active window, or by this row's top-level window when no window
    // is active.
    QWidget* owner = QApplication::activeWindow();
    if (!owner)
        owner = window();
    // The choice starts on "keep" every time: moving the contents copies and then deletes them,
    // so it is never offered again only because the last move of this row did it.
    int option = kfoKeepContents;
    std::string folder;
    if (!FSources.PickFolder(owner, FFolderInfo.DisplayName, option, folder) || folder.empty())
        return;
    // Only a confirmed choice updates FSelectedOption; a cancel or an empty folder leaves it
    // unchanged and starts nothing.
    FSelectedOption = option;
    StartMove(FSelectedOption == kfoMoveContents, folder);
}

void TfrKnownFolderFrame::StartMove(bool aMoveContents, const std::string& aNewPath)
{
    // Each move gets fresh counts, so figures from an earlier move never show. The progress
    // closure holds its own share, which keeps the counts alive after MoveFinished drops
    // FMoveCounts.
    FMoveCounts = std::make_shared<TMoveCounts>();
    // The move's thread only stores its counts; the row's timer reads them.
    TMoveProgress progress = [counts = FMoveCounts](std::uint64_t aDone, std::uint64_t aTotal) {
        counts->Done.store(aDone, std::memory_order_relaxed);
        counts->Total.store(aTotal, std::memory_order_relaxed);
    };
    // The result reaches the row on the UI thread, or is dropped if the row has gone by then.
    FMoveThread =
        std::thread([this, receiver = TUiReceiver(this), relocate = FSources.Relocate, guid = FFolderInfo.GUID,
                     aMoveContents, path = aNewPath, progress = std::move(progress)]() mutable {
            // Codes and paths only: the text is built after the hand-over, where translation lives.
            TRelocateResult result;
            // Any exception from relocate becomes a failed result: a standard exception carries
            // its text in SystemText, and anything else the error code EIO. The row therefore
            // always receives an outcome, and its busy state ends.
            try {
                // relocate, guid and path are copies taken at start, so later changes to the row's
                // sources or folder info do not reach a running move.
                result = relocate(guid, aMoveContents, path, progress);
            } catch (const std::exception& e) {
                result = TRelocateResult{};
                result.SystemText = e.what();
            } catch (...) {
                result = TRelocateResult{};
                result.Error = EIO;
            }
            // Posting is the thread's last act, so the join in MoveFinished waits only for the
            // thread to return.
            receiver.Post([this, path = std::move(path), result = std::move(result)] { MoveFinished(path, result); });
        });
    // FBusySweep is held as a plain QWidget because its class is local to this file; it was
    // created as a TBusySweep, so the cast holds.
    static_cast<TBusySweep*>(FBusySweep)->SetRunning(true);
    // The counts are polled every 250 ms. IsMoving is now true, so the button is disabled, and
    // listeners learn that a move began.
    FProgressTimer->start();
    UpdateButtonState();
    emit MovingChanged(true);
}

void TfrKnownFolderFrame::ShowMoveProgress()
{
    // With no counts object (no move, or after MoveFinished resets it), both figures read 0 and
    // the text is hidden.
    const std::uint64_t total = FMoveCounts ? FMoveCounts->Total.load(std::memory_order_relaxed) : 0;
    const std::uint64_t done = FMoveCounts ? FMoveCounts->Done.load(std::memory_order_relaxed) : 0;
    // Nothing to count (a move without the contents, or one still checking them): no figures.
    const bool shown = IsMoving() && total > 0;
    if (shown) {
        // FormatSize takes a signed 64-bit size, so larger counts are clamped first: 2^64-1 bytes
        // shows as 2^63-1.
        const auto size = [](std::uint64_t aBytes) {
            return QString::fromStdString(FormatSize(static_cast<std::int64_t>(std::min<std::uint64_t>(
                aBytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))));
        };
        // The text is translated on every tick, so a language change during a move shows at the
        // next refresh, or at once through UpdateTranslation.
        FtxtProgress->setText(Tr("%1 of %2 moved").arg(size(done), size(total)));
    }
    FtxtProgress->setVisible(shown);
    // Showing or hiding the figures changes the name's width, so the row is laid out on every
    // refresh.
    Relayout();
}

void TfrKnownFolderFrame::MoveFinished(const std::string& aNewPath, const TRelocateResult& aResult)
{
    if (FMoveThread.joinable())
        FMoveThread.join(); // it has handed over and is ending
    // The order matters: the join above makes IsMoving false, so UpdateButtonState can enable the
    // button. The counts are reset before ShowMoveProgress, so it hides the figures.
    static_cast<TBusySweep*>(FBusySweep)->SetRunning(false);
    FProgressTimer->stop();
    FMoveCounts.reset();
    ShowMoveProgress(); // hides the figures
    UpdateButtonState();
    if (aResult.Succeeded()) {
        // Only a successful outcome changes the shown path; a failure keeps the old one.
        FFolderInfo.CurrentPath = aNewPath;
        ShowCurrentPath();
    }
    // Listeners hear that the move has ended before the outcome message, whose default dialog runs
    // modally.
    emit MovingChanged(false);
    // roMoved gives an information box, any other success a warning, and a failure an error.
    const TMsgDlgType kind = aResult.Outcome == TRelocateOutcome::roMoved ? TMsgDlgType::mtInformation
        : aResult.Succeeded()                                             ? TMsgDlgType::mtWarning
                                                                          : TMsgDlgType::mtError;
    FSources.ShowMessage(kind, RelocateMessage(aResult));
}
