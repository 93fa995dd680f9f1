// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/SvgPicture.h"

#include <QPainter>
#include <QStyle>
#include <QSvgRenderer>

// The renderer is a child of this widget and is deleted with it; a file that does not load leaves
// the renderer invalid rather than null.
TSvgPicture::TSvgPicture(const QString& aFile, QWidget* aParent, TMode aMode)
    : QWidget(aParent),
      FRenderer(new QSvgRenderer(aFile, this)),
      FMode(aMode)
{}

bool TSvgPicture::IsValid() const { return FRenderer->isValid(); }

void TSvgPicture::SetPictureSize(const QSize& aSize)
{
    FPictureSize = aSize;
    update();
}

void TSvgPicture::SetAlignment(Qt::Alignment aAlignment)
{
    FAlignment = aAlignment;
    update();
}

void TSvgPicture::paintEvent(QPaintEvent*)
{
    // An invalid picture paints nothing, so only the widget's background shows.
    if (!FRenderer->isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = rect();
    // A valid, non-empty picture size shrinks the box to that size, centred in the widget: 40x40
    // in a 100x60 widget gives the box at (30,10).
    if (FPictureSize.isValid() && !FPictureSize.isEmpty()) {
        QRectF inner(QPointF(0, 0), QSizeF(FPictureSize));
        inner.moveCenter(box.center());
        box = inner;
    }
    if (FMode == TMode::Stretch) {
        FRenderer->render(&p, box);
        return;
    }
    // Fit scales the picture's own size to the largest that fits the box with its proportions:
    // 200x100 in a 100x100 box becomes 100x50. A picture with no size of its own fills the box.
    QSizeF s = FRenderer->defaultSize();
    if (s.isEmpty())
        s = box.size();
    s.scale(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), s);
    target.moveCenter(box.center());
    // Only the vertical flags move the target, and AlignBottom wins when both are set.
    // Horizontally the target stays centred.
    if (FAlignment & Qt::AlignBottom)
        target.moveBottom(box.bottom());
    else if (FAlignment & Qt::AlignTop)
        target.moveTop(box.top());
    FRenderer->render(&p, target);
}
