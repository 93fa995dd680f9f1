// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/GradientButton.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QSvgRenderer>
#include <QVariantAnimation>

#include <cmath>

namespace {

// A blend always takes this long, however far it has to go.
constexpr int kHoverBlendMs = 200;
constexpr qreal kPressedHover = 0.5; // half-way between the two looks while pressed
// This fades the fill, border, icon and text alike.
constexpr qreal kDisabledOpacity = 0.5;
constexpr int kTextPaddingX = 20;
constexpr int kTextPaddingY = 10;

// A straight per-channel mix, alpha included and rounded: aT 0 gives aFrom and 1 gives aTo;
// channels 0 and 255 at 0.5 give lround(127.5) = 128.
QColor Blend(const QColor& aFrom, const QColor& aTo, qreal aT)
{
    const auto mix = [aT](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * aT)); };
    return QColor(mix(aFrom.red(), aTo.red()), mix(aFrom.green(), aTo.green()), mix(aFrom.blue(), aTo.blue()),
                  mix(aFrom.alpha(), aTo.alpha()));
}

} // namespace

TGradientButton::TGradientButton(QWidget* aParent)
    : QAbstractButton(aParent),
      FHoverAnimation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    FHoverAnimation->setDuration(kHoverBlendMs);
    // Each animation step stores the blend factor that paintEvent reads and then repaints.
    connect(FHoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& aValue) {
        FHover = aValue.toReal();
        update();
    });
    // Any LookChanged emission repaints the button.
    connect(this, &TGradientButton::LookChanged, this, qOverload<>(&QWidget::update));
}

void TGradientButton::SetCorners(TCorners aCorners)
{
    FCorners = aCorners;
    update();
}

void TGradientButton::SetIcon(const QString& aSvgResource, QSize aSize)
{
    // The renderer is made on the first call and reused by later ones.
    if (!FIcon)
        FIcon = new QSvgRenderer(this);
    FIcon->load(aSvgResource);
    FIconSize = aSize;
    update();
}

QLabel* TGradientButton::Caption()
{
    // The caption is made on first use. It covers the whole button and lets mouse events through
    // to it, and once it exists paintEvent stops drawing text().
    if (!FCaption) {
        FCaption = new QLabel(this);
        FCaption->setAlignment(Qt::AlignCenter);
        FCaption->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        FCaption->setGeometry(rect());
    }
    return FCaption;
}

QSize TGradientButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + kTextPaddingX, fm.height() + kTextPaddingY};
}

void TGradientButton::AnimateTo(qreal aTarget)
{
    // The animation restarts from the current FHover, so leaving halfway reverses smoothly:
    // entering, then leaving after 100 ms, fades from about 0.5 back to 0 over a full 200 ms.
    FHoverAnimation->stop();
    FHoverAnimation->setStartValue(FHover);
    FHoverAnimation->setEndValue(aTarget);
    FHoverAnimation->start();
}

void TGradientButton::enterEvent(QEnterEvent* aEvent)
{
    AnimateTo(1.0);
    QAbstractButton::enterEvent(aEvent);
}

void TGradientButton::leaveEvent(QEvent* aEvent)
{
    AnimateTo(0.0);
    QAbstractButton::leaveEvent(aEvent);
}

void TGradientButton::hideEvent(QHideEvent* aEvent)
{
    // A button hidden under the mouse gets no leave event: start plain when shown again.
    FHoverAnimation->stop();
    FHover = 0;
    QAbstractButton::hideEvent(aEvent);
}

void TGradientButton::resizeEvent(QResizeEvent* aEvent)
{
    if (FCaption)
        FCaption->setGeometry(rect());
    QAbstractButton::resizeEvent(aEvent);
}

void TGradientButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres, so its edges are not clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QPainterPath path;
    path.addRoundedRect(r, FRadius, FRadius);
    if (FCorners != bcAll) {
        // One side rounded, the other straight, so that two buttons join into one.
        QPainterPath square;
        // For bcLeft the right half is squared off, keeping the left corners round; otherwise the
        // left half is squared. The union fills in the squared side's corners.
        square.addRect(FCorners == bcLeft ? QRectF(r.center().x(), r.top(), r.width() / 2, r.height())
                                          : QRectF(r.left(), r.top(), r.width() / 2, r.height()));
        path = path.united(square);
    }

    // While pressed, the fixed middle look replaces the animated one.
    const qreal hover = isDown() ? kPressedHover : FHover;
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, Blend(FTop, FHoverTop, hover));
    g.setColorAt(1, Blend(FBottom, FHoverBottom, hover));
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);
    p.fillPath(path, g);
    if (FBorder.isValid()) {
        p.setPen(QPen(FBorder, 1));
        p.drawPath(path);
    }

    // A valid icon is drawn at its set size, centred, in place of any text.
    if (FIcon && FIcon->isValid()) {
        const QRectF box(QPointF(0, 0), QSizeF(FIconSize));
        FIcon->render(&p, box.translated(r.center() - box.center()));
        return;
    }
    // The caption label draws its own text.
    if (FCaption)
        return;
    p.setPen(FText);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void TGradientButton::MeaningChanged() { FMeaningChanged.start(); }

bool TGradientButton::IgnoresClicks() const
{
    // This holds for one double-click interval after MeaningChanged, so with a 400 ms interval a
    // press 250 ms later is dropped. A timer that was never started never blocks.
    return FMeaningChanged.isValid() &&
        FMeaningChanged.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void TGradientButton::mousePressEvent(QMouseEvent* aEvent)
{
    // A double-click arrives here too (QWidget turns it into a press).
    if (IgnoresClicks()) {
        // The press is accepted so it does not reach the parent, and the base handler is skipped,
        // so there is no press state and no click.
        aEvent->accept();
        return;
    }
    QAbstractButton::mousePressEvent(aEvent);
}
