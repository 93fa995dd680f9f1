// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/FocusRing.h"

#include <QApplication>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QScrollArea>

void DrawFocusRing(QPainter& aPainter, const QRectF& aRect, qreal aRadius)
{
    // The painter's state is saved, then restored at the end; opacity is forced to 1, so a faded
    // control still shows a full ring.
    aPainter.save();
    aPainter.setRenderHint(QPainter::Antialiasing);
    aPainter.setOpacity(1);
    aPainter.setPen(QPen(QColor::fromRgba(kFocusRingColor), kFocusRingWidth));
    aPainter.setBrush(Qt::NoBrush);
    // The pen is centred on the path, so insetting by half its width, 1 pixel, keeps the whole
    // ring inside aRect.
    const qreal inset = kFocusRingWidth / 2;
    aPainter.drawRoundedRect(aRect.adjusted(inset, inset, -inset, -inset), aRadius, aRadius);
    aPainter.restore();
}

void KeepFocusInView(QScrollArea* aArea)
{
    // aArea is the connection's context, so the connection ends when the area is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, aArea,
                     [area = QPointer<QScrollArea>(aArea)](QWidget*, QWidget* aNow) {
                         // Ignores focus leaving the application, an area with no content, and
                         // widgets outside it.
                         if (!area || !aNow || !area->widget() || !area->widget()->isAncestorOf(aNow))
                             return;
                         // The control and a little room around it, as far as the area's size allows.
                         constexpr int kMargin = 8;
                         area->ensureWidgetVisible(aNow, kMargin, kMargin);
                     });
}
