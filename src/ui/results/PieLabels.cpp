// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/PieLabels.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QPainter>
#include <QPieSeries>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

// The arm is 12% of the radius but never shorter than kMinArm. A radius of 100 gives 12; a radius
// of 30 gives 3.6, which is raised to 6.
constexpr qreal kArmFactor = 0.12; // of the radius
constexpr qreal kMinArm = 6;
constexpr qreal kPad = 2;        // between the underline's ends and the text
constexpr qreal kPieGap = 4;     // between the pie and a label
constexpr qreal kLineGap = 1;    // between two labels above each other
constexpr qreal kAreaMargin = 2; // between the chart's edge and a label

qreal Radians(qreal aDegrees) { return aDegrees * std::numbers::pi / 180.0; }

// Half the pie's width over the rows from aTop to aBottom: a label in those rows must start
// further out than that.
qreal PieHalfWidth(QPointF aCentre, qreal aRadius, qreal aTop, qreal aBottom)
{
    // A band that spans the centre's row meets the pie at its widest, the full radius.
    if (aTop <= aCentre.y() && aBottom >= aCentre.y())
        return aRadius;
    // The row nearest the centre decides the width, as half of that row's chord. With a radius of
    // 50 and d of 30, the half-width is sqrt(2500 − 900) = 40. A band entirely above or below the
    // pie gives 0.
    const qreal d = std::min(std::abs(aTop - aCentre.y()), std::abs(aBottom - aCentre.y()));
    return d >= aRadius ? 0 : std::sqrt(aRadius * aRadius - d * d);
}

struct TCandidate {
    std::size_t Index;
    qreal Mid;    // radians
    qreal Bottom; // where the underline wants to be, then where it goes
};

// Spreads the labels of one side over the area's height, each where its slice points as far as
// the others let it; drops the thinnest slices' labels while they cannot all fit.
void SpreadSide(std::vector<TCandidate>& aSide, const std::vector<TPieLabelSlice>& aSlices, qreal aTop, qreal aBottom,
                qreal aHeight)
{
    const qreal pitch = aHeight + kLineGap;
    // n labels need aHeight + pitch·(n−1). With a height of 15, a pitch of 16 and 100 pixels of
    // room, 6 labels need 95 and fit; 7 need 111, so the thinnest slice's label goes.
    while (!aSide.empty() && aHeight + pitch * static_cast<qreal>(aSide.size() - 1) > aBottom - aTop) {
        const auto thinnest =
            std::min_element(aSide.begin(), aSide.end(), [&](const TCandidate& a, const TCandidate& b) {
                return aSlices[a.Index].Span < aSlices[b.Index].Span;
            });
        aSide.erase(thinnest);
    }
    if (aSide.empty())
        return;
    // The sort is stable, so labels that want the same row keep the order of their slices.
    std::stable_sort(aSide.begin(), aSide.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.Bottom < b.Bottom; });
    // The downward pass keeps each label at least a pitch below the one above it and below the
    // area's top. The upward pass then pulls any label that ran past the bottom back up. Because
    // the count check above guaranteed they fit, both bounds and the spacing hold after these
    // passes.
    qreal lowest = aTop + aHeight;
    for (TCandidate& label : aSide) {
        label.Bottom = std::max(label.Bottom, lowest);
        lowest = label.Bottom + pitch;
    }
    qreal highest = aBottom;
    for (auto it = aSide.rbegin(); it != aSide.rend(); ++it) {
        it->Bottom = std::min(it->Bottom, highest);
        highest = it->Bottom - pitch;
    }
}

} // namespace

std::vector<TPieLabelPlace> PlacePieLabels(const std::vector<TPieLabelSlice>& aSlices, QPointF aCentre, qreal aRadius,
                                           const QRectF& aArea, const QFontMetricsF& aMetrics)
{
    std::vector<TPieLabelPlace> places(aSlices.size());
    // With nothing to place around, every place stays unshown but the result still has one place
    // per slice.
    if (aRadius <= 0 || aArea.isEmpty())
        return places;
    const qreal arm = std::max(kMinArm, aRadius * kArmFactor);
    // The extra pixel leaves room for the underline beneath the text.
    const qreal height = std::ceil(aMetrics.height()) + 1;
    std::vector<TCandidate> right;
    std::vector<TCandidate> left;
    for (std::size_t i = 0; i < aSlices.size(); ++i) {
        // A slice of nothing (a folder that holds 0 B) is no slice and gets no label.
        if (aSlices[i].Text.isEmpty() || aSlices[i].Span <= 0)
            continue;
        const qreal mid = Radians(aSlices[i].StartAngle + aSlices[i].Span / 2);
        // Angles run clockwise from twelve o'clock, so the wanted bottom is centre.y − (radius +
        // arm)·cos(mid). A slice whose middle is at 90° wants the centre's row; one at 0° sits on
        // the right side, since sin is 0 there.
        const TCandidate label{i, mid, aCentre.y() - (aRadius + arm) * std::cos(mid)};
        (std::sin(mid) >= 0 ? right : left).push_back(label);
    }
    SpreadSide(right, aSlices, aArea.top(), aArea.bottom(), height);
    SpreadSide(left, aSlices, aArea.top(), aArea.bottom(), height);

    // A label whose room is narrower than two wide letters and an ellipsis is left out rather than
    // cut to nothing.
    const qreal shortest = aMetrics.horizontalAdvance(QStringLiteral("Ww\u2026"));
    for (const auto* side : {&right, &left}) {
        const bool onRight = side == &right;
        for (const TCandidate& label : *side) {
            const qreal bottom = label.Bottom;
            const qreal top = bottom - height;
            const qreal along = (aRadius + arm) * std::abs(std::sin(label.Mid));
            const qreal clear = PieHalfWidth(aCentre, aRadius, top, bottom) + kPieGap;
            // The label starts where the arm points sideways, or further out if its rows would
            // otherwise overlap the pie's body, and always at least kPieGap from the centre.
            const qreal offset = std::max({along, clear, kPieGap});
            const qreal start = onRight ? aCentre.x() + offset : aCentre.x() - offset;
            const qreal room = (onRight ? aArea.right() - start : start - aArea.left()) - 2 * kPad;
            if (room < shortest)
                continue;
            const QString& full = aSlices[label.Index].Text;
            const QString text =
                aMetrics.horizontalAdvance(full) <= room ? full : aMetrics.elidedText(full, Qt::ElideRight, room);
            const qreal width = aMetrics.horizontalAdvance(text) + 2 * kPad;
            TPieLabelPlace& place = places[label.Index];
            place.Shown = true;
            place.Text = text;
            // On the left side, the box ends at start, so the text grows away from the pie.
            place.Box = onRight ? QRectF(start, top, width, height) : QRectF(start - width, top, width, height);
            const QPointF direction(std::sin(label.Mid), -std::cos(label.Mid));
            const QPointF edge = aCentre + direction * aRadius;
            const QPointF out = aCentre + direction * (aRadius + arm * 0.5);
            // The arm leaves the pie's edge along the slice's middle, bends half an arm out, then
            // meets the underline's near end.
            place.Arm = QPolygonF({edge, out, QPointF(start, bottom)});
        }
    }
    return places;
}

