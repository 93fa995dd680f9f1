// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/FileViewChart.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr qreal kMargin = 6;
// PartAt adds the same growth to the outer radius, so a grown part still answers under the mouse.
constexpr qreal kHoverGrowth = 4; // a ring's part under the mouse stands out by this much
// The hole's radius as a share of the outer radius.
constexpr qreal kInnerRatio = 0.6;
constexpr qreal kBarHeight = 18;
// Example: a slot of 50 pixels gives a 35-pixel column and a 15-pixel gap.
constexpr qreal kColumnShare = 0.7; // of a column's slot; the rest is the gap to the next
constexpr qreal kWidestColumn = 48;

// pixelSize() is -1 for a font set in points; QFontInfo then gives the resolved pixel size.
int PixelSizeOf(const QFont& aFont) { return aFont.pixelSize() > 0 ? aFont.pixelSize() : QFontInfo(aFont).pixelSize(); }

QFont SizedFont(const QFont& aFont, int aPixelSize, bool aBold = false)
{
    QFont font = aFont;
    // Fonts derived at two pixels smaller never fall below 8 pixels.
    font.setPixelSize(std::max(8, aPixelSize));
    font.setBold(aBold);
    return font;
}

// One part of a ring, angles in degrees clockwise from twelve o'clock.
QPainterPath RingPart(const QRectF& aOuter, qreal aStart, qreal aSpan)
{
    // A full circle is drawn as two ellipses with odd-even filling, giving a ring with a hole;
    // arcs that start and end at the same angle would collapse to nothing.
    const QPointF centre = aOuter.center();
    const qreal inner = aOuter.width() / 2 * kInnerRatio;
    const QRectF innerBox(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner);
    QPainterPath path;
    // A lone part holding the whole total spans 360; the threshold also catches rounding just
    // below it.
    if (aSpan >= 359.99) {
        path.setFillRule(Qt::OddEvenFill);
        path.addEllipse(aOuter);
        path.addEllipse(innerBox);
        return path;
    }
    // Qt counts angles anticlockwise from three o'clock.
    path.arcMoveTo(aOuter, 90 - aStart);
    path.arcTo(aOuter, 90 - aStart, -aSpan);
    path.arcTo(innerBox, 90 - aStart - aSpan, aSpan);
    path.closeSubpath();
    return path;
}

} // namespace

TFileViewChart::TFileViewChart(TKind aKind, QWidget* aParent) : QWidget(aParent), FKind(aKind)
{
    setObjectName(QStringLiteral("FileViewChart"));
    // Mouse tracking lets hover follow the mouse with no button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground, true);
}

void TFileViewChart::SetParts(std::vector<TChartPart> aParts)
{
    // The hover and press indexes refer to the old parts, so they are cleared.
    FParts = std::move(aParts);
    FHover = -1;
    FPressed = -1;
    update();
}

void TFileViewChart::SetCentre(const QString& aFigure, const QString& aLine)
{
    FCentreFigure = aFigure;
    FCentreLine = aLine;
    update();
}

bool TFileViewChart::DrawsRing() const
{
    // The columns kind never draws a ring; the shares kind falls back to a bar below kRingMinimum.
    return FKind == TKind::ckShares && width() >= kRingMinimum && height() >= kRingMinimum;
}

double TFileViewChart::Total() const
{
    // Negative values count as zero, as they do in PartAngles.
    double total = 0;
    for (const TChartPart& part : FParts)
        total += std::max(0.0, part.Value);
    return total;
}

// ---- Ring ------------------------------------------------------------------------------------

QRectF TFileViewChart::RingBox() const
{
    // At the top of a tall room, level with the first rows of the list beside it.
    const qreal side = std::max<qreal>(0, std::min(width(), height()) - 2 * kMargin);
    // The square's side is min(width, height) minus both margins, never negative.
    return QRectF((width() - side) / 2, kMargin, side, side);
}

void TFileViewChart::PartAngles(int aPart, qreal& aStart, qreal& aSpan) const
{
    // Angles are cumulative shares of 360. Example: values 30, 10 and 60 give part 1 a start of
    // 108 and a span of 36. A zero total gives 0 for both.
    const double total = Total();
    double before = 0;
    for (int i = 0; i < aPart; ++i)
        before += std::max(0.0, FParts[static_cast<std::size_t>(i)].Value);
    aStart = total > 0 ? before / total * 360 : 0;
    aSpan = total > 0 ? std::max(0.0, FParts[static_cast<std::size_t>(aPart)].Value) / total * 360 : 0;
}

