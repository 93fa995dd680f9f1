// SPDX-License-Identifier: GPL-3.0-or-later
// Small painted widgets of the window and the welcome screen: an SVG picture, the animated gradient
// button, and a word-wrapped text whose link words are underlined, coloured and clickable.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

class QSvgRenderer;
class QVariantAnimation;
class QLabel;

// Paints an SVG. Fit: the picture keeps its proportions and is centred; Stretch: it fills the widget.
class TSvgPicture : public QWidget {
    Q_OBJECT
public:
    enum class TMode { Fit, Stretch };
    explicit TSvgPicture(const QString& aFile, QWidget* aParent = nullptr, TMode aMode = TMode::Fit);
    bool IsValid() const;
    // The area inside the widget where the picture is drawn (an empty size draws the whole widget).
    void SetPictureSize(const QSize& aSize) { FPictureSize = aSize; update(); }

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    QSvgRenderer* FRenderer;
    TMode FMode;
    QSize FPictureSize;
};

// A rounded button with a vertical gradient that blends, in 0.2 s, to a lighter reversed one while
// the mouse is over it, and back when it leaves. Its caption is a child label.
class TGradientButton : public QWidget {
    Q_OBJECT
public:
    explicit TGradientButton(QWidget* aParent = nullptr);
    QLabel* Caption() const { return FCaption; }
    // 0 = resting look, 1 = hover look.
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
    QLabel* FCaption;
    QVariantAnimation* FAnimation;
    double FHover = 0.0;
    bool FPressed = false;
};

// A word-wrapped plain text with one range shown as a link (underlined, coloured). The hand cursor
// shows while the mouse is over the range; a click there (and only there) calls OnLinkClick.
class TLinkText : public QWidget {
    Q_OBJECT
public:
    explicit TLinkText(QWidget* aParent = nullptr);
    QString Text() const { return FText; }
    // Sets the text and drops any link range.
    void SetText(const QString& aText);
    // aStart < 0 or aLength <= 0: no link.
    void SetLinkRange(int aStart, int aLength, const QColor& aColor);
    int LinkStart() const { return FStart; }
    int LinkLength() const { return FLength; }
    // The text position nearest to a point, or -1 when the point lies beside the text's lines.
    int PositionAt(const QPoint& aPos) const;
    bool OverLink() const { return FOverLink; }
    int heightForWidth(int aWidth) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;

    std::function<void()> OnLinkClick;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void leaveEvent(QEvent* aEvent) override;
    void changeEvent(QEvent* aEvent) override;

private:
    class TDoc;
    void UpdateHover(const QPoint& aPos);
    QString FText;
    int FStart = -1;
    int FLength = 0;
    QColor FLinkColor;
    bool FOverLink = false;
};
