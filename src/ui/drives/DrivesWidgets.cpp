// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drives/DrivesWidgets.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHelpEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Makes a new dark shadow, 1.5 px below and blurred over 8 px, on each call, so each button group
// gets its own effect with aParent as its QObject parent.
QGraphicsDropShadowEffect* MakeShadow(QObject* aParent)
{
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
    QFont f = TahomaFont(12);
    setFont(f);
}

// The margins are insets from the track's left and right ends, and the bar spans what lies between
// them. Equal values skip the repaint, and only the track is repainted because the text under it
// does not move. Example: with a width of 200 and margins of 20 and 50, the bar starts at x 20 and
// is 130 wide.
void TDriveBar::SetMargins(qreal aLeft, qreal aRight)
{
    if (aLeft == FLeft && aRight == FRight)
        return;
    FLeft = aLeft;
    FRight = aRight;
    update(TrackRect());
}

// The gradient runs from aBottom at the bar's lower edge to aTop at its upper edge. Unchanged
// colours skip the repaint.
void TDriveBar::SetGradient(QColor aBottom, QColor aTop)
{
    if (aBottom == FBottom && aTop == FTop)
        return;
    FBottom = aBottom;
    FTop = aTop;
    update();
}

// Sets the single text line under the track. It repaints only when the text, the alignment or the
// colour differs.
void TDriveBar::SetText(const QString& aText, Qt::Alignment aAlignment, QColor aColour)
{
    if (aText == FText && aAlignment == FAlignment && aColour == FTextColour)
        return;
    FText = aText;
    FAlignment = aAlignment;
    FTextColour = aColour;
    update();
}

// The track is the top kTrackHeight (9) px across the whole width, and the text is painted below
// it.
QRect TDriveBar::TrackRect() const { return {0, 0, width(), kTrackHeight}; }

// When the margins overlap, the width is clamped to 0. Example: with a width of 100, a left margin
// of 60 and a right margin of 50, right is 50 and left is 60, so the width is 0.
QRectF TDriveBar::BarRect() const
{
    const QRectF track(TrackRect());
    const qreal left = track.left() + FLeft;
    const qreal right = track.left() + track.width() - FRight;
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
    // A bar under half a pixel wide is skipped, so zero-width margins leave the track empty.
    if (bar.width() > 0.5) {
        QLinearGradient g(bar.bottomLeft(), bar.topLeft());
        g.setColorAt(0, FBottom);
        g.setColorAt(1, FTop);
        QPainterPath barPath;
        barPath.addRoundedRect(bar, 3, 3);
        // Clipping to the track's path keeps the bar inside the track's rounded outline, even
        // where the margins put its edges at or past the track's ends.
        p.fillPath(barPath.intersected(trackPath), g);
    }

    p.setPen(FTextColour);
    // The text box starts 3 px below the track and fills the rest of the widget's height.
    const QRect textRect(0, kTrackHeight + 3, width(), height() - kTrackHeight - 3);
    // Elided at its end to the widget's width, the text stays on one line whatever its length. The
    // given horizontal alignment is combined with top alignment.
    p.drawText(textRect, static_cast<int>(FAlignment | Qt::AlignTop | Qt::TextSingleLine),
               fontMetrics().elidedText(FText, Qt::ElideRight, width()));
}

// ---- TDriveDetailLine -------------------------------------------------------------------------

namespace {

// Two spaces, an em dash and two spaces. It goes between the counts and a path, here and on the
// entry's caption line.
const QString kPathSeparator = QStringLiteral("  \u2014  ");
constexpr int kMarkGap = 6; // around the warning mark

} // namespace

TDriveDetailLine::TDriveDetailLine(QWidget* aParent) : QWidget(aParent)
{
    setFont(TahomaFont(15));
    setAttribute(Qt::WA_TranslucentBackground, true);
}

// Nothing changes and nothing is repainted when all four parts equal what is held. Example of the
// accessible name: counts "12 files", no warning and path "/data" give "12 files, /data".
void TDriveDetailLine::SetParts(const QString& aCounts, const QString& aWarning, const QString& aPath,
                                const QString& aWarningShort)
{
    if (aCounts == FCounts && aWarning == FWarning && aPath == FPath && aWarningShort == FWarningShort)
        return;
    FCounts = aCounts;
    FWarning = aWarning;
    FPath = aPath;
    FWarningShort = aWarningShort;
    // What a screen reader says: the whole line, nothing cut.
    QStringList parts;
    for (const QString& part : {FCounts, FWarning, FPath})
        if (!part.isEmpty())
            parts << part;
    setAccessibleName(parts.join(QStringLiteral(", ")));
    update();
}

