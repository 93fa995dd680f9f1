// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/AppDialog.h"

#include "engine/core/AppLog.h"
#include "engine/core/AppMessages.h"
#include "engine/core/TranslationSupport.h"
#include "platform/Shell.h"
#include "ui/kit/BordersRect.h"
#include "ui/kit/ShellFeedback.h"
#include "ui/kit/Tr.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSvgRenderer>
#include <algorithm>
#include <stdexcept>

namespace {

// Design measures in pixels: a box 485 wide, with a 40-high header band and a 50-high button band.
// The 146-wide left column holds the 96-pixel sign; texts start at x 146 with 20 pixels to spare
// at the right.
constexpr int kDesignWidth = 485;
constexpr int kHeaderBand = 40;
constexpr int kButtonBand = 50;
constexpr int kIconColumn = 146;
constexpr int kSignSize = 96;
// Height of the check box row beneath the texts; 5 pixels separate the header and body texts when
// both are present.
constexpr int kCheckRow = 24;
constexpr int kPadding = 40; // 20 above and 20 below the body's content
constexpr int kTextRightMargin = 20;
constexpr int kHeaderGap = 5;

// Sends the fade request pair around the modal run, also when the run ends by an exception.
class TFadeGuard {
public:
    // Construction asks for the fade to begin and destruction asks for it to end, so each modal
    // run is bracketed by one request pair.
    TFadeGuard() { SendAppMessage<TFadeRequestMessage>(nullptr, true); }
    ~TFadeGuard() { SendAppMessage<TFadeRequestMessage>(nullptr, false); }
    TFadeGuard(const TFadeGuard&) = delete;
    TFadeGuard& operator=(const TFadeGuard&) = delete;
};

// The program's main window, over which the box is centred.
QWidget* MainWindow()
{
    // The first visible top-level widget named fmMain is taken; otherwise the active window, which
    // may be null.
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops)
        if (w->objectName() == QLatin1String("fmMain") && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

void Repolish(QWidget* aWidget)
{
    // Unpolish followed by polish makes the style read dynamic properties such as held again,
    // which a property change alone does not do.
    aWidget->style()->unpolish(aWidget);
    aWidget->style()->polish(aWidget);
    aWidget->update();
}

// The height a word-wrapped label needs at a width (0 when it is empty).
int TextHeight(QLabel* aLabel, int aWidth)
{
    // An empty label takes no height, so it adds nothing to the height sums in FormShow.
    if (aLabel->text().isEmpty())
        return 0;
    return aLabel->heightForWidth(aWidth);
}

// The program's banner, fitted into aSize with its proportions kept and aligned left.
QPixmap RenderBanner(const QSize& aSize, qreal aDpr)
{
    // The banner is drawn at device pixels: 130x24 at ratio 2 is a 260x48 pixmap, tagged with the
    // ratio so it shows at 130x24.
    QPixmap pm(aSize * aDpr);
    pm.fill(Qt::transparent);
    // If the resource cannot be read, the banner stays transparent.
    QSvgRenderer r(QStringLiteral(":/images/logo.svg"));
    if (r.isValid()) {
        QSizeF s = r.defaultSize();
        s.scale(QSizeF(aSize) * aDpr, Qt::KeepAspectRatio);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The logo is scaled to fit with its aspect ratio kept, placed at x 0 and centred
        // vertically.
        r.render(&p, QRectF(QPointF(0, (aSize.height() * aDpr - s.height()) / 2), s));
    }
    pm.setDevicePixelRatio(aDpr);
    return pm;
}

constexpr int kButtonPadding = 20; // a button is its caption plus this, and at least kButtonMinWidth
constexpr int kButtonMinWidth = 80;
constexpr int kButtonSpacing = 10;
constexpr int kButtonsRightMargin = 15;
constexpr int kLinkLeft = 15;
constexpr int kLinkGap = 10; // between the log link and the buttons
// Property name for a button's full caption; the shown text may be elided, so widths and tool tips
// are computed from this property.
const char* const kFullCaption = "qrvCaption";

int ButtonWidth(const QPushButton* aButton, const QString& aCaption)
{
    // Example: a caption 40 pixels wide gives 60, raised to the 80 minimum; a 100-pixel caption
    // gives 120.
    return std::max(kButtonMinWidth, aButton->fontMetrics().horizontalAdvance(aCaption) + kButtonPadding);
}

} // namespace

QRect DialogWorkArea(const QWidget* aWidget)
{
    // A dialog's own screen may not be set before it is shown, so its parent's window decides.
    // Without a parent the widget itself decides, then the primary screen. With no screen at all
    // the result is an empty rectangle.
    const QWidget* anchor = aWidget && aWidget->parentWidget() ? aWidget->parentWidget()->window() : aWidget;
    QScreen* s = anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

void FitIntoWorkArea(QWidget* aDialog)
{
    const QRect area = DialogWorkArea(aDialog);
    if (area.isEmpty())
        return;
    // What the window system adds around the dialog (none for a borderless one, or before it is shown).
    const QSize frame = aDialog->frameGeometry().size() - aDialog->geometry().size();
    // The room is the work area less the frame, with negative frame parts taken as 0; the maximum
    // size is only ever lowered here.
    const QSize room = area.size() - frame.expandedTo(QSize(0, 0));
    aDialog->setMaximumSize(aDialog->maximumSize().boundedTo(room));
    if (aDialog->width() > room.width() || aDialog->height() > room.height())
        aDialog->resize(aDialog->size().boundedTo(room));
    if (!aDialog->isVisible())
        return; // where it goes is decided when it is shown (centred over its parent)
    QRect placed = aDialog->frameGeometry();
    // The upper bound is kept at least as large as the lower one, so clamp gets an ordered range
    // even for a box wider than the area. Example: with an area of 0 to 1919, a 500-wide box at x
    // 1700 moves to 1420.
    placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height() + 1)));
    aDialog->move(placed.topLeft());
}

