// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowWidgets.h"

#include <QAbstractTextDocumentLayout>
#include <QEnterEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariantAnimation>

// ---- TSvgPicture ----

TSvgPicture::TSvgPicture(const QString& aFile, QWidget* aParent, TMode aMode)
    : QWidget(aParent), FRenderer(new QSvgRenderer(aFile, this)), FMode(aMode)
{
}

// False when the renderer could not load a valid SVG from the file; paintEvent then draws nothing.
bool TSvgPicture::IsValid() const
{
    return FRenderer->isValid();
}

void TSvgPicture::paintEvent(QPaintEvent*)
{
    if (!FRenderer->isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = rect();
    // With a picture size set, drawing is limited to that size, centred in the widget. For
    // example, a 100x50 widget with a 40x40 size draws in the square from (30,5) to (70,45).
    if (FPictureSize.isValid() && !FPictureSize.isEmpty()) {
        QRectF inner(QPointF(0, 0), QSizeF(FPictureSize));
        inner.moveCenter(box.center());
        box = inner;
    }
    if (FMode == TMode::Stretch) {
        FRenderer->render(&p, box);
        return;
    }
    // Fit mode scales the SVG's own size to fit the area with its proportions kept. For example, a
    // 200x100 SVG in an 80x80 area becomes 80x40, centred with 20 px above and below it. A
    // document with no default size fills the whole area.
    QSizeF s = FRenderer->defaultSize();
    if (s.isEmpty())
        s = box.size();
    s.scale(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), s);
    target.moveCenter(box.center());
    FRenderer->render(&p, target);
}

// ---- TGradientButton ----

namespace {

// Mixes each RGB channel linearly and rounds to the nearest value: aT 0 gives aFrom and 1 gives
// aTo. For example, 0x56 (86) towards 0x43 (67) at 0.5 is 86 - 9.5 + 0.5 = 77. Alpha is not mixed,
// so the result is opaque.
QColor Blend(const QColor& aFrom, const QColor& aTo, double aT)
{
    auto mix = [aT](int a, int b) { return static_cast<int>(a + (b - a) * aT + 0.5); };
    return QColor(mix(aFrom.red(), aTo.red()), mix(aFrom.green(), aTo.green()), mix(aFrom.blue(), aTo.blue()));
}

} // namespace

// The caption ignores the mouse, so presses and releases reach the button itself. The animation
// moves FHover over 200 ms and repaints at each step.
TGradientButton::TGradientButton(QWidget* aParent)
    : QWidget(aParent), FCaption(new QLabel(this)), FAnimation(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    FCaption->setAlignment(Qt::AlignCenter);
    FCaption->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    FAnimation->setDuration(200);
    connect(FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        FHover = v.toDouble();
        update();
    });
}

// The animation restarts from the current FHover rather than from 0 or 1. If the mouse leaves
// halfway through the fade-in, it runs back from, say, 0.6 to 0 without a jump.
void TGradientButton::AnimateTo(double aTarget)
{
    FAnimation->stop();
    FAnimation->setStartValue(FHover);
    FAnimation->setEndValue(aTarget);
    FAnimation->start();
}

void TGradientButton::enterEvent(QEnterEvent* aEvent)
{
    AnimateTo(1.0);
    QWidget::enterEvent(aEvent);
}

void TGradientButton::leaveEvent(QEvent* aEvent)
{
    AnimateTo(0.0);
    QWidget::leaveEvent(aEvent);
}

// A press only arms the button; the click itself fires on release. The event is accepted so that
// it does not travel on to the parent.
void TGradientButton::mousePressEvent(QMouseEvent* aEvent)
{
    if (aEvent->button() == Qt::LeftButton)
        FPressed = true;
    aEvent->accept();
}

void TGradientButton::mouseReleaseEvent(QMouseEvent* aEvent)
{
    // Fires only when the left button was pressed on the button and released inside it, so
    // dragging out before the release cancels the click. FPressed is cleared in every case, so a
    // later release with no press does nothing.
    const bool fire = FPressed && aEvent->button() == Qt::LeftButton && rect().contains(aEvent->position().toPoint());
    FPressed = false;
    aEvent->accept();
    if (fire)
        emit clicked();
}

void TGradientButton::resizeEvent(QResizeEvent*)
{
    // The caption covers the whole button, so its centred alignment centres the text on the
    // button.
    FCaption->setGeometry(rect());
}

void TGradientButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Resting: #567FD1 at the top to #4364A4 at the bottom. Hover: reversed and lighter,
    // #4370A4 at the top to #568CD1 at the bottom.
    const QColor top = Blend(QColor(0x56, 0x7F, 0xD1), QColor(0x43, 0x70, 0xA4), FHover);
    const QColor bottom = Blend(QColor(0x43, 0x64, 0xA4), QColor(0x56, 0x8C, 0xD1), FHover);
    // The gradient spans the current height and is rebuilt on every paint, so a resize needs no
    // extra handling. Corners are rounded with a 5 px radius.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    p.fillPath(path, g);
}

// ---- TLinkText ----

class TLinkText::TDoc : public QTextDocument {
public:
    // Builds a fresh document laid out at aWidth from the owner's current text, font, palette and
    // link range. Sizing, hit-testing and painting each build one, so all three see the same
    // layout. A zero margin makes document coordinates equal widget coordinates.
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
        // The link is formatted only when the whole range lies inside the text. For example, a
        // 10-character text with start 8 and length 5 shows no link at all. Positions are QString
        // units.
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
    // Returns the laid-out height rounded up, so text 37.2 px high asks for 38.
    TDoc d(*this, aWidth);
    return static_cast<int>(std::ceil(d.size().height()));
}

QSize TLinkText::sizeHint() const
{
    // Before the widget has a width, the height is estimated for 400 px.
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

int TLinkText::PositionAt(const QPoint& aPos) const
{
    // Calling size() forces the layout, so each block's layout has its lines and positions.
    TDoc d(*this, width());
    (void)d.size(); // lays the text out
    const QTextBlock block = d.firstBlock();
    for (QTextBlock b = block; b.isValid(); b = b.next()) {
        const QTextLayout* l = b.layout();
        const QPointF origin = l->position();
        for (int i = 0; i < l->lineCount(); ++i) {
            const QTextLine line = l->lineAt(i);
            const QRectF r = line.naturalTextRect().translated(origin);
            // Lines are matched by their vertical band. A point above or below a line moves on to
            // the next line, and a point below all lines gives -1.
            if (aPos.y() < r.top() || aPos.y() >= r.bottom())
                continue;
            // Within the matching band, a point more than 1 px left or right of the line's text
            // gives -1. Otherwise xToCursor returns the nearest cursor position in the block, and
            // adding the block's start turns it into a document position.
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
    // The end is inclusive: with start 4 and length 3, positions 4 to 7 count as over the link,
    // since 7 is the cursor just after the last link character. The cursor changes only when the
    // state flips.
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
    // Clears the hover state on leaving, so a press that arrives without a fresh move cannot hit
    // the link.
    if (FOverLink) {
        FOverLink = false;
        unsetCursor();
    }
    QWidget::leaveEvent(aEvent);
}

void TLinkText::changeEvent(QEvent* aEvent)
{
    // A new font changes the wrapping and the height, so a new size is requested as well as a
    // repaint.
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
    // The layout draws unformatted text in the Text role, so that role is set to WindowText to
    // match the base colour TDoc applies.
    ctx.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    d.documentLayout()->draw(&p, ctx);
}