// Lays the line out from left to right at the current width, with x as the running edge. First the
// counts get the room the mark and the short warning leave. Then the mark, then the full or short
// warning, and last the separator and the path get what remains. Both painting and tool tips use
// the result, so the two always agree.
TDriveDetailLine::TLook TDriveDetailLine::Look() const
{
    TLook look;
    const int w = width();
    const bool warning = !FWarning.isEmpty();
    const bool path = !FPath.isEmpty();
    // Without counts there is no separator, so a path on its own starts at x 0 with no dash.
    const QString separator = FCounts.isEmpty() ? QString() : kPathSeparator;
    // One size of type, as the entry's other lines: what has no room is cut with an ellipsis.
    QFont f = font();
    // pixelSize() is -1 for a font given in points, which falls back to 15. The size is never
    // below kMinPixels (11).
    look.PixelSize = std::max(kMinPixels, f.pixelSize() > 0 ? f.pixelSize() : 15);
    f.setPixelSize(look.PixelSize);
    const QFontMetrics m(f);
    const int h = height();
    // The mark is a square as tall as the font's ascent, or 0 wide without a warning.
    const int mark = warning ? m.ascent() : 0;
    // The mark and the warning's short form keep their room: the counts give way before them.
    const int markRoom = warning ? kMarkGap + mark : 0;
    const int shortRoom = warning && !FWarningShort.isEmpty() ? kMarkGap / 2 + m.horizontalAdvance(FWarningShort) : 0;
    // Example: at a width of 300, an ascent of 12 and a short warning "312" that is 20 px wide,
    // markRoom is 6 + 12 = 18 and shortRoom is 3 + 20 = 23, so the counts get 259 px.
    const int countsRoom = std::max(0, w - markRoom - shortRoom);
    // The short counts are used only when they are set and the full counts exceed countsRoom. They
    // are then still elided on the next line if they too are too wide.
    const QString& counts =
        !FCountsShort.isEmpty() && m.horizontalAdvance(FCounts) > countsRoom ? FCountsShort : FCounts;
    look.Counts = m.elidedText(counts, Qt::ElideRight, countsRoom);
    int x = m.horizontalAdvance(look.Counts);
    look.CountsRect = QRect(0, 0, x, h);
    if (warning) {
        // The gap before the mark is added only when counts text stands to its left.
        x += FCounts.isEmpty() ? 0 : kMarkGap;
        // The mark is centred on the text line's height and sits 1 px lower.
        look.MarkRect = QRect(x, (m.height() - mark) / 2 + 1, mark, mark);
        x += mark;
        // The words where the path (if any) keeps its room too, else their short form.
        const int pathRoom = path ? m.horizontalAdvance(separator) + std::min(kMinPath, m.horizontalAdvance(FPath)) : 0;
        // The full warning is tried first and must also leave pathRoom; the short form is tried
        // next without it. The first that fits wins, and when neither does, WarningText stays
        // empty and only the mark shows. Example: at x 100 and a width of 300, a 150 px warning
        // with 110 px of path room needs 363, so a 20 px "312" is taken instead.
        for (const QString& words : {FWarning, FWarningShort}) {
            const int wordsWidth = m.horizontalAdvance(words);
            if (words.isEmpty() || x + kMarkGap / 2 + wordsWidth + (words == FWarning ? pathRoom : 0) > w)
                continue;
            look.WarningText = words;
            look.WarningRect = QRect(x + kMarkGap / 2, 0, wordsWidth, h);
            x += kMarkGap / 2 + wordsWidth;
            break;
        }
    }
    // PathCut starts true, so a path that gets no room at all counts as left out.
    if (path) {
        const int room = w - x - m.horizontalAdvance(separator);
        look.PathCut = true;
        // A path with less room than three ellipsis widths is left out, and Path and PathRect stay
        // empty.
        if (room >= m.horizontalAdvance(QStringLiteral("\u2026")) * 3) {
            const QString shown = m.elidedText(FPath, Qt::ElideMiddle, room);
            // The cut flag is cleared only when the elided text equals the whole path.
            look.PathCut = shown != FPath;
            look.Path = separator + shown;
            look.PathRect = QRect(x, 0, m.horizontalAdvance(look.Path), h);
        }
    }
    return look;
}

