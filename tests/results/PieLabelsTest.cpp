// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's labels follow the pie: after the screen is resized (maximised, restored, made
// small) every label shown still starts at its own slice's edge, and none leaves the chart.
#include "ui/results/PieLabels.h"
#include "app/UiTestMain.h"
#include "engine/scan/Scanner.h"
#include "support/SparseFile.h"
#include "ui/results/ResultsFrame.h"

#include <QChart>
#include <QChartView>
#include <QPieSeries>
#include <QPieSlice>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <numbers>

using testsupport::MakeFile;

namespace {

// Where the pie is drawn, in the chart view's coordinates, as the chart itself places it.
struct TPie {
    // Centre is a point in the view's coordinates. Radius is computed from the plot area without
    // mapping, so it is in chart units.
    QPointF Centre;
    qreal Radius = 0;
};

// The centre is the plot area's corner plus its size times the series' horizontal and vertical
// positions, mapped from chart to scene to view. The radius is half the plot's shorter side times
// pieSize; for example, a 400 by 300 plot with pieSize 0.7 gives 150 × 0.7 = 105.
TPie PieOf(QChartView* aView)
{
    const auto* series = qobject_cast<QPieSeries*>(aView->chart()->series().front());
    const QRectF plot = aView->chart()->plotArea();
    const QPointF centre(plot.left() + plot.width() * series->horizontalPosition(),
                         plot.top() + plot.height() * series->verticalPosition());
    return {aView->mapFromScene(aView->chart()->mapToScene(centre)),
            std::min(plot.width(), plot.height()) / 2 * series->pieSize()};
}

} // namespace

class TPieLabelsTest : public QObject {
    Q_OBJECT

private slots:
    void labelsFollowThePieOnEveryResize()
    {
        QTemporaryDir temp;
        const QString root = temp.path() + "/tree";
        // There are six folders of 1 000 000 to 6 000 000 bytes and eight folders of 90 000 bytes
        // each, 720 000 in all, so the series has slices of very different sizes.
        for (int i = 0; i < 6; ++i)
            QVERIFY(MakeFile(root + QStringLiteral("/folder %1/f").arg(i), 1'000'000 * (i + 1)));
        for (int i = 0; i < 8; ++i)
            QVERIFY(MakeFile(root + QStringLiteral("/small %1/f").arg(i), 90'000));
        auto scanner = TScanner::Create();
        scanner->Scan(root.toStdString(), 0);
        QVERIFY(scanner->Wait());
        TScanItemInfo item;
        item.Path = root.toStdString();
        item.Status = TScanItemStatus::isScanDone;
        item.Scanner = scanner;
        TfrResultsFrame frame;
        // The frame is shown and exposed before the scan is set, so the chart has a real geometry
        // when the slices and labels are first placed.
        frame.resize(790, 488);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.SetScanInfo(item);

        QChartView* view = frame.SpaceChart();
        auto* labels = view->findChild<TPieLabels*>();
        QVERIFY(labels);
        const auto* series = qobject_cast<QPieSeries*>(view->chart()->series().front());
        // The sizes grow, return to the start, grow further and then shrink below the start, so
        // both directions of a resize are checked after a label layout already exists.
        for (const QSize size : {QSize(1280, 800), QSize(790, 488), QSize(1600, 1000), QSize(700, 470)}) {
            frame.resize(size);
            QCoreApplication::processEvents();
            QTest::qWait(50); // the chart lays itself out on a posted event
            const QString at = QStringLiteral(" at %1x%2").arg(size.width()).arg(size.height());
            const TPie pie = PieOf(view);
            // The label layer covers the whole chart view, so its coordinates are the view's, the
            // same as PieOf's.
            QCOMPARE(labels->geometry(), view->rect());
            const auto& places = labels->Places();
            // There is one place per slice, hidden or not, so a place's index is its slice's
            // index.
            QCOMPARE(places.size(), static_cast<std::size_t>(series->count()));
            int shown = 0;
            for (std::size_t i = 0; i < places.size(); ++i) {
                if (!places[i].Shown)
                    continue;
                ++shown;
                QVERIFY2(labels->Area().contains(places[i].Box), qPrintable("a label leaves the chart" + at));
                // The arm starts on the pie's edge, within its own slice.
                const QPointF start = places[i].Arm.front();
                const qreal distance = std::hypot(start.x() - pie.Centre.x(), start.y() - pie.Centre.y());
                // The allowed error is a fifth of the radius: with a radius of 100, the arm must
                // start between 80 and 120 from the centre.
                QVERIFY2(std::abs(distance - pie.Radius) < pie.Radius * 0.2,
                         qPrintable(QStringLiteral("arm %1 starts %2 from the centre, the pie's radius is %3")
                                        .arg(i)
                                        .arg(distance)
                                        .arg(pie.Radius) +
                                    at));
                const QPieSlice* slice = series->slices()[static_cast<qsizetype>(i)];
                // Degrees clockwise from twelve o'clock, as the series counts them.
                qreal angle =
                    std::atan2(start.x() - pie.Centre.x(), pie.Centre.y() - start.y()) * 180 / std::numbers::pi;
                if (angle < 0)
                    angle += 360;
                // One degree of slack on each side lets an arm sitting exactly on a slice boundary
                // pass.
                QVERIFY2(angle >= slice->startAngle() - 1 && angle <= slice->startAngle() + slice->angleSpan() + 1,
                         qPrintable(QStringLiteral("arm %1 is not on its slice").arg(i) + at));
            }
            // At least three labels must stay shown at every size, so hiding all labels cannot
            // pass the test.
            QVERIFY2(shown >= 3, qPrintable(QStringLiteral("%1 labels shown").arg(shown) + at));
        }
    }
};

QUARVEL_UI_TEST_MAIN(TPieLabelsTest)
#include "PieLabelsTest.moc"
