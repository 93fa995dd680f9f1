// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/DrivesWidgets.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QFont DrivesTahomaFont(int aPixelSize)
{
    // Pixel size rather than point size, so the designs' measurements hold at any screen DPI.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(aPixelSize);
    return font;
}

namespace {

QGraphicsDropShadowEffect* MakeShadow(QObject* aParent)
{
    // Qt's setGraphicsEffect hands the effect to the widget it is set on, so each group gets its
    // own shadow.
    auto* shadow = new QGraphicsDropShadowEffect(aParent);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1.5);
    shadow->setColor(QColor(0, 0, 0, 150));
    return shadow;
}

} // namespace

// ---- TDriveBar -------------------------------------------------------------------------------

TDriveBar::TDriveBar(QWidget* aParent) : QWidget(aParent)
{
    QFont f = DrivesTahomaFont(12);
    setFont(f);
}

void TDriveBar::SetMargins(qreal aLeft, qreal aRight)
{
    // Same margins: no repaint. Otherwise only the track strip is repainted, since the text below
    // does not depend on the margins.
    if (aLeft == FLeft && aRight == FRight)
        return;
    FLeft = aLeft;
    FRight = aRight;
    update(TrackRect());
}

void TDriveBar::SetGradient(QColor aBottom, QColor aTop)
{
    if (aBottom == FBottom && aTop == FTop)
        return;
    FBottom = aBottom;
    FTop = aTop;
    update();
}

void TDriveBar::SetText(const QString& aText, Qt::Alignment aAlignment, QColor aColour)
{
    if (aText == FText && aAlignment == FAlignment && aColour == FTextColour)
        return;
    FText = aText;
    FAlignment = aAlignment;
    FTextColour = aColour;
    update();
}

// The top kTrackHeight pixels across the whole width; the text line lies below.
QRect TDriveBar::TrackRect() const { return {0, 0, width(), kTrackHeight}; }

QRectF TDriveBar::BarRect() const
{
    const QRectF track(TrackRect());
    const qreal left = track.left() + FLeft;
    const qreal right = track.left() + track.width() - FRight;
    // Margins count inward from the track's ends. With width 200, FLeft 30 and FRight 50, the bar
    // runs from 30 to 150 and is 120 wide. Margins that overlap clamp the width to 0.
    return {left, track.top(), std::max<qreal>(0, right - left), track.height()};
}

void TDriveBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(TrackRect());
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 3, 3);
    p.fillPath(trackPath, FTrack);

    const QRectF bar = BarRect();
    // A bar narrower than half a pixel is not drawn, so margins that meet leave only the track.
    if (bar.width() > 0.5) {
        // The gradient runs from the bottom edge (FBottom at 0) to the top edge (FTop at 1).
        QLinearGradient g(bar.bottomLeft(), bar.topLeft());
        g.setColorAt(0, FBottom);
        g.setColorAt(1, FTop);
        QPainterPath barPath;
        barPath.addRoundedRect(bar, 3, 3);
        // Intersecting with the track path keeps the bar's ends inside the track's rounded
        // corners.
        p.fillPath(barPath.intersected(trackPath), g);
    }

    p.setPen(FTextColour);
    // The text gets everything from 3 px below the track to the bottom.
    const QRect textRect(0, kTrackHeight + 3, width(), height() - kTrackHeight - 3);
    // The text is elided at the right to the full width and kept to one line at the top of its
    // area.
    p.drawText(textRect, static_cast<int>(FAlignment | Qt::AlignTop | Qt::TextSingleLine),
               fontMetrics().elidedText(FText, Qt::ElideRight, width()));
}

// ---- TDriveListItem ---------------------------------------------------------------------------