// Everything comes from Look() at the present width, so a resize needs nothing more than a
// repaint.
void TDriveDetailLine::paintEvent(QPaintEvent*)
{
    const TLook look = Look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(look.PixelSize);
    p.setFont(f);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    p.setPen(FTextColour);
    p.drawText(look.CountsRect, flags, look.Counts);
    // MarkRect is a null rectangle without a warning, so the mark and its words are skipped.
    if (!look.MarkRect.isEmpty()) {
        // A round mark with an exclamation point, in the warning colour.
        p.setPen(Qt::NoPen);
        p.setBrush(FWarningColour);
        p.drawEllipse(QRectF(look.MarkRect));
        QFont bang = f;
        bang.setBold(true);
        // The "!" is 3 px smaller than the mark, but never under 8 px.
        bang.setPixelSize(std::max(8, look.MarkRect.height() - 3));
        p.setFont(bang);
        // A fixed dark colour for the "!" drawn over the warning-coloured disc.
        p.setPen(QColor(0x1E, 0x20, 0x24));
        p.drawText(look.MarkRect, Qt::AlignCenter, QStringLiteral("!"));
        p.setFont(f);
        p.setPen(FWarningColour);
        p.drawText(look.WarningRect, flags, look.WarningText);
    }
    p.setPen(FTextColour);
    // An empty path text with its empty rectangle draws nothing.
    p.drawText(look.PathRect, flags, look.Path);
}

