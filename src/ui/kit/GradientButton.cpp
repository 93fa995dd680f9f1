// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/GradientButton.h"

#include "ui/kit/FocusRing.h"
#include "ui/kit/HoverBlend.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QSvgRenderer>

#include <cmath>

namespace {

// While the button is held down, paintEvent uses this value instead of the hover animation's, so a
// press shows colours half-way between the resting and hover gradients whether or not the mouse
// has finished blending in.
constexpr qreal kPressedHover = 0.5; // half-way between the two looks while pressed
constexpr qreal kDisabledOpacity = 0.5;
// Added to the text's own extent in sizeHint: a text 60 px wide in a font 16 px high asks for 80 x
// 26.
constexpr int kTextPaddingX = 20;
constexpr int kTextPaddingY = 10;

} // namespace

// The blend is a child of this button, so it is deleted with it; it watches the button's enter,
// leave and hide events.
TGradientButton::TGradientButton(QWidget* aParent) : QAbstractButton(aParent), FHover(new THoverBlend(this))
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab, not taken by a click: the ring shows where the keyboard is.
    setFocusPolicy(Qt::TabFocus);
    // Each style-sheet property notifies through LookChanged, so a colour or radius set by the
    // style sheet repaints the button; qOverload picks the update overload without arguments.
    connect(this, &TGradientButton::LookChanged, this, qOverload<>(&QWidget::update));
}

void TGradientButton::SetCorners(TCorners aCorners)
{
    FCorners = aCorners;
    update();
}

void TGradientButton::SetIcon(const QString& aSvgResource, QSize aSize)
{
    // Made once and reused, so a later call only loads another picture into the same renderer.
    if (!FIcon)
        FIcon = new QSvgRenderer(this);
    FIcon->load(aSvgResource);
    FIconSize = aSize;
    update();
}

QLabel* TGradientButton::Caption()
{
    if (!FCaption) {
        FCaption = new QLabel(this);
        FCaption->setAlignment(Qt::AlignCenter);
        // Clicks pass through the label to the button; resizeEvent keeps the label's geometry
        // equal to the button's.
        FCaption->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        FCaption->setGeometry(rect());
    }
    return FCaption;
}

qreal TGradientButton::HoverAmount() const { return FHover->Amount(); }

QSize TGradientButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + kTextPaddingX, fm.height() + kTextPaddingY};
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
    // The half-pixel inset puts the 1-pixel border stroke on whole pixels inside the widget
    // instead of half cut off at its edges.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QPainterPath path;
    path.addRoundedRect(r, FRadius, FRadius);
    if (FCorners != bcAll) {
        // One side rounded, the other straight, so that two buttons join into one.
        QPainterPath square;
        // The rectangle covers the half that must stay square: for bcLeft on a button 100 wide it
        // spans x 50 to 100, so only the left corners stay rounded.
        square.addRect(FCorners == bcLeft ? QRectF(r.center().x(), r.top(), r.width() / 2, r.height())
                                          : QRectF(r.left(), r.top(), r.width() / 2, r.height()));
        path = path.united(square);
    }

    const qreal hover = isDown() ? kPressedHover : FHover->Amount();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, BlendColors(FTop, FHoverTop, hover));
    g.setColorAt(1, BlendColors(FBottom, FHoverBottom, hover));
    // Set before any drawing, so the border, focus ring, icon and text fade with the fill.
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);
    p.fillPath(path, g);
    if (FBorder.isValid()) {
        p.setPen(QPen(FBorder, 1));
        p.drawPath(path);
    }

    if (hasFocus())
        DrawFocusRing(p, rect(), FRadius);
    // An icon replaces the text: it is centred on the button and the return skips the text drawing
    // below.
    if (FIcon && FIcon->isValid()) {
        const QRectF box(QPointF(0, 0), QSizeF(FIconSize));
        FIcon->render(&p, box.translated(r.center() - box.center()));
        return;
    }
    // The caption label paints its own text; drawing text here too would show it twice.
    if (FCaption)
        return;
    p.setPen(FText);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

void TGradientButton::MeaningChanged() { FMeaningChanged.start(); }

bool TGradientButton::IgnoresClicks() const
{
    // False until MeaningChanged has first run, since the timer is invalid before then.
    return FMeaningChanged.isValid() &&
        FMeaningChanged.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void TGradientButton::mousePressEvent(QMouseEvent* aEvent)
{
    // A double-click arrives here too (QWidget turns it into a press).
    if (IgnoresClicks()) {
        // Accepted so the press goes no further: the button is not pressed down and no click
        // follows.
        aEvent->accept();
        return;
    }
    QAbstractButton::mousePressEvent(aEvent);
}