// mtCustom shares the information picture; a value outside these cases gives an empty name, which
// hides the sign.
std::string TAppDialog::KindResourceName(TMsgDlgType aDlgType)
{
    switch (aDlgType) {
    case TMsgDlgType::mtWarning: return "Warning";
    case TMsgDlgType::mtError: return "Error";
    case TMsgDlgType::mtInformation: return "Info";
    case TMsgDlgType::mtConfirmation: return "Confirm";
    case TMsgDlgType::mtCustom: return "Info";
    }
    return {};
}

bool TAppDialog::LoadBitmapFromResource(QLabel* aTarget, const std::string& aName, int aSize)
{
    try {
        const QString wanted = QString::fromStdString(aName);
        QString file;
        const QDir dir(QStringLiteral(":/images"));
        // The first file in :/images with an svg suffix and a base name matching aName, ignoring
        // case in both, is used.
        for (const QString& entry : dir.entryList(QDir::Files)) {
            const QFileInfo fi(entry);
            if (fi.suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0 &&
                fi.completeBaseName().compare(wanted, Qt::CaseInsensitive) == 0) {
                file = dir.filePath(entry);
                break;
            }
        }
        // Both failures are thrown so that the catch below logs them with the name and returns
        // false, leaving the label unchanged.
        if (file.isEmpty())
            throw std::runtime_error("No picture of that name in the program's resources");
        QSvgRenderer renderer(file);
        if (!renderer.isValid())
            throw std::runtime_error("The picture cannot be read");
        // The picture is rendered at the target's device pixel ratio: 96 at ratio 1.5 is a
        // 144-pixel square.
        const qreal dpr = aTarget->devicePixelRatioF();
        QPixmap pm(QSize(aSize, aSize) * dpr);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // The painter ends at the close of the block, before the pixmap is handed on.
            renderer.render(&p);
        }
        pm.setDevicePixelRatio(dpr);
        aTarget->setPixmap(pm);
        return true;
    } catch (const std::exception& e) {
        AppLog().WriteLogException("Failed to load resource " + aName, e);
        return false;
    }
}

