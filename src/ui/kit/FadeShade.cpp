// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/FadeShade.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

TFadeShade::TFadeShade(const QColor& aColor, double aOpacity, QWidget* aParent)
    : QWidget(aParent),
      FColor(aColor),
      FOpacity(aOpacity)
{
    // A client area for the borderless window's hit test: the shade is never a place to drag it.
    setProperty("qrvHitTest", true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    // At opacity 0 the mouse passes through from the start, before SetOpacity is ever called.
    setAttribute(Qt::WA_TransparentForMouseEvents, aOpacity <= 0);
    hide();
}

// For example, 0.5 shows the shade, stops the mouse passing through and raises it over its
// siblings; 0 hides it again.
void TFadeShade::SetOpacity(double aOpacity)
{
    FOpacity = aOpacity;
    const bool on = aOpacity > 0;
    setAttribute(Qt::WA_TransparentForMouseEvents, !on);
    setVisible(on);
    // Raising it puts siblings created after the shade underneath it too.
    if (on)
        raise();
    update();
}

void TFadeShade::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor c = FColor;
    // The opacity replaces the colour's own alpha; for example, 0.4 paints the colour at 40%.
    c.setAlphaF(static_cast<float>(FOpacity));
    p.fillRect(rect(), c);
}

// Each mouse event is accepted, so it does not propagate on to the parent under the shade.
void TFadeShade::mousePressEvent(QMouseEvent* aEvent) { aEvent->accept(); }
void TFadeShade::mouseReleaseEvent(QMouseEvent* aEvent) { aEvent->accept(); }
void TFadeShade::mouseDoubleClickEvent(QMouseEvent* aEvent) { aEvent->accept(); }
void TFadeShade::mouseMoveEvent(QMouseEvent* aEvent) { aEvent->accept(); }
void TFadeShade::wheelEvent(QWheelEvent* aEvent) { aEvent->accept(); }