namespace {

constexpr int kButtonHeight = 26;
constexpr int kPopupWidth = 30;
constexpr int kProgressWidth = 200;
constexpr int kRightMargin = 12;
constexpr int kProgressGap = 10; // between the bar element and the button element
constexpr int kProgressTop = 24;
constexpr int kProgressHeight = 34;
constexpr int kTextGap = 10;      // between the picture and the texts
constexpr int kTextRightGap = 16; // between the texts and the bar element
constexpr int kCaptionTop = 4;
constexpr int kCaptionHeight = 28;
constexpr int kDetailTop = 33;
constexpr int kDetailHeight = 24;

} // namespace

TDriveListItem::TDriveListItem(QWidget* aParent) : QWidget(aParent)
{
    // Every vertical position in Relayout is measured within these 64 pixels.
    setFixedHeight(kHeight);

    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("image"));
    FImage->setAlignment(Qt::AlignCenter);

    FCaption = new QLabel(this);
    FCaption->setObjectName(QStringLiteral("text"));
    FCaption->setFont(DrivesTahomaFont(16));
    FCaption->setTextFormat(Qt::PlainText);
    FCaption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    FDetail = new QLabel(this);
    FDetail->setObjectName(QStringLiteral("detail"));
    FDetail->setFont(DrivesTahomaFont(15));
    FDetail->setTextFormat(Qt::PlainText);
    FDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    FProgress = new TDriveBar(this);
    FProgress->setObjectName(QStringLiteral("progress"));

    FButtonElement = new QWidget(this);
    FButtonElement->setObjectName(QStringLiteral("button"));

    FScanGroup = new QWidget(FButtonElement);
    FScanGroup->setObjectName(QStringLiteral("scan"));
    FScanGroup->setGraphicsEffect(MakeShadow(FScanGroup));
    FScanButton = new TGradientButton(FScanGroup);
    FScanButton->setObjectName(QStringLiteral("scanbtn"));
    FScanButton->SetCorners(TGradientButton::bcLeft);
    FScanButton->setFont(DrivesTahomaFont(18));
    FPopupButton = new TGradientButton(FScanGroup);
    FPopupButton->setObjectName(QStringLiteral("popbtn"));
    FPopupButton->SetCorners(TGradientButton::bcRight);
    FPopupButton->SetIcon(QStringLiteral(":/images/arrow-down.svg"), QSize(12, 7));

    FCancelGroup = new QWidget(FButtonElement);
    FCancelGroup->setObjectName(QStringLiteral("cancel"));
    FCancelGroup->setGraphicsEffect(MakeShadow(FCancelGroup));
    FCancelButton = new TGradientButton(FCancelGroup);
    FCancelButton->setObjectName(QStringLiteral("cancelbtn"));
    FCancelButton->setFont(DrivesTahomaFont(18));
    // A new entry shows the scan alternative; the cancel group stays hidden until
    // ShowScanAlternative(false).
    FCancelGroup->hide();

    // Each signal carries this entry, so one slot on the screen can serve every entry.
    connect(FScanButton, &QAbstractButton::clicked, this, [this] { emit ScanClicked(this); });
    connect(FPopupButton, &QAbstractButton::clicked, this, [this] { emit PopupClicked(this); });
    connect(FCancelButton, &QAbstractButton::clicked, this, [this] { emit CancelClicked(this); });
    // The first layout uses the initial width; resizeEvent lays out again whenever the width
    // changes.
    Relayout();
}

void TDriveListItem::SetTexts(const QString& aCaption, const QString& aDetail)
{
    // The full texts are kept here; Relayout elides them into the labels and uses them for the
    // tooltips.
    FCaptionText = aCaption;
    FDetailText = aDetail;
    Relayout();
}

void TDriveListItem::SetImage(const QPixmap& aPixmap) { FImage->setPixmap(aPixmap); }

void TDriveListItem::ShowScanAlternative(bool aScan)
{
    // The other alternative takes the place under the cursor: a double-click on "Scan" must not
    // cancel the scan it started, nor a double-click on "Cancel" start a new one.
    if (FScanGroup->isHidden() == aScan) {
        // isHidden() equal to aScan means the shown alternative is about to switch, e.g. aScan
        // true while the scan group is hidden. Only the buttons that appear are told.
        if (aScan) {
            FScanButton->MeaningChanged();
            FPopupButton->MeaningChanged();
        } else {
            FCancelButton->MeaningChanged();
        }
    }
    // Both groups are set on every call, so exactly one alternative is visible.
    FScanGroup->setVisible(aScan);
    FCancelGroup->setVisible(!aScan);
}

