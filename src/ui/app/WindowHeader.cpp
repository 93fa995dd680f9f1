// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app/WindowHeader.h"

#include "ui/kit/UiTranslation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

namespace {

// Every window button has this fixed width; its height follows the header, since MakeHeaderButton
// gives it an expanding vertical policy.
constexpr int kHeaderButtonWidth = 46;
constexpr int kTitleLeftMargin = 10;

// A title-bar button that draws its own glyph with thin lines, crisp at any scale. Hover and
// pressed backgrounds come from the style sheet.
class THeaderButton : public QPushButton {
    Q_OBJECT
    // The glyph's colours, from the style sheet.
    Q_PROPERTY(QColor glyphColor MEMBER FGlyph)
    Q_PROPERTY(QColor disabledGlyphColor MEMBER FDisabledGlyph)
public:
    using QPushButton::QPushButton;

private:
    // Defaults used until the style sheet sets the glyphColor and disabledGlyphColor properties; a
    // disabled button draws its glyph in the second colour.
    QColor FGlyph{0xFB, 0xFB, 0xFB};
    QColor FDisabledGlyph{0x70, 0x70, 0x70};

protected:
    // The glyph is picked by the object name in lower case, so the part named "Res" draws the
    // restore glyph; any other name gets only the style sheet's background.
    void paintEvent(QPaintEvent* aEvent) override
    {
        QPushButton::paintEvent(aEvent); // background from the style sheet
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(isEnabled() ? FGlyph : FDisabledGlyph);
        pen.setWidthF(1.0);
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        const QString n = objectName().toLower();
        const qreal g = 5.0; // half the glyph's size
        if (n == QLatin1String("min")) {
            // The half-pixel shifts put the 1-pixel antialiased lines on pixel centres, so each
            // line covers one row or column of pixels instead of blurring over two.
            p.drawLine(QPointF(c.x() - g, c.y() + 0.5), QPointF(c.x() + g, c.y() + 0.5));
        } else if (n == QLatin1String("max")) {
            p.drawRect(QRectF(c.x() - g + 0.5, c.y() - g + 0.5, 2 * g - 1, 2 * g - 1));
        } else if (n == QLatin1String("res")) {
            // Restore glyph: a front square 7 pixels wide (2 × 5 − 3), set 2 lower than the
            // maximise square, and a path tracing only the top and right edges of a second square
            // shifted 2 up and 2 right, so it reads as lying behind the front one.
            const QRectF front(c.x() - g + 0.5, c.y() - g + 2.5, 2 * g - 3, 2 * g - 3);
            p.drawRect(front);
            QPainterPath back;
            back.moveTo(front.left() + 2, front.top() - 0);
            back.lineTo(front.left() + 2, front.top() - 2);
            back.lineTo(front.right() + 2, front.top() - 2);
            back.lineTo(front.right() + 2, front.bottom() - 2);
            back.lineTo(front.right(), front.bottom() - 2);
            p.drawPath(back);
        } else if (n == QLatin1String("close")) {
            // Close glyph: the two diagonals of the 10 × 10 box around the centre.
            p.drawLine(QPointF(c.x() - g, c.y() - g), QPointF(c.x() + g, c.y() + g));
            p.drawLine(QPointF(c.x() + g, c.y() - g), QPointF(c.x() - g, c.y() + g));
        }
    }
};

QPushButton* MakeHeaderButton(QWidget* aParent, const char* aName)
{
    auto* b = new THeaderButton(aParent);
    b->setObjectName(QString::fromLatin1(aName));
    // Without focus, a click on a window button leaves the keyboard focus where it was in the
    // window's content.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedWidth(kHeaderButtonWidth);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    b->setProperty("qrvHeaderButton", true);
    return b;
}

// Keeps the caption layer exactly under the whole header.
class TCaptionFitter : public QObject {
public:
    // Parented to the header, so it is deleted with it; the QPointer goes null if the caption is
    // deleted first, and the filter then does nothing.
    TCaptionFitter(QWidget* aHeader, QWidget* aCaption) : QObject(aHeader), FCaption(aCaption)
    {
        aHeader->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::Resize && FCaption) {
            // Covers the header's whole rectangle and goes to the bottom of the stacking order, so
            // the title and buttons stay above it; returning false lets the header handle the
            // resize as usual.
            FCaption->setGeometry(static_cast<QWidget*>(aWatched)->rect());
            FCaption->lower();
        }
        return false;
    }

private:
    QPointer<QWidget> FCaption;
};

} // namespace

// ---- TElidedLabel ----

TElidedLabel::TElidedLabel(QWidget* aParent) : QLabel(aParent)
{
    // The Ignored horizontal policy, with the zero widths of the size hints below, lets the layout
    // make the label narrower than its text; paintEvent then elides what no longer fits.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize TElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

QSize TElidedLabel::sizeHint() const { return {0, QLabel::sizeHint().height()}; }

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = contentsRect();
    // Elided anew on each paint against the current contents width, so the shown text follows
    // every resize without being stored.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

// ---- the header design ----

void BuildWindowHeader(QWidget* aHeader)
{
    aHeader->setAttribute(Qt::WA_StyledBackground, true);
    auto* caption = new QWidget(aHeader);
    caption->setObjectName(QStringLiteral("caption"));
    // The fitter places the caption again on each resize of the header.
    new TCaptionFitter(aHeader, caption);

    auto* row = new QHBoxLayout(aHeader);
    row->setContentsMargins(kTitleLeftMargin, 0, 0, 0);
    row->setSpacing(0);

    auto* title = new TElidedLabel(aHeader);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    SetNoTranslate(title, true); // the program's name, version and system: data, not a text
    // The stretch factor 1 gives the title all spare width, which pushes the buttons to the right
    // end.
    row->addWidget(title, 1);

    row->addWidget(MakeHeaderButton(aHeader, "min"));
    row->addWidget(MakeHeaderButton(aHeader, "max"));
    // Created hidden; the header helper shows it in place of "max" while the window is maximised,
    // and finds it by name without regard to case.
    QPushButton* res = MakeHeaderButton(aHeader, "Res");
    res->hide();
    row->addWidget(res);
    row->addWidget(MakeHeaderButton(aHeader, "close"));
}

#include "WindowHeader.moc"
