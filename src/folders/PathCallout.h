// SPDX-License-Identifier: GPL-3.0-or-later
// A crumb of a screen's path bar: a rectangle whose right side is a point. The button kind (blue
// gradient, shadow) leads back to the drives screen; the crumb kind (dark) names the current place
// and tucks its left edge under the point of the crumb before it. Both blend to their hover look
// in 0.2 s.
#pragma once

#include <QWidget>

class QLabel;
class QVariantAnimation;

class TPathCallout : public QWidget {
    Q_OBJECT
public:
    enum class TKind { ckButton, ckCrumb };
    static constexpr int kPointWidth = 10;

    explicit TPathCallout(TKind aKind, QWidget* aParent = nullptr);
    QLabel* Caption() const { return FCaption; }
    double HoverAmount() const { return FHover; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void enterEvent(QEnterEvent* aEvent) override;
    void leaveEvent(QEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void AnimateTo(double aTarget);
    TKind FKind;
    QLabel* FCaption;
    QVariantAnimation* FAnimation;
    double FHover = 0.0;
    bool FPressed = false;
};
