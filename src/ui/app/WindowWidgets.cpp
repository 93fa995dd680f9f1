// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app/WindowWidgets.h"

#include "ui/kit/FocusRing.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// ---- TLinkText ----

class TLinkText::TDoc : public QTextDocument {
public:
    // Each use builds a fresh document from the current text, font, palette and width, so
    // painting, height measuring and hit testing all lay the text out the same way; the zero
    // margin makes document coordinates equal to widget coordinates.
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
        // A range reaching past the text is drawn as plain text; for example, with a text of 10
        // characters, start 8 and length 3 end at 11, so nothing is underlined.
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
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width is a flag on the policy, so the policy is copied, changed and set back.
    QSizePolicy sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void TLinkText::SetText(const QString& aText)
{
    FText = aText;
    // A new text may be shorter than the old range, so the range is dropped and the widget stops
    // taking focus until a link is set again.
    FStart = -1;
    FLength = 0;
    FOverLink = false;
    unsetCursor();
    setFocusPolicy(Qt::NoFocus);
    updateGeometry();
    update();
}

void TLinkText::SetLinkRange(int aStart, int aLength, const QColor& aColor)
{
    FStart = aStart;
    FLength = aLength;
    FLinkColor = aColor;
    // Only a link has something to do with the keyboard.
    setFocusPolicy(HasLink() ? Qt::TabFocus : Qt::NoFocus);
    // Without a link the widget can no longer take focus, so focus it already holds is given up
    // rather than left on it.
    if (!HasLink() && hasFocus())
        clearFocus();
    update();
}

bool TLinkText::HasLink() const
{
    return FStart >= 0 && FLength > 0 && FStart + FLength <= static_cast<int>(FText.size());
}

void TLinkText::keyPressEvent(QKeyEvent* aEvent)
{
    const int key = aEvent->key();
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // The keypad flag is masked out so that the keypad's Enter counts; any other modifier, such as
    // Ctrl+Enter, goes to the base handler.
    if (activates && HasLink() && (aEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && OnLinkClick) {
        aEvent->accept();
        OnLinkClick();
        return;
    }
    QWidget::keyPressEvent(aEvent);
}

void TLinkText::focusInEvent(QFocusEvent* aEvent)
{
    // Repaints so the focus ring is drawn or erased.
    update();
    QWidget::focusInEvent(aEvent);
}

void TLinkText::focusOutEvent(QFocusEvent* aEvent)
{
    update();
    QWidget::focusOutEvent(aEvent);
}

QRectF TLinkText::LinkRect(const TDoc& aDoc) const
{
    QRectF area;
    for (QTextBlock b = aDoc.firstBlock(); b.isValid(); b = b.next()) {
        const QTextLayout* l = b.layout();
        const QPointF origin = l->position();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            const int lineStart = b.position() + line.textStart();
            // Clips the link range to this line's characters; a line the link does not touch gives
            // from >= to and adds nothing.
            const int from = std::max(FStart, lineStart);
            const int to = std::min(FStart + FLength, lineStart + line.textLength());
            if (from >= to)
                continue;
            const qreal left = line.cursorToX(from - b.position());
            const qreal right = line.cursorToX(to - b.position());
            // The union of the pieces is one bounding rectangle, so a link that wraps covers the
            // full width both lines' pieces span.
            area |= QRectF(left, line.y(), right - left, line.height()).translated(origin);
        }
    }
    return area;
}

int TLinkText::heightForWidth(int aWidth) const
{
    TDoc d(*this, aWidth);
    return static_cast<int>(std::ceil(d.size().height()));
}

QSize TLinkText::sizeHint() const
{
    // Before the widget has a width, 400 pixels is used as the width for the hint.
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
            // Finds the line whose vertical band holds the point; a point above or below every
            // line gives -1.
            if (aPos.y() < r.top() || aPos.y() >= r.bottom())
                continue;
            // One pixel of slack on each side; farther beside the line counts as off the text.
            if (aPos.x() < r.left() - 1 || aPos.x() > r.right() + 1)
                return -1;
            // xToCursor works in layout coordinates, so the layout origin's x is taken off first.
            return b.position() + line.xToCursor(aPos.x() - origin.x());
        }
    }
    return -1;
}

void TLinkText::UpdateHover(const QPoint& aPos)
{
    const int pos = PositionAt(aPos);
    // The end is inclusive because xToCursor returns the nearest cursor position; the right half
    // of the last link character gives FStart + FLength, as 7 for start 4 and length 3.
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
        // Leaving the widget ends the hover, so a later press without a move does not count as a
        // link click.
        unsetCursor();
    }
    QWidget::leaveEvent(aEvent);
}

void TLinkText::changeEvent(QEvent* aEvent)
{
    if (aEvent->type() == QEvent::FontChange) {
        // A new font changes the wrapped height, so the layout must ask heightForWidth again.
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
    // The layout draws with the Text role, so it is mapped to WindowText to match the base colour
    // given in TDoc.
    ctx.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    d.documentLayout()->draw(&p, ctx);
    if (hasFocus() && HasLink()) {
        // The ring sits 3 pixels beside the words and 1 pixel above and below them, clipped to the
        // widget so that no edge falls outside it.
        const QRectF words = LinkRect(d).adjusted(-3, -1, 3, 1);
        DrawFocusRing(p, words.intersected(QRectF(rect())), 3);
    }
}