// The box is frameless, with its header band and close button in place of a title bar. FormShow
// sets the real size at show time; 483x256 is only the starting size.
TAppDialog::TAppDialog(QWidget* aParent) : QDialog(aParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AppDialog"));
    setAttribute(Qt::WA_StyledBackground, true);
    setModal(true);
    resize(483, 256);

    FrectHeader = new QWidget(this);
    FrectHeader->setObjectName(QStringLiteral("rectHeader"));
    FrectHeader->setAttribute(Qt::WA_StyledBackground, true);
    FimgPopupHeader = new QLabel(FrectHeader);
    FimgPopupHeader->setObjectName(QStringLiteral("imgPopupHeader"));
    FbtnClose = new QPushButton(QStringLiteral("\u2715"), FrectHeader);
    FbtnClose->setObjectName(QStringLiteral("btnClose"));
    FbtnClose->setCursor(Qt::PointingHandCursor);
    // The close button takes no focus and is never auto-default, so Enter never closes the box
    // through it.
    FbtnClose->setFocusPolicy(Qt::NoFocus);
    FbtnClose->setAutoDefault(false);
    connect(FbtnClose, &QPushButton::clicked, this, &TAppDialog::btnCloseClick);

    FrectBody = new QWidget(this);
    FrectBody->setObjectName(QStringLiteral("rectBody"));
    FrectBody->setAttribute(Qt::WA_StyledBackground, true);
    FltIcon = new QWidget(FrectBody);
    FltIcon->setObjectName(QStringLiteral("ltIcon"));
    FimgSign = new QLabel(FltIcon);
    FimgSign->setObjectName(QStringLiteral("imgSign"));
    FimgSign->setAlignment(Qt::AlignCenter);
    // The texts scroll when the box, capped to the screen, has no room for them all.
    FltMessage = new QScrollArea(FrectBody);
    FltMessage->setObjectName(QStringLiteral("ltMessage"));
    FltMessage->setFrameShape(QFrame::NoFrame);
    FltMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FltMessage->viewport()->setAutoFillBackground(false);
    // The scroll area takes ownership of FltTexts through setWidget, so it needs no parent here.
    FltTexts = new QWidget;
    FltTexts->setObjectName(QStringLiteral("ltTexts"));
    FltMessage->setWidget(FltTexts);
    FltTexts->setAutoFillBackground(false); // after setWidget, which turns it on: the body's colour shows
    FtxtHeader = new QLabel(FltTexts);
    FtxtHeader->setObjectName(QStringLiteral("txtHeader"));
    FtxtHeader->setWordWrap(true);
    FtxtHeader->setTextFormat(Qt::PlainText);
    FtxtBody = new QLabel(FltTexts);
    FtxtBody->setObjectName(QStringLiteral("txtBody"));
    FtxtBody->setWordWrap(true);
    FtxtBody->setTextFormat(Qt::PlainText);
    // The body's text can be selected with the mouse, so a message can be copied.
    FtxtBody->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FltCheckbox = new QWidget(FrectBody);
    FltCheckbox->setObjectName(QStringLiteral("ltCheckbox"));
    FchkCheckBox = new QCheckBox(Tr("Do not show again"), FltCheckbox);
    FchkCheckBox->setObjectName(QStringLiteral("chkCheckBox"));

    FrectButtons = new QWidget(this);
    FrectButtons->setObjectName(QStringLiteral("rectButtons"));
    FrectButtons->setAttribute(Qt::WA_StyledBackground, true);
    FtxtViewLog = new QLabel(FrectButtons);
    FtxtViewLog->setObjectName(QStringLiteral("txtViewLog"));
    FtxtViewLog->setCursor(Qt::PointingHandCursor);
    // A label has no click signal; the event filter turns a left release on it into
    // txtViewLogClick.
    FtxtViewLog->installEventFilter(this);
    FltButtons = new QWidget(FrectButtons);
    FltButtons->setObjectName(QStringLiteral("ltButtons"));
    FButtonsLayout = new QHBoxLayout(FltButtons);
    FButtonsLayout->setContentsMargins(0, 10, 15, 10);
    FButtonsLayout->setSpacing(10);
    // The leading stretch pushes the buttons to the right end of the band.
    FButtonsLayout->addStretch(1);

    // Created last and raised in FormShow, so it lies over the bands.
    FOutline = new TBordersRect(this);
    FOutline->setObjectName(QStringLiteral("DialogOutline"));
}

std::vector<QPushButton*> TAppDialog::Buttons() const
{
    std::vector<QPushButton*> out;
    // The layout also holds the stretch, whose item has no widget; the cast then gives null, so
    // the stretch is skipped.
    for (int i = 0; i < FButtonsLayout->count(); ++i)
        if (auto* b = qobject_cast<QPushButton*>(FButtonsLayout->itemAt(i)->widget()))
            out.push_back(b);
    return out;
}

