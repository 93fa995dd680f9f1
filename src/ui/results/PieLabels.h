// SPDX-License-Identifier: GPL-3.0-or-later
// The labels of the results chart, placed by us rather than by the chart: however many thin
// slices and however small the chart, no two labels overlap, none leaves the chart's area and
// none lies on the pie. Labels beside each other move apart; a label too long for its room is
// shortened; one that cannot fit at all is left out (its row stays in the list), as is the label
// of a slice of nothing.
#pragma once

#include <QFont>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <vector>

class QFontMetricsF;

// One slice: its label and where it lies, in degrees clockwise from twelve o'clock.
struct TPieLabelSlice {
    QString Text;
    qreal StartAngle = 0;
    qreal Span = 0;
};

// Where one label goes.
struct TPieLabelPlace {
    bool Shown = false;
    QString Text;  // as drawn: shortened when the room asked for it
    QRectF Box;    // the text's box; the underline runs along its bottom
    QPolygonF Arm; // from the slice's edge to the underline
};

// The places of the labels of a pie (centre, radius) inside aArea, one per slice, in order.
std::vector<TPieLabelPlace> PlacePieLabels(const std::vector<TPieLabelSlice>& aSlices, QPointF aCentre, qreal aRadius,
                                           const QRectF& aArea, const QFontMetricsF& aMetrics);

class QChartView;

// Draws the labels over the chart view it covers; takes no mouse input. Made the child of a chart
// view, it follows that view's pie: it covers the view and places its labels again, where the
// chart has put its pie, whenever the view is resized or the chart lays itself out anew (once the
// view has settled: the view maps the chart to itself only after the chart's own layout).
class TPieLabels : public QWidget {
    Q_OBJECT
public:
    explicit TPieLabels(QWidget* aParent);
    // aCentre and aRadius in this widget's coordinates; under a chart view its own pie's, once
    // the view has settled, take their place.
    void SetLabels(const std::vector<TPieLabelSlice>& aSlices, QPointF aCentre, qreal aRadius);
    const std::vector<TPieLabelPlace>& Places() const { return FPlaces; }
    // Where labels may go: this widget's rectangle less a small margin.
    QRectF Area() const;
    QFont LabelFont() const;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void Place();
    // Places the labels again around the chart's pie once the events on their way are handled.
    void FollowSoon();
    // The pie of the chart view (its first pie series) in this widget's coordinates.
    void TakeChartsPie();
    QChartView* FView = nullptr;
    bool FFollowing = false; // a FollowSoon is on its way
    std::vector<TPieLabelSlice> FSlices;
    QPointF FCentre;
    qreal FRadius = 0;
    std::vector<TPieLabelPlace> FPlaces;
};