void TFileViewChart::PaintRing(QPainter& aPainter) const
{
    const QRectF box = RingBox();
    for (int i = 0; i < static_cast<int>(FParts.size()); ++i) {
        qreal start = 0;
        qreal span = 0;
        PartAngles(i, start, span);
        // Parts with no share draw nothing, so no sliver of border shows for them.
        if (span <= 0)
            continue;
        const qreal grow = i == FHover ? kHoverGrowth : 0;
        aPainter.setBrush(FParts[static_cast<std::size_t>(i)].Colour);
        // The gap pen separates neighbouring parts; a single part gets no outline.
        aPainter.setPen(FParts.size() > 1 ? QPen(FGapColor, 1.5) : QPen(Qt::NoPen));
        aPainter.drawPath(RingPart(box.adjusted(-grow, -grow, grow, grow), start, span));
    }
    // The whole in the middle, where it fits.
    const qreal inner = box.width() * kInnerRatio;
    // The figure grows with a big ring, so that it does not look lost in it.
    const int size = PixelSizeOf(font());
    // Example: a 12-pixel font and a hole of 150 give 150/7 = 21, within 14..24, so the figure is
    // 21 pixels and the line is max(10, 14) = 14.
    const int figureSize = std::clamp(static_cast<int>(inner / 7), size + 2, 2 * size);
    const QFont figureFont = SizedFont(font(), figureSize, true);
    const QFont lineFont = SizedFont(font(), std::max(size - 2, figureSize * 2 / 3));
    const QFontMetricsF figureMetrics(figureFont);
    const QFontMetricsF lineMetrics(lineFont);
    const qreal widest =
        std::max(figureMetrics.horizontalAdvance(FCentreFigure), lineMetrics.horizontalAdvance(FCentreLine));
    // The centre text is left out when there is no figure, or when the wider line plus 8 pixels
    // would not fit across the hole.
    if (FCentreFigure.isEmpty() || widest + 8 > inner)
        return;
    const qreal high = figureMetrics.height() + lineMetrics.height();
    const QPointF centre = box.center();
    // The figure and line are stacked as one block, centred vertically on the ring's centre.
    const QRectF figureBox(centre.x() - inner / 2, centre.y() - high / 2, inner, figureMetrics.height());
    const QRectF lineBox(figureBox.left(), figureBox.bottom(), inner, lineMetrics.height());
    aPainter.setPen(FTextColor);
    aPainter.setFont(figureFont);
    aPainter.drawText(figureBox, Qt::AlignCenter, FCentreFigure);
    aPainter.setPen(FFaintColor);
    aPainter.setFont(lineFont);
    aPainter.drawText(lineBox, Qt::AlignCenter, FCentreLine);
}

// ---- Bar -------------------------------------------------------------------------------------

QRectF TFileViewChart::BarBox() const
{
    const qreal high = std::min<qreal>(kBarHeight, height() - 2);
    // A 1-pixel inset on each side, at most 18 high, centred vertically.
    return QRectF(1, (height() - high) / 2, width() - 2, high);
}

QRectF TFileViewChart::BarPart(int aPart) const
{
    qreal start = 0;
    qreal span = 0;
    PartAngles(aPart, start, span);
    const QRectF box = BarBox();
    // Reuses the ring's angles as shares of the width. Example: a start of 108 on a 200-wide bar
    // puts the part 60 pixels in.
    return QRectF(box.left() + box.width() * start / 360, box.top(), box.width() * span / 360, box.height());
}

void TFileViewChart::PaintBar(QPainter& aPainter) const
{
    const QRectF box = BarBox();
    QPainterPath rounded;
    rounded.addRoundedRect(box, 3, 3);
    // Clipping to the rounded rectangle rounds the ends of the first and last parts; it is
    // switched off afterwards.
    aPainter.setClipPath(rounded);
    aPainter.setPen(Qt::NoPen);
    for (int i = 0; i < static_cast<int>(FParts.size()); ++i) {
        const QColor colour = FParts[static_cast<std::size_t>(i)].Colour;
        aPainter.setBrush(i == FHover ? colour.lighter(125) : colour);
        aPainter.drawRect(BarPart(i));
    }
    aPainter.setClipping(false);
}

// ---- Columns ---------------------------------------------------------------------------------

QRectF TFileViewChart::ColumnArea() const
{
    const QFontMetricsF metrics(SizedFont(font(), PixelSizeOf(font()) - 2));
    // The figure is drawn in the strip above the area, and the labels 3 pixels below its bottom.
    const qreal top = metrics.height() + 2;               // room for the figure over a column
    const qreal bottom = height() - metrics.height() - 4; // room for the labels
    return QRectF(2, top, std::max<qreal>(0, width() - 4), std::max<qreal>(0, bottom - top));
}

