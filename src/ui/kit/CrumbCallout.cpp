// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/CrumbCallout.h"

#include "ui/kit/HoverBlend.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {} // namespace

TCrumbCallout::TCrumbCallout(TLook aLook, QWidget* aParent)
    : QWidget(aParent),
      FLook(aLook),
      FHover(new THoverBlend(this))
{
    setCursor(Qt::PointingHandCursor);
}

void TCrumbCallout::SetText(const QString& aText)
{
    FText = aText;
    update();
}

void TCrumbCallout::SetCoveredWidth(int aWidth)
{
    if (aWidth == FCovered)
        return;
    FCovered = aWidth;
    update();
}

int TCrumbCallout::WidthFor(int aExtra, int aMaxText) const
{
    const int textWidth = fontMetrics().horizontalAdvance(FText);
    return std::min(textWidth, aMaxText) + aExtra;
}

void TCrumbCallout::mousePressEvent(QMouseEvent* aEvent)
{
    if (aEvent->button() == Qt::LeftButton)
        FPressed = true;
    aEvent->accept();
}

void TCrumbCallout::mouseReleaseEvent(QMouseEvent* aEvent)
{
    const bool fire = FPressed && aEvent->button() == Qt::LeftButton && rect().contains(aEvent->position().toPoint());
    FPressed = false;
    aEvent->accept();
    if (fire && OnClick)
        OnClick(); // may hide or replace this callout; nothing here touches it afterwards
}

void TCrumbCallout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    QPainterPath shape;
    shape.moveTo(0, 0);
    shape.lineTo(w - kPointDepth, 0);
    shape.lineTo(w, h / 2);
    shape.lineTo(w - kPointDepth, h);
    shape.lineTo(0, h);
    shape.closeSubpath();
    QLinearGradient g(0, 0, 0, h);
    if (FLook == TLook::clBlue) {
        g.setColorAt(0, BlendColors(QColor(0x56, 0x7F, 0xD1), QColor(0x43, 0x70, 0xA4), FHover->Amount()));
        g.setColorAt(1, BlendColors(QColor(0x43, 0x64, 0xA4), QColor(0x56, 0x8C, 0xD1), FHover->Amount()));
    } else {
        g.setColorAt(0, BlendColors(QColor(0x3B, 0x40, 0x48), QColor(0x4C, 0x53, 0x5D), FHover->Amount()));
        g.setColorAt(1, BlendColors(QColor(0x30, 0x34, 0x3A), QColor(0x3E, 0x44, 0x4D), FHover->Amount()));
    }
    p.fillPath(shape, g);
    p.setPen(QPen(QColor(0x1E, 0x20, 0x24), 1));
    p.drawPath(shape);
    // The text sits between the tucked-in left part and the point. A crumb that has slid under
    // the ones before it shows the end of its text in the part that is still in view.
    p.setPen(FLook == TLook::clBlue ? QColor(Qt::white) : QColor(0xDD, 0xDD, 0xDD));
    const qreal left = std::max<qreal>(kPointDepth, FCovered + 2);
    if (FCovered > kPointDepth) {
        // Only a sliver may be left: the point's room counts too, so that at least "..." shows.
        const QRectF textRect(left, 0, std::max<qreal>(0, w - 3 - left), h);
        const QString shown = fontMetrics().elidedText(FText, Qt::ElideLeft, static_cast<int>(textRect.width()));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignRight, shown);
    } else {
        const QRectF textRect(left, 0, std::max<qreal>(0, w - kPointDepth - left), h);
        const int room = static_cast<int>(textRect.width()) - 4;
        p.drawText(textRect, Qt::AlignCenter, fontMetrics().elidedText(FText, Qt::ElideMiddle, room));
    }
}
