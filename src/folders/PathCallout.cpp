// SPDX-License-Identifier: GPL-3.0-or-later
#include "folders/PathCallout.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Rounded per-channel linear blend; aT 0 gives aFrom and 1 gives aTo. Alpha is not carried, so the
// result is opaque. Example: red 0x56 (86) to 0x43 (67) at 0.5 gives 86 - 9.5 = 76.5, rounded to
// 77.
QColor Blend(const QColor& aFrom, const QColor& aTo, double aT)
{
    const auto mix = [aT](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * aT)); };
    return QColor(mix(aFrom.red(), aTo.red()), mix(aFrom.green(), aTo.green()), mix(aFrom.blue(), aTo.blue()));
}

} // namespace

TPathCallout::TPathCallout(TKind aKind, QWidget* aParent)
    : QWidget(aParent), FKind(aKind), FCaption(new QLabel(this)), FAnimation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_Hover, true);
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setTextFormat(Qt::PlainText);
    // The caption ignores the mouse so that presses and releases over the text reach this widget's
    // own handlers.
    FCaption->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    FCaption->setObjectName(aKind == TKind::ckButton ? QStringLiteral("txtCallout") : QStringLiteral("txtCrumb"));
    FCaption->setStyleSheet(aKind == TKind::ckButton ? QStringLiteral("color: #FFFFFF; background: transparent;")
                                                      : QStringLiteral("color: #D0D0D0; background: transparent;"));
    if (aKind == TKind::ckButton) {
        setCursor(Qt::PointingHandCursor);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(8);
        shadow->setOffset(0, 1.5);
        shadow->setColor(QColor(0, 0, 0, 150));
        setGraphicsEffect(shadow);
    }
    FAnimation->setDuration(200);
    // Each animation step stores the blend amount in FHover and repaints, and paintEvent reads
    // FHover.
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        FHover = v.toDouble();
        update();
    });
}

void TPathCallout::AnimateTo(double aTarget)
{
    // The animation restarts from the current FHover, so leaving half-way through fading in
    // reverses smoothly from the present blend instead of jumping.
    FAnimation->stop();
    FAnimation->setStartValue(FHover);
    FAnimation->setEndValue(aTarget);
    FAnimation->start();
}

void TPathCallout::enterEvent(QEnterEvent* aEvent)
{
    AnimateTo(1.0);
    QWidget::enterEvent(aEvent);
}

void TPathCallout::leaveEvent(QEvent* aEvent)
{
    AnimateTo(0.0);
    QWidget::leaveEvent(aEvent);
}

void TPathCallout::mousePressEvent(QMouseEvent* aEvent)
{
    if (aEvent->button() == Qt::LeftButton)
        FPressed = true;
    aEvent->accept();
}

void TPathCallout::mouseReleaseEvent(QMouseEvent* aEvent)
{
    // A click needs a left press that started here and a left release inside the widget; dragging
    // out before releasing cancels it.
    const bool fire = FPressed && aEvent->button() == Qt::LeftButton && rect().contains(aEvent->position().toPoint());
    FPressed = false;
    aEvent->accept();
    if (fire)
        emit clicked();
}

void TPathCallout::resizeEvent(QResizeEvent*)
{
    // The text sits in the body, not in the point; a crumb's hidden left part is left out too.
    const int left = FKind == TKind::ckCrumb ? kPointWidth : 0;
    // Example: a crumb 100 wide gets its caption at x 10, 80 wide; a button 100 wide gets x 0, 90
    // wide. std::max keeps the width from going negative on a narrow widget.
    FCaption->setGeometry(left, 0, std::max(0, width() - kPointWidth - left), height());
}

void TPathCallout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing does not
    // blur it across two pixels.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The outline runs from the flat left edge to tip, then to the point at the right-hand middle
    // and back.
    const qreal tip = r.right() - kPointWidth;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(tip, r.top());
    path.lineTo(r.right(), r.center().y());
    path.lineTo(tip, r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();

    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (FKind == TKind::ckButton) {
        g.setColorAt(0, Blend(QColor(0x56, 0x7F, 0xD1), QColor(0x43, 0x70, 0xA4), FHover));
        g.setColorAt(1, Blend(QColor(0x43, 0x64, 0xA4), QColor(0x56, 0x8C, 0xD1), FHover));
        p.fillPath(path, g);
        // The button has no outline; its edge comes from the fill and the drop shadow.
        return;
    }
    g.setColorAt(0, Blend(QColor(0x40, 0x44, 0x4C), QColor(0x4A, 0x4F, 0x58), FHover));
    g.setColorAt(1, Blend(QColor(0x33, 0x37, 0x3E), QColor(0x3C, 0x40, 0x47), FHover));
    p.fillPath(path, g);
    p.setPen(QPen(QColor(0x1A, 0x1C, 0x20), 1));
    p.drawPath(path);
}