void TAppDialog::AddButton(const QString& aCaption, int aResult, bool aDefault)
{
    auto* b = new QPushButton(aCaption, FltButtons);
    b->setProperty("qrvStyle", QStringLiteral("buttonstyleqrv"));
    // The full caption is kept apart from the text, which LayOutButtonBand may elide.
    b->setProperty(kFullCaption, aCaption);
    b->setAccessibleName(aCaption);
    // Auto-default is off on every button, so only the one marked default answers Enter.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->ensurePolished();
    b->setFixedWidth(ButtonWidth(b, aCaption));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    b->installEventFilter(this);
    // A click ends the box with this button's number as the result of exec.
    connect(b, &QPushButton::clicked, this, [this, aResult] { done(aResult); });
    FButtonsLayout->addWidget(b);
    if (aDefault) {
        FDefBtn = b;
        b->setDefault(true);
        // The held property gives the default button its highlighted look until the first mouse
        // press on any button clears it.
        b->setProperty("held", true);
        Repolish(b);
    }
}

int TAppDialog::ShowDialogEx(TMsgDlgType aDlgType, const std::string& aHeader, const std::string& aText,
                             const std::vector<std::string>& aButtons, int aDefBtn, const std::string& aCheckText,
                             TAppDialogCheckState& aCheckState, bool aViewLog)
{
    // The box is owned by the active window, or by the main window when none is active.
    TAppDialog dlg(QApplication::activeWindow() ? QApplication::activeWindow() : MainWindow());

    const std::string kind = KindResourceName(aDlgType);
    if (kind.empty())
        dlg.FimgSign->hide();
    else
        LoadBitmapFromResource(dlg.FimgSign, kind, kSignSize);

    dlg.FltCheckbox->setVisible(aCheckState != TAppDialogCheckState::dcsHidden);
    dlg.FchkCheckBox->setChecked(aCheckState == TAppDialogCheckState::dcsChecked);
    dlg.FchkCheckBox->setText(Tr(aCheckText));

    dlg.FtxtViewLog->setVisible(aViewLog);
    dlg.FtxtViewLog->setText(Tr("View log"));

    // The header and body are stored untranslated; FormShow translates them when the box is shown.
    dlg.FHeader = aHeader;
    dlg.FBody = aText;

    // Buttons are numbered from 1 in order, and aDefBtn picks one by number, so 0 or a number past
    // the list leaves none as default. Example: {"Yes", "No"} with aDefBtn 2 makes No the default
    // and returns 2 when it is clicked.
    for (std::size_t i = 0; i < aButtons.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        dlg.AddButton(Tr(aButtons[i]), number, number == aDefBtn);
    }
    if (dlg.FDefBtn)
        dlg.FDefBtn->setFocus();

    int result = 0;
    {
        // The fade request pair brackets exec even if exec throws.
        TFadeGuard fade;
        result = dlg.exec();
    }

    // A hidden check box reports dcsHidden; otherwise its final state is written back to the
    // caller.
    if (dlg.FltCheckbox->isHidden())
        aCheckState = TAppDialogCheckState::dcsHidden;
    else
        aCheckState =
            dlg.FchkCheckBox->isChecked() ? TAppDialogCheckState::dcsChecked : TAppDialogCheckState::dcsUnchecked;
    return result;
}

int TAppDialog::ShowMsgDialog(TMsgDlgType aDlgType, const std::string& aText, const std::vector<std::string>& aButtons,
                              int aDefBtn, bool aViewLog)
{
    TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
    return ShowDialogEx(aDlgType, "", aText, aButtons, aDefBtn, "", state, aViewLog);
}

void ShowHandOffFailure(const std::string& aText)
{
    TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
    // An error box with a fixed header, the given text and one default OK button, with no check
    // box and no log link.
    TAppDialog::ShowDialogEx(TMsgDlgType::mtError, "Nothing could be started for this", aText, {"OK"}, 1, "", state,
                             false);
}

void TAppDialog::showEvent(QShowEvent* aEvent)
{
    // Layout, size and position are set before the base show, so the box appears at its final size
    // and place; focus then goes to the default button.
    FormShow();
    QDialog::showEvent(aEvent);
    if (FDefBtn)
        FDefBtn->setFocus();
}

