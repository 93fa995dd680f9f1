// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app/WindowWidgets.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

// ---- TLinkText ----

class TLinkText::TDoc : public QTextDocument {
public:
    TDoc(const TLinkText& aOwner, int aWidth)
    {
        setDocumentMargin(0);
        setDefaultFont(aOwner.font());
        QTextOption o;
        o.setWrapMode(QTextOption::WordWrap);
        setDefaultTextOption(o);
        setPlainText(aOwner.FText);
        setTextWidth(aWidth);
        QTextCursor c(this);
        c.select(QTextCursor::Document);
        QTextCharFormat base;
        base.setForeground(aOwner.palette().color(QPalette::WindowText));
        c.mergeCharFormat(base);
        const int len = static_cast<int>(aOwner.FText.size());
        if (aOwner.FStart >= 0 && aOwner.FLength > 0 && aOwner.FStart + aOwner.FLength <= len) {
            QTextCursor r(this);
            r.setPosition(aOwner.FStart);
            r.setPosition(aOwner.FStart + aOwner.FLength, QTextCursor::KeepAnchor);
            QTextCharFormat link;
            link.setFontUnderline(true);
            link.setForeground(aOwner.FLinkColor);
            r.mergeCharFormat(link);
        }
    }
};

TLinkText::TLinkText(QWidget* aParent) : QWidget(aParent)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void TLinkText::SetText(const QString& aText)
{
    FText = aText;
    FStart = -1;
    FLength = 0;
    FOverLink = false;
    unsetCursor();
    updateGeometry();
    update();
}

void TLinkText::SetLinkRange(int aStart, int aLength, const QColor& aColor)
{
    FStart = aStart;
    FLength = aLength;
    FLinkColor = aColor;
    update();
}

int TLinkText::heightForWidth(int aWidth) const
{
    TDoc d(*this, aWidth);
    return static_cast<int>(std::ceil(d.size().height()));
}

QSize TLinkText::sizeHint() const
{
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

int TLinkText::PositionAt(const QPoint& aPos) const
{
    TDoc d(*this, width());
    (void)d.size(); // lays the text out
    const QTextBlock block = d.firstBlock();
    for (QTextBlock b = block; b.isValid(); b = b.next()) {
        const QTextLayout* l = b.layout();
        const QPointF origin = l->position();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            const QRectF r = line.naturalTextRect().translated(origin);
            if (aPos.y() < r.top() || aPos.y() >= r.bottom())
                continue;
            if (aPos.x() < r.left() - 1 || aPos.x() > r.right() + 1)
                return -1;
            return b.position() + line.xToCursor(aPos.x() - origin.x());
        }
    }
    return -1;
}

void TLinkText::UpdateHover(const QPoint& aPos)
{
    const int pos = PositionAt(aPos);
    const bool over = FStart >= 0 && FLength > 0 && pos >= FStart && pos <= FStart + FLength;
    if (over == FOverLink)
        return;
    FOverLink = over;
    if (over)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TLinkText::mouseMoveEvent(QMouseEvent* aEvent)
{
    UpdateHover(aEvent->position().toPoint());
    QWidget::mouseMoveEvent(aEvent);
}

void TLinkText::mousePressEvent(QMouseEvent* aEvent)
{
    // Acts only when the last move put the mouse over the link words.
    if (aEvent->button() == Qt::LeftButton && FOverLink && OnLinkClick) {
        aEvent->accept();
        OnLinkClick();
        return;
    }
    QWidget::mousePressEvent(aEvent);
}

void TLinkText::leaveEvent(QEvent* aEvent)
{
    if (FOverLink) {
        FOverLink = false;
        unsetCursor();
    }
    QWidget::leaveEvent(aEvent);
}

void TLinkText::changeEvent(QEvent* aEvent)
{
    if (aEvent->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(aEvent);
}

void TLinkText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    TDoc d(*this, width());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    d.documentLayout()->draw(&p, ctx);
}