TPieLabels::TPieLabels(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("PieLabels"));
    // Mouse events pass through to the chart underneath, so its slices still take hover and
    // clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    // FView is null when the parent is not a chart view. The labels then stay where SetLabels put
    // them.
    FView = qobject_cast<QChartView*>(aParent);
    if (FView) {
        FView->installEventFilter(this);
        connect(FView->chart(), &QChart::plotAreaChanged, this, [this] { FollowSoon(); });
    }
}

bool TPieLabels::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == FView && (aEvent->type() == QEvent::Resize || aEvent->type() == QEvent::Show))
        FollowSoon();
    return QWidget::eventFilter(aWatched, aEvent);
}

void TPieLabels::FollowSoon()
{
    // Many resizes and layout signals in one pass of the event loop lead to one queued placement.
    if (FFollowing)
        return;
    FFollowing = true;
    // Queued: a resized chart view puts the chart in place only after the chart has laid itself
    // out and told so; mapped before that, the pie would be where the old size had it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            FFollowing = false;
            setGeometry(FView->rect());
            TakeChartsPie();
            Place();
        },
        Qt::QueuedConnection);
}

void TPieLabels::TakeChartsPie()
{
    QChart* chart = FView->chart();
    QPieSeries* pie = nullptr;
    for (QAbstractSeries* series : chart->series())
        if ((pie = qobject_cast<QPieSeries*>(series)))
            break;
    if (!pie)
        return;
    const QRectF plot = chart->plotArea();
    // pieSize is a share of half the plot area's smaller side. A 300×200 plot with pieSize 0.7
    // gives a radius of 70.
    FRadius = std::min(plot.width(), plot.height()) / 2 * pie->pieSize();
    const QPointF centre(plot.left() + plot.width() * pie->horizontalPosition(),
                         plot.top() + plot.height() * pie->verticalPosition());
    // The centre is mapped from chart coordinates through the scene and the view into this
    // widget's coordinates.
    FCentre = mapFrom(FView, FView->mapFromScene(chart->mapToScene(centre)));
}

QFont TPieLabels::LabelFont() const
{
    QFont f = font();
    // A fixed pixel size keeps the metrics that Place measures with equal to the font paintEvent
    // draws with.
    f.setPixelSize(12);
    return f;
}

QRectF TPieLabels::Area() const
{
    return QRectF(rect()).adjusted(kAreaMargin, kAreaMargin, -kAreaMargin, -kAreaMargin);
}

void TPieLabels::SetLabels(const std::vector<TPieLabelSlice>& aSlices, QPointF aCentre, qreal aRadius)
{
    FSlices = aSlices;
    FCentre = aCentre;
    FRadius = aRadius;
    // Labels are placed at once around the given pie. Under a chart view, the queued follow later
    // replaces centre and radius with the chart's own pie.
    Place();
    if (FView)
        FollowSoon();
}

void TPieLabels::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    // Area depends on this widget's rectangle, so every resize places the labels again.
    Place();
}

void TPieLabels::Place()
{
    FPlaces = PlacePieLabels(FSlices, FCentre, FRadius, Area(), QFontMetricsF(LabelFont()));
    update();
}

void TPieLabels::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(LabelFont());
    const QColor colour(0xDD, 0xDD, 0xDD);
    p.setPen(QPen(colour, 1));
    for (const TPieLabelPlace& place : FPlaces) {
        if (!place.Shown)
            continue;
        p.drawPolyline(place.Arm);
        p.drawLine(QPointF(place.Box.left(), place.Box.bottom()), QPointF(place.Box.right(), place.Box.bottom()));
        // The text is inset by kPad on both sides and ends one pixel above the underline drawn
        // just before.
        p.drawText(place.Box.adjusted(kPad, 0, -kPad, -1), Qt::AlignLeft | Qt::AlignBottom, place.Text);
    }
}