QRectF TFileViewChart::ColumnBox(int aPart) const
{
    const QRectF area = ColumnArea();
    double tallest = 0;
    for (const TChartPart& part : FParts)
        tallest = std::max(tallest, part.Value);
    const qreal slot = area.width() / static_cast<qreal>(std::max<std::size_t>(1, FParts.size()));
    // Example: 240 pixels for 12 parts gives 20-pixel slots and columns min(14, 48) = 14 wide.
    const qreal wide = std::max<qreal>(1, std::min(slot * kColumnShare, kWidestColumn));
    const double value = std::max(0.0, FParts[static_cast<std::size_t>(aPart)].Value);
    const qreal high = tallest > 0 ? area.height() * value / tallest : 0;
    const qreal centre = area.left() + slot * (aPart + 0.5);
    return QRectF(centre - wide / 2, area.bottom() - high, wide, high);
}

void TFileViewChart::PaintColumns(QPainter& aPainter) const
{
    const QRectF area = ColumnArea();
    int tallest = -1;
    for (int i = 0; i < static_cast<int>(FParts.size()); ++i) {
        const TChartPart& part = FParts[static_cast<std::size_t>(i)];
        // The strict comparison keeps the first of equally tall columns.
        if (part.Value > 0 && (tallest < 0 || part.Value > FParts[static_cast<std::size_t>(tallest)].Value))
            tallest = i;
        aPainter.setPen(Qt::NoPen);
        aPainter.setBrush(i == FHover ? part.Colour.lighter(125) : part.Colour);
        aPainter.drawRect(ColumnBox(i));
    }
    aPainter.setPen(QPen(FFaintColor, 1));
    aPainter.drawLine(QPointF(area.left(), area.bottom() + 0.5), QPointF(area.right(), area.bottom() + 0.5));
    PaintColumnLabels(aPainter, area);
    // The figure of the column under the mouse, else of the tallest, over it and inside the chart.
    const int shown = FHover >= 0 && FParts[static_cast<std::size_t>(FHover)].Value > 0 ? FHover : tallest;
    if (shown < 0)
        return;
    const QString& figure = FParts[static_cast<std::size_t>(shown)].ValueText;
    const QFont small = SizedFont(font(), PixelSizeOf(font()) - 2);
    const qreal wide = QFontMetricsF(small).horizontalAdvance(figure) + 4;
    const QRectF column = ColumnBox(shown);
    // Clamped so that a figure over an edge column stays inside the widget.
    const qreal left = std::clamp(column.center().x() - wide / 2, 0.0, std::max(0.0, width() - wide));
    aPainter.setFont(small);
    aPainter.setPen(FTextColor);
    // The box sits right above the column's top, as tall as the strip reserved over the area.
    aPainter.drawText(QRectF(left, column.top() - area.top(), wide, area.top()), Qt::AlignCenter, figure);
}

void TFileViewChart::PaintColumnLabels(QPainter& aPainter, const QRectF& aArea) const
{
    if (FParts.empty())
        return;
    const QFont small = SizedFont(font(), PixelSizeOf(font()) - 2);
    const QFontMetricsF metrics(small);
    qreal widest = 0;
    for (const TChartPart& part : FParts)
        widest = std::max(widest, metrics.horizontalAdvance(part.Label));
    // Every n-th label where they would touch, counted from the newest at the right.
    const qreal slot = aArea.width() / static_cast<qreal>(FParts.size());
    // Example: labels 30 wide in 20-pixel slots give ceil(36 / 20) = 2, so every other label is
    // drawn.
    const int step = std::max(1, static_cast<int>(std::ceil((widest + 6) / std::max<qreal>(1, slot))));
    aPainter.setFont(small);
    aPainter.setPen(FFaintColor);
    const int last = static_cast<int>(FParts.size()) - 1;
    // Counting down from the last part means the newest column always keeps its label.
    for (int i = last; i >= 0; i -= step) {
        const qreal centre = aArea.left() + slot * (i + 0.5);
        const qreal left = std::clamp(centre - widest / 2 - 3, 0.0, std::max(0.0, width() - widest - 6));
        aPainter.drawText(QRectF(left, aArea.bottom() + 3, widest + 6, metrics.height()), Qt::AlignCenter,
                          FParts[static_cast<std::size_t>(i)].Label);
    }
}

// ---- Input -----------------------------------------------------------------------------------

