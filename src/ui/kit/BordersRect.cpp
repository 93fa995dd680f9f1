// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/BordersRect.h"

#include <QPainter>

// Mouse events pass through the outline, so the controls under it stay clickable.
TBordersRect::TBordersRect(QWidget* aParent) : QWidget(aParent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Setting borderColor from the style sheet emits ColorChanged, which repaints the outline.
    connect(this, &TBordersRect::ColorChanged, this, qOverload<>(&QWidget::update));
}

void TBordersRect::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(FColor);
    // With a one-pixel pen, drawRect covers one pixel more than the rectangle, so shrinking it
    // keeps the right and bottom lines inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