void TDriveListItem::SetButtonCaption(const QString& aText)
{
    // "Scan" that turns into "View" under a double-click must not open the results.
    if (!FScanButton->text().isEmpty() && FScanButton->text() != aText)
        FScanButton->MeaningChanged();
    // An empty current text (the first caption) or the same text does not count as a change of
    // meaning.
    FScanButton->setText(aText);
}

void TDriveListItem::SetCancelCaption(const QString& aText) { FCancelButton->setText(aText); }

void TDriveListItem::SetButtonWidth(int aWidth)
{
    // Same width: no relayout.
    if (aWidth == FButtonWidth)
        return;
    FButtonWidth = aWidth;
    Relayout();
}

QFont TDriveListItem::ButtonFont() const
{
    FScanButton->ensurePolished(); // the font comes from the screen's style sheet
    return FScanButton->font();
}
// The full texts, not the elided ones the labels show.
QString TDriveListItem::Caption() const { return FCaptionText; }
QString TDriveListItem::Detail() const { return FDetailText; }

void TDriveListItem::resizeEvent(QResizeEvent*) { Relayout(); }

void TDriveListItem::Relayout()
{
    const int w = width();
    FImage->setGeometry(0, 0, kHeight, kHeight);

    // The button element keeps to the right edge, centred vertically. With width 600 and the
    // default 120, it starts at 600 - 12 - 120 = 468 and top (64 - 26) / 2 = 19.
    const int buttonLeft = w - kRightMargin - FButtonWidth;
    FButtonElement->setGeometry(buttonLeft, (kHeight - kButtonHeight) / 2, FButtonWidth, kButtonHeight);
    FScanGroup->setGeometry(0, 0, FButtonWidth, kButtonHeight);
    // The popup takes the last 30 px: scan button 0 to 90, popup 90 to 120.
    FScanButton->setGeometry(0, 0, FButtonWidth - kPopupWidth, kButtonHeight);
    FPopupButton->setGeometry(FButtonWidth - kPopupWidth, 0, kPopupWidth, kButtonHeight);
    FCancelGroup->setGeometry(0, 0, FButtonWidth, kButtonHeight);
    FCancelButton->setGeometry(0, 0, FButtonWidth, kButtonHeight);

    // The bar element sits left of the buttons: 468 - 10 - 200 = 258 in the example.
    const int progressLeft = buttonLeft - kProgressGap - kProgressWidth;
    FProgress->setGeometry(progressLeft, kProgressTop, kProgressWidth, kProgressHeight);

    const int textLeft = kHeight + kTextGap;
    // The texts get what is left: 258 - 16 - 74 = 168. A narrow entry clamps this to 0, not a
    // negative width.
    const int textWidth = std::max(0, progressLeft - kTextRightGap - textLeft);
    FCaption->setGeometry(textLeft, kCaptionTop, textWidth, kCaptionHeight);
    FDetail->setGeometry(textLeft, kDetailTop, textWidth, kDetailHeight);
    // Long folder paths keep their end, which tells them apart.
    FCaption->ensurePolished();
    FDetail->ensurePolished();
    FCaption->setText(FCaption->fontMetrics().elidedText(FCaptionText, Qt::ElideRight, textWidth));
    FDetail->setText(FDetail->fontMetrics().elidedText(FDetailText, Qt::ElideMiddle, textWidth));
    // The tooltip holds the full text only when elision shortened it; otherwise it is cleared.
    FCaption->setToolTip(FCaption->text() == FCaptionText ? QString() : FCaptionText);
    FDetail->setToolTip(FDetail->text() == FDetailText ? QString() : FDetailText);
}