void TAppDialog::FormShow()
{
    FtxtHeader->setText(Tr(FHeader));
    FtxtBody->setText(Tr(FBody));
    FtxtHeader->setVisible(!FtxtHeader->text().isEmpty());
    ensurePolished();
    for (QWidget* w :
         {static_cast<QWidget*>(FtxtHeader), static_cast<QWidget*>(FtxtBody), static_cast<QWidget*>(FchkCheckBox)})
        w->ensurePolished();

    const bool check = !FltCheckbox->isHidden();
    const int checkTextW = FchkCheckBox->fontMetrics().horizontalAdvance(FchkCheckBox->text());
    const int linkW =
        FtxtViewLog->isHidden() ? 0 : FtxtViewLog->fontMetrics().horizontalAdvance(FtxtViewLog->text()) + 4;
    const std::vector<QPushButton*> buttons = Buttons();
    int buttonsW = kButtonsRightMargin;
    for (QPushButton* b : buttons)
        buttonsW += ButtonWidth(b, b->property(kFullCaption).toString()) + kButtonSpacing;
    // As wide as the design, the check box's text or the button row asks, but never wider than
    // the screen's work area: there the captions are cut instead.
    const QRect area = DialogWorkArea(this);
    // Example: a 300-pixel check text asks 350; a 60-pixel link (64 with its margin) and two
    // 80-wide buttons ask 15+64+10+(15+90+90) = 284. The design's 485 wins, and a narrower work
    // area cuts it further.
    int w = std::max({kDesignWidth, checkTextW + 50, kLinkLeft + linkW + kLinkGap + buttonsW});
    if (!area.isEmpty())
        w = std::min(w, area.width());

    const int textLeft = kIconColumn;
    int textW = w - textLeft - kTextRightMargin;
    int headerH = TextHeight(FtxtHeader, textW);
    int bodyH = TextHeight(FtxtBody, textW);
    const int checkH = check ? kCheckRow : 0;
    const int gap = headerH > 0 && bodyH > 0 ? kHeaderGap : 0;
    const int byText = kHeaderBand + kButtonBand + headerH + gap + bodyH + checkH + kPadding;
    const int bySign = kHeaderBand + kButtonBand + kSignSize + checkH + kPadding;
    // Example at w 485 (text width 319): a 20-high header and a 60-high body need 40+50+20+5+60+40
    // = 215, while the sign needs 40+50+96+40 = 226, so h is 226.
    int h = std::max(byText, bySign);
    if (!area.isEmpty() && h > area.height()) {
        // Too tall for the screen: the texts scroll, beside a scroll bar.
        h = area.height();
        // The scroll bar takes room from the texts, so their wrapped heights are measured again at
        // the narrower width.
        textW -= FltMessage->verticalScrollBar()->sizeHint().width();
        headerH = TextHeight(FtxtHeader, textW);
        bodyH = TextHeight(FtxtBody, textW);
    }

    // Bands.
    FrectHeader->setGeometry(0, 0, w, kHeaderBand);
    const int logoH = 24;
    FimgPopupHeader->setGeometry(12, (kHeaderBand - logoH) / 2, 130, logoH);
    FimgPopupHeader->setPixmap(RenderBanner(QSize(130, logoH), devicePixelRatioF()));
    FbtnClose->setGeometry(w - kHeaderBand, 0, kHeaderBand, kHeaderBand);
    FrectButtons->setGeometry(0, h - kButtonBand, w, kButtonBand);
    const int bodyTop = kHeaderBand;
    const int bodyHeight = h - kHeaderBand - kButtonBand;
    FrectBody->setGeometry(0, bodyTop, w, bodyHeight);

    // Body: the picture column, the texts, the check box row at the bottom.
    const int contentH = bodyHeight - checkH;
    FltIcon->setGeometry(0, 0, kIconColumn, contentH);
    FimgSign->setGeometry((kIconColumn - kSignSize) / 2, (contentH - kSignSize) / 2, kSignSize, kSignSize);
    FltMessage->setGeometry(textLeft, 0, w - textLeft - kTextRightMargin, contentH);
    const int textsH = headerH + gap + bodyH;
    // The texts are centred vertically but start no higher than 20 less half the gap: with a gap
    // of 5 they start at 18 or lower.
    int y = std::max(kPadding / 2 - gap / 2, (contentH - textsH) / 2);
    FtxtHeader->setGeometry(0, y, textW, headerH);
    y += headerH + gap;
    FtxtBody->setGeometry(0, y, textW, bodyH);
    // The inner widget is at least as tall as the view; when the texts need more, 20 pixels of
    // padding follow them and the area scrolls.
    FltTexts->resize(textW, std::max(contentH, y + bodyH + kPadding / 2));
    FltCheckbox->setGeometry(0, contentH, w, checkH);
    FchkCheckBox->setGeometry(15, 0, w - 30, kCheckRow);

    LayOutButtonBand(w, linkW, buttonsW);

    // The box is fixed to the computed size, and the outline covering all of it is raised above
    // the bands.
    setFixedSize(w, h);
    FOutline->setGeometry(0, 0, w, h);
    FOutline->raise();

    PlaceOverMainWindow(area);
}

