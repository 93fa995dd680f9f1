// SPDX-License-Identifier: GPL-3.0-or-later
// The program's painted button: a rounded vertical gradient that blends to its hover gradient in
// 0.2 s while the mouse is over it. Its colours come from the style sheet (qproperty-*), by object
// name; a button shows its text, a picture, or a child caption label that is translated with the
// window's labels.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QElapsedTimer>

#include <cstdint>

class QLabel;
class QSvgRenderer;
class THoverBlend;

class TGradientButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QColor gradientTop MEMBER FTop NOTIFY LookChanged)
    Q_PROPERTY(QColor gradientBottom MEMBER FBottom NOTIFY LookChanged)
    Q_PROPERTY(QColor hoverTop MEMBER FHoverTop NOTIFY LookChanged)
    Q_PROPERTY(QColor hoverBottom MEMBER FHoverBottom NOTIFY LookChanged)
    Q_PROPERTY(QColor borderColor MEMBER FBorder NOTIFY LookChanged)
    Q_PROPERTY(QColor textColor MEMBER FText NOTIFY LookChanged)
    Q_PROPERTY(qreal radius MEMBER FRadius NOTIFY LookChanged)
public:
    // Which corners are round: two buttons with bcLeft and bcRight join into one.
    enum TCorners : std::uint8_t { bcAll, bcLeft, bcRight };

    explicit TGradientButton(QWidget* aParent = nullptr);
    void SetCorners(TCorners aCorners);
    // Shows this picture (centred, at its own size) instead of the text.
    void SetIcon(const QString& aSvgResource, QSize aSize);
    // A centred child label as the caption, made on first call; the button then paints no text.
    QLabel* Caption();
    // 0 = resting look, 1 = hover look.
    qreal HoverAmount() const;
    QSize sizeHint() const override;
    // The button now does something else than a moment ago (its caption changed, or it took the
    // place of another button under the cursor). For the platform's double-click interval it
    // ignores presses: the second click of a double-click was meant for the old meaning.
    void MeaningChanged();
    bool IgnoresClicks() const;

signals:
    void LookChanged();

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;

private:
    QColor FTop{0x56, 0x7F, 0xD1};
    QColor FBottom{0x43, 0x64, 0xA4};
    QColor FHoverTop{0x43, 0x70, 0xA4};
    QColor FHoverBottom{0x56, 0x8C, 0xD1};
    QColor FBorder; // invalid: no border
    QColor FText{Qt::white};
    qreal FRadius = 5;
    TCorners FCorners = bcAll;
    THoverBlend* FHover;
    QSvgRenderer* FIcon = nullptr;
    QSize FIconSize;
    QLabel* FCaption = nullptr;
    QElapsedTimer FMeaningChanged; // invalid: the meaning never changed
};
