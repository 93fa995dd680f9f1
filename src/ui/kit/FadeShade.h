// SPDX-License-Identifier: GPL-3.0-or-later
// The shade that dims a window or a screen: one colour at an opacity over the whole of its parent.
// While it shows, it swallows the mouse, so that nothing under it can be clicked, dragged or
// scrolled; hidden (opacity 0), it lets everything through.
#pragma once

#include <QColor>
#include <QWidget>

class TFadeShade : public QWidget {
    Q_OBJECT
public:
    explicit TFadeShade(const QColor& aColor, double aOpacity = 0, QWidget* aParent = nullptr);
    // Shows the shade at aOpacity (0..1, raised over its siblings), or hides it at 0.
    void SetOpacity(double aOpacity);
    double Opacity() const { return FOpacity; }

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void wheelEvent(QWheelEvent* aEvent) override;

private:
    QColor FColor;
    double FOpacity = 0;
};