// The button band of a box aWidth wide: the log link (aLinkWidth) at the left, the caller's
// buttons at the right, which together ask aButtonsWidth. Buttons that do not fit share the room
// in proportion to their captions, which are cut (whole in the tool tip).
void TAppDialog::LayOutButtonBand(int aWidth, int aLinkWidth, int aButtonsWidth)
{
    const std::vector<QPushButton*> buttons = Buttons();
    FtxtViewLog->setGeometry(kLinkLeft, 0, aLinkWidth, kButtonBand);
    const int rowLeft = kLinkLeft + aLinkWidth + kLinkGap;
    FltButtons->setGeometry(rowLeft, 0, aWidth - rowLeft, kButtonBand);
    const int room = aWidth - rowLeft - kButtonsRightMargin - kButtonSpacing * static_cast<int>(buttons.size());
    const int wanted = aButtonsWidth - kButtonsRightMargin - kButtonSpacing * static_cast<int>(buttons.size());
    for (QPushButton* b : buttons) {
        const QString caption = b->property(kFullCaption).toString();
        const int natural = ButtonWidth(b, caption);
        // Example: with a room of 200 and a wanted width of 300, a 120-wide button becomes
        // 120*200/300 = 80 wide and its caption is elided to 60. The max calls keep widths at
        // least 1 and stop a negative room from scaling below 0.
        const int bw = wanted > room && wanted > 0 ? std::max(1, natural * std::max(0, room) / wanted) : natural;
        const QString shown = bw >= natural
            ? caption
            : b->fontMetrics().elidedText(caption, Qt::ElideRight, std::max(0, bw - kButtonPadding));
        b->setText(shown);
        // The tool tip appears only when the caption was cut.
        b->setToolTip(shown == caption ? QString() : caption);
        b->setFixedWidth(bw);
    }
}

// Centres the box over the main window (integer halves, as the window's own arithmetic does), or
// over aArea without one.
void TAppDialog::PlaceOverMainWindow(const QRect& aArea)
{
    const int w = width();
    const int h = height();
    if (QWidget* main = MainWindow()) {
        const QRect m = main->frameGeometry();
        // Integer halves: a 1000-wide main window and a 485-wide box give an offset of 257.
        move(m.left() + (m.width() - w) / 2, m.top() + (m.height() - h) / 2);
    } else if (!aArea.isEmpty()) {
        move(aArea.left() + (aArea.width() - w) / 2, aArea.top() + (aArea.height() - h) / 2);
    }
    FitIntoWorkArea(this); // over a main window partly off the screen, the box stays on it
}

// Closing through the X returns kDialogClosedResult, which ShowDialogEx passes to its caller like
// a button number.
void TAppDialog::btnCloseClick() { done(kDialogClosedResult); }

void TAppDialog::reject()
{
    // Escape or a system close ends the box like its "X".
    done(kDialogClosedResult);
}

void TAppDialog::ButtonMouseDown()
{
    // Only the first press clears held; later presses find it false and do nothing.
    if (FDefBtn && FDefBtn->property("held").toBool()) {
        FDefBtn->setProperty("held", false);
        Repolish(FDefBtn);
    }
}

void TAppDialog::txtViewLogClick()
{
    // The log file is opened through the shell hand-off, with this box as the owner.
    const std::string log = AppLog().LogFileName();
    RunHandOff(this, [&log](TShellDone aDone) { return OpenFile(log, std::move(aDone)); });
}

bool TAppDialog::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // Presses on any button pass on after clearing the held look; only the log link's left release
    // is consumed.
    if (aEvent->type() == QEvent::MouseButtonPress && qobject_cast<QPushButton*>(aWatched))
        ButtonMouseDown();
    if (aWatched == FtxtViewLog && aEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(aEvent)->button() == Qt::LeftButton) {
        txtViewLogClick();
        return true;
    }
    return QDialog::eventFilter(aWatched, aEvent);
}
