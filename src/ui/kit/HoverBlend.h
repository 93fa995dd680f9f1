// SPDX-License-Identifier: GPL-3.0-or-later
// How the program's painted controls light up under the mouse: the blend between a control's
// resting look (0) and its hover look (1) moves over 200 ms when the mouse enters or leaves, and
// the control repaints as it moves. A control hidden under the mouse gets no leave event, so
// hiding it starts it at rest again.
#pragma once

#include <QColor>
#include <QObject>

class QVariantAnimation;
class QWidget;

// The colour aAmount of the way from aFrom to aTo (0..1), each channel rounded.
QColor BlendColors(const QColor& aFrom, const QColor& aTo, qreal aAmount);

class THoverBlend : public QObject {
public:
    // Follows aControl's enter, leave and hide events; a child of aControl.
    explicit THoverBlend(QWidget* aControl);
    qreal Amount() const { return FAmount; }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void AnimateTo(qreal aTarget);

    QWidget* FControl;
    QVariantAnimation* FAnimation;
    qreal FAmount = 0;
};