int TFileViewChart::PartAt(const QPointF& aPos) const
{
    const int count = static_cast<int>(FParts.size());
    if (FKind == TKind::ckColumns) {
        // A column's whole slot answers, so that a low one is as easy to hit as a tall one.
        const QRectF area = ColumnArea();
        // Any height within the widget counts, so a short column is hit through its whole slot.
        if (count == 0 || aPos.y() < 0 || aPos.y() > height() || aPos.x() < area.left() || aPos.x() >= area.right())
            return -1;
        const int slot = static_cast<int>((aPos.x() - area.left()) / (area.width() / count));
        // The clamp keeps floating-point rounding at the right edge inside the range of parts.
        return std::clamp(slot, 0, count - 1);
    }
    if (!DrawsRing()) {
        for (int i = 0; i < count; ++i)
            if (BarPart(i).contains(aPos))
                return i;
        return -1;
    }
    const QRectF box = RingBox();
    const QPointF offset = aPos - box.center();
    const qreal radius = std::hypot(offset.x(), offset.y());
    // Only the band between the hole and the outer edge, widened by the hover growth, answers.
    if (radius < box.width() / 2 * kInnerRatio || radius > box.width() / 2 + kHoverGrowth)
        return -1;
    // atan2(x, -y) measures clockwise from twelve o'clock, as PartAngles does. Example: a point
    // straight right gives 90, and one straight left gives -90, which becomes 270.
    qreal angle = std::atan2(offset.x(), -offset.y()) * 180 / std::numbers::pi;
    if (angle < 0)
        angle += 360;
    for (int i = 0; i < count; ++i) {
        qreal start = 0;
        qreal span = 0;
        PartAngles(i, start, span);
        if (span > 0 && angle >= start && angle < start + span)
            return i;
    }
    return -1;
}

QPointF TFileViewChart::PointIn(int aPart) const
{
    if (aPart < 0 || aPart >= static_cast<int>(FParts.size()))
        return {};
    if (FKind == TKind::ckColumns) {
        const QRectF area = ColumnArea();
        // A point one pixel above the baseline at the column's centre; PartAt maps it back to this
        // column, since any point of a slot answers.
        return {ColumnBox(aPart).center().x(), area.bottom() - 1};
    }
    if (!DrawsRing())
        return BarPart(aPart).center();
    qreal start = 0;
    qreal span = 0;
    PartAngles(aPart, start, span);
    const QRectF box = RingBox();
    // The middle of the band, at 0.8 of the outer radius, on the part's middle angle; the inverse
    // of PartAt's angle formula.
    const qreal radius = box.width() / 2 * (1 + kInnerRatio) / 2;
    const qreal middle = (start + span / 2) * std::numbers::pi / 180;
    return box.center() + QPointF(radius * std::sin(middle), -radius * std::cos(middle));
}

void TFileViewChart::SetHover(int aPart)
{
    if (aPart == FHover)
        return;
    FHover = aPart;
    // The pointing hand shows only over a part with a value and only when there is a handler to
    // act on it.
    const bool acts = aPart >= 0 && FParts[static_cast<std::size_t>(aPart)].Value > 0 && OnPartClick;
    setCursor(acts ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TFileViewChart::mouseMoveEvent(QMouseEvent* aEvent) { SetHover(PartAt(aEvent->position())); }

void TFileViewChart::mousePressEvent(QMouseEvent* aEvent)
{
    // Only the left button arms a click; any other clears it.
    FPressed = aEvent->button() == Qt::LeftButton ? PartAt(aEvent->position()) : -1;
}

void TFileViewChart::mouseReleaseEvent(QMouseEvent* aEvent)
{
    // The pressed part is cleared before any early return or callback, so a stale press never
    // carries into the next click. The click counts only when it is released over the same part it
    // was pressed on.
    const int pressed = std::exchange(FPressed, -1);
    if (aEvent->button() != Qt::LeftButton || pressed < 0 || PartAt(aEvent->position()) != pressed)
        return;
    if (OnPartClick)
        OnPartClick(pressed); // may replace the parts
}

void TFileViewChart::leaveEvent(QEvent* aEvent)
{
    SetHover(-1);
    QWidget::leaveEvent(aEvent);
}

bool TFileViewChart::event(QEvent* aEvent)
{
    if (aEvent->type() != QEvent::ToolTip)
        return QWidget::event(aEvent);
    auto* help = static_cast<QHelpEvent*>(aEvent);
    const int part = PartAt(help->pos());
    // The event is always taken, so the widget's own tooltip never shows; away from a part with a
    // tip, any shown tip is hidden.
    if (part >= 0 && !FParts[static_cast<std::size_t>(part)].ToolTip.isEmpty())
        QToolTip::showText(help->globalPos(), FParts[static_cast<std::size_t>(part)].ToolTip, this);
    else
        QToolTip::hideText();
    return true;
}

void TFileViewChart::paintEvent(QPaintEvent*)
{
    // With nothing positive to share there is nothing to draw, in every kind.
    if (FParts.empty() || Total() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (FKind == TKind::ckColumns)
        PaintColumns(painter);
    else if (DrawsRing())
        PaintRing(painter);
    else
        PaintBar(painter);
}