// Tool tips are computed from the same Look as the painting. The checks run in order: the mark and
// its words, padded by 3 px, give the warning with its details; a cut path under the cursor gives
// the whole path; counts with details give those. Anywhere else the counts and the path are shown
// only when the counts were shortened or the path was left out. A ToolTip event is always taken
// here and never passed on to QWidget.
bool TDriveDetailLine::event(QEvent* aEvent)
{
    if (aEvent->type() != QEvent::ToolTip)
        return QWidget::event(aEvent);
    auto* help = static_cast<QHelpEvent*>(aEvent);
    const TLook look = Look();
    QString tip;
    if (!FWarning.isEmpty() && look.MarkRect.united(look.WarningRect).adjusted(-3, -3, 3, 3).contains(help->pos()))
        tip = FWarningDetails.isEmpty() ? FWarning : FWarning + QLatin1Char('\n') + FWarningDetails;
    else if (look.PathRect.contains(help->pos()) && look.PathCut)
        tip = FPath;
    else if (!FCountsDetails.isEmpty() && look.CountsRect.contains(help->pos()))
        tip = FCounts + QLatin1Char('\n') + FCountsDetails;
    else if (look.Counts != FCounts || (look.PathCut && look.Path.isEmpty()))
        tip = FCounts + (FPath.isEmpty() ? QString() : QLatin1Char('\n') + FPath);
    // With no tip for this spot, any tip still showing is hidden.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

// ---- TDriveListItem ---------------------------------------------------------------------------

namespace {

constexpr int kButtonHeight = 26;
// The drop-down button's width at the right end of the scan group; the scan button gets the rest.
constexpr int kPopupWidth = 30;
constexpr int kProgressWidth = 200;
constexpr int kRightMargin = 12;
constexpr int kProgressGap = 10; // between the bar element and the button element
// The bar element spans y 24 to 58 of the 64 px entry.
constexpr int kProgressTop = 24;
constexpr int kProgressHeight = 34;
constexpr int kTextGap = 10;      // between the picture and the texts
constexpr int kTextRightGap = 16; // between the texts and the bar element
constexpr int kCaptionTop = 4;
constexpr int kCaptionHeight = 28;
// The detail line sits just under the caption, which spans y 4 to 32.
constexpr int kDetailTop = 33;
constexpr int kDetailHeight = 24;
constexpr int kMinTextWidth = 150; // the texts' share before the bar gives up width
constexpr int kMinBarWidth = 70;

} // namespace

// Example: aRight 400 gives withPicture 400 - 74 - 16 = 310, which is at least 220, so the picture
// shows and TextLeft is 74. Shared is 310, so the bar is clamp(160, 70, 200) = 160 at x 240 and
// the texts get 150. At aRight 100, shared is 74 and the bar falls to clamp(-76, 37, 200) = 37.
TDriveListItem::TEntryColumns TDriveListItem::EntryColumns(int aRight)
{
    TEntryColumns c;
    // Beside a picture the texts keep at least kMinTextWidth; without it they start at the left.
    const int withPicture = aRight - (kHeight + kTextGap) - kTextRightGap;
    // The picture shows only when the texts and the bar can still both have their minimums (150 +
    // 70) beside it.
    c.Picture = withPicture >= kMinTextWidth + kMinBarWidth;
    c.TextLeft = c.Picture ? kHeight + kTextGap : kTextGap;
    const int shared = std::max(0, aRight - c.TextLeft - kTextRightGap);
    // The bar keeps its design width while the texts have their minimum, then both give way, the
    // bar down to its own minimum.
    c.BarWidth = std::clamp(shared - kMinTextWidth, std::min(kMinBarWidth, shared / 2), kProgressWidth);
    c.BarLeft = aRight - c.BarWidth;
    c.TextWidth = std::max(0, shared - c.BarWidth);
    return c;
}

// The object names are what the style sheet's selectors can match. The button element holds two
// groups at the same place, and only one of them shows at a time.
TDriveListItem::TDriveListItem(QWidget* aParent) : QWidget(aParent)
{
    setFixedHeight(kHeight);

    FImage = new QLabel(this);
    FImage->setObjectName(QStringLiteral("image"));
    FImage->setAlignment(Qt::AlignCenter);

    FCaption = new QLabel(this);
    FCaption->setObjectName(QStringLiteral("text"));
    FCaption->setFont(TahomaFont(16));
    FCaption->setTextFormat(Qt::PlainText);
    FCaption->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    FDetail = new TDriveDetailLine(this);
    FDetail->setObjectName(QStringLiteral("detail"));

    FProgress = new TDriveBar(this);
    FProgress->setObjectName(QStringLiteral("progress"));

    FButtonElement = new QWidget(this);
    FButtonElement->setObjectName(QStringLiteral("button"));

    // The scan and drop-down buttons share one group and one shadow. Their left and right corners
    // make them read as one split button.
    FScanGroup = new QWidget(FButtonElement);
    FScanGroup->setObjectName(QStringLiteral("scan"));
    FScanGroup->setGraphicsEffect(MakeShadow(FScanGroup));
    FScanButton = new TGradientButton(FScanGroup);
    FScanButton->setObjectName(QStringLiteral("scanbtn"));
    FScanButton->SetCorners(TGradientButton::bcLeft);
    FScanButton->setFont(TahomaFont(18));
    FPopupButton = new TGradientButton(FScanGroup);
    FPopupButton->setObjectName(QStringLiteral("popbtn"));
    FPopupButton->SetCorners(TGradientButton::bcRight);
    FPopupButton->SetIcon(QStringLiteral(":/images/arrow-down.svg"), QSize(12, 7));

    FCancelGroup = new QWidget(FButtonElement);
    FCancelGroup->setObjectName(QStringLiteral("cancel"));
    FCancelGroup->setGraphicsEffect(MakeShadow(FCancelGroup));
    FCancelButton = new TGradientButton(FCancelGroup);
    FCancelButton->setObjectName(QStringLiteral("cancelbtn"));
    FCancelButton->setFont(TahomaFont(18));
    // An entry starts showing the "scan" alternative.
    FCancelGroup->hide();

    // Each signal carries the item itself, so one slot can serve every entry.
    connect(FScanButton, &QAbstractButton::clicked, this, [this] { emit ScanClicked(this); });
    connect(FPopupButton, &QAbstractButton::clicked, this, [this] { emit PopupClicked(this); });
    connect(FCancelButton, &QAbstractButton::clicked, this, [this] { emit CancelClicked(this); });
    Relayout();
}

void TDriveListItem::SetTexts(const QString& aCaption, const QString& aDetail, const QString& aWarning,
                              const QString& aPath, const QString& aWarningShort)
{
    FCaptionText = aCaption;
    FPathText = aPath;
    // The path goes on the detail line only when there are no counts. Otherwise it stays in
    // FPathText and Relayout puts it on the caption line.
    FDetail->SetParts(aDetail, aWarning, aDetail.isEmpty() ? aPath : QString(), aWarningShort);
    Relayout();
}

void TDriveListItem::SetImage(const QPixmap& aPixmap) { FImage->setPixmap(aPixmap); }

void TDriveListItem::ShowBar(bool aShown)
{
    // The call returns early when the bar is already shown or hidden as asked. Otherwise the texts
    // are laid out again, because their width depends on the bar.
    if (FProgress->isHidden() != aShown)
        return;
    FProgress->setVisible(aShown);
    Relayout();
}

void TDriveListItem::ShowScanAlternative(bool aScan)
{
    // The other alternative takes the place under the cursor: a double-click on "Scan" must not
    // cancel the scan it started, nor a double-click on "Cancel" start a new one.
    if (FScanGroup->isHidden() == aScan) {
        // Only on a real switch are the buttons that come into view told their meaning changed.
        if (aScan) {
            FScanButton->MeaningChanged();
            FPopupButton->MeaningChanged();
        } else {
            FCancelButton->MeaningChanged();
        }
    }
    FScanGroup->setVisible(aScan);
    FCancelGroup->setVisible(!aScan);
}

void TDriveListItem::SetButtonCaption(const QString& aText)
{
    // "Scan" that turns into "View" under a double-click must not open the results.
    if (!FScanButton->text().isEmpty() && FScanButton->text() != aText)
        FScanButton->MeaningChanged();
    FScanButton->setText(aText);
}

void TDriveListItem::SetCancelCaption(const QString& aText) { FCancelButton->setText(aText); }

void TDriveListItem::SetButtonWidth(int aWidth)
{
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
QString TDriveListItem::Caption() const { return FCaptionText; }
QString TDriveListItem::Detail() const
{
    if (FDetail->Counts().isEmpty() || FPathText.isEmpty())
        return FDetail->Counts() + FPathText;
    return FDetail->Counts() + kPathSeparator + FPathText;
}
QString TDriveListItem::ShownCaption() const { return FCaption->text(); }
bool TDriveListItem::PathOnCaptionLine() const { return !FPathText.isEmpty() && FDetail->Path().isEmpty(); }
QString TDriveListItem::Warning() const { return FDetail->Warning(); }

void TDriveListItem::resizeEvent(QResizeEvent*) { Relayout(); }

// The button element is placed first, at the right; the columns are worked out left of it, less
// kProgressGap. Then the bar and the texts are placed, the caption is elided, and BarResized is
// sent when the bar's width changed.
void TDriveListItem::Relayout()
{
    const int w = width();
    FImage->setGeometry(0, 0, kHeight, kHeight);

    // Example: at a width of 600 with 120 px buttons, the element starts at x 468, and the columns
    // end at 458.
    const int buttonLeft = w - kRightMargin - FButtonWidth;
    // The element is centred vertically: (64 - 26) / 2 = 19.
    FButtonElement->setGeometry(buttonLeft, (kHeight - kButtonHeight) / 2, FButtonWidth, kButtonHeight);
    FScanGroup->setGeometry(0, 0, FButtonWidth, kButtonHeight);
    FScanButton->setGeometry(0, 0, FButtonWidth - kPopupWidth, kButtonHeight);
    FPopupButton->setGeometry(FButtonWidth - kPopupWidth, 0, kPopupWidth, kButtonHeight);
    FCancelGroup->setGeometry(0, 0, FButtonWidth, kButtonHeight);
    FCancelButton->setGeometry(0, 0, FButtonWidth, kButtonHeight);

    // A narrow entry gives up its picture first, then the bar and the texts share what is left.
    const TEntryColumns columns = EntryColumns(buttonLeft - kProgressGap);
    FImage->setVisible(columns.Picture);
    FImage->setGeometry(0, 0, kHeight, kHeight);
    // The width is compared before setGeometry changes it, so BarResized is sent only on a real
    // change.
    const bool barResized = FProgress->width() != columns.BarWidth;
    FProgress->setGeometry(columns.BarLeft, kProgressTop, columns.BarWidth, kProgressHeight);
    const int textLeft = columns.TextLeft;
    // Without its bar (a folder not being scanned) the texts take the bar's room too.
    const int textWidth =
        FProgress->isHidden() ? std::max(0, buttonLeft - kProgressGap - kTextRightGap - textLeft) : columns.TextWidth;
    FCaption->setGeometry(textLeft, kCaptionTop, textWidth, kCaptionHeight);
    FDetail->setGeometry(textLeft, kDetailTop, textWidth, kDetailHeight);
    // The style sheet's font must be applied before the caption is measured.
    FCaption->ensurePolished();
    const QFontMetrics metrics = FCaption->fontMetrics();
    if (PathOnCaptionLine()) {
        // The caption word whole where it can be; the path cut in its middle into the rest.
        const QString caption = metrics.elidedText(FCaptionText + kPathSeparator, Qt::ElideRight, textWidth);
        const int room = textWidth - metrics.horizontalAdvance(caption);
        // When the caption itself fills the line, the path is left out.
        const QString path = room > 0 ? metrics.elidedText(FPathText, Qt::ElideMiddle, room) : QString();
        FCaption->setText(caption + path);
        // The tool tip is set only when the path on show is not the whole path.
        FCaption->setToolTip(path == FPathText ? QString() : FPathText);
    } else {
        FCaption->setText(metrics.elidedText(FCaptionText, Qt::ElideRight, textWidth));
        FCaption->setToolTip(FCaption->text() == FCaptionText ? QString() : FCaptionText);
    }
    // The detail line works out its Look again at its new size when it repaints.
    FDetail->update();
    // The owner works the bar's margins out again for the new width.
    if (barResized)
        emit BarResized(this);
}
