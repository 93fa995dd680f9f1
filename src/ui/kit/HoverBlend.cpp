// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/HoverBlend.h"

#include <QEvent>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace {

constexpr int kHoverBlendMs = 200;

} // namespace

QColor BlendColors(const QColor& aFrom, const QColor& aTo, qreal aAmount)
{
    // Each channel, alpha included, moves linearly and rounds: from 86 to 67 at 0.5 gives 76.5,
    // which rounds to 77.
    const auto mix = [aAmount](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * aAmount)); };
    return QColor(mix(aFrom.red(), aTo.red()), mix(aFrom.green(), aTo.green()), mix(aFrom.blue(), aTo.blue()),
                  mix(aFrom.alpha(), aTo.alpha()));
}

THoverBlend::THoverBlend(QWidget* aControl)
    : QObject(aControl),
      FControl(aControl),
      FAnimation(new QVariantAnimation(this))
{
    aControl->setAttribute(Qt::WA_Hover, true);
    aControl->installEventFilter(this);
    FAnimation->setDuration(kHoverBlendMs);
    // Each animation step stores the value and repaints the control, whose paintEvent reads it
    // through Amount.
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& aValue) {
        FAmount = aValue.toReal();
        FControl->update();
    });
}

void THoverBlend::AnimateTo(qreal aTarget)
{
    FAnimation->stop();
    // The blend starts from the current amount, so leaving at 0.4 during an entry runs from 0.4
    // back to 0 rather than jumping to 1 first.
    FAnimation->setStartValue(FAmount);
    FAnimation->setEndValue(aTarget);
    FAnimation->start();
}

bool THoverBlend::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == FControl) {
        switch (aEvent->type()) {
        case QEvent::Enter: AnimateTo(1.0); break;
        case QEvent::Leave: AnimateTo(0.0); break;
        // Reset without a repaint: the control is hidden, and it shows its resting look when shown
        // again.
        case QEvent::Hide:
            FAnimation->stop();
            FAmount = 0;
            break;
        default: break;
        }
    }
    // The base filter returns false, so the control still receives every event it watched.
    return QObject::eventFilter(aWatched, aEvent);
}
