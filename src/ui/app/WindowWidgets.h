// SPDX-License-Identifier: GPL-3.0-or-later
// A painted widget of the welcome screen: a word-wrapped text whose link words are underlined,
// coloured and clickable. (The picture and the gradient button are in the UI kit, common/.)
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

// A word-wrapped plain text with one range shown as a link (underlined, coloured). The hand cursor
// shows while the mouse is over the range; a click there (and only there) calls OnLinkClick. With a
// link the text takes the focus by Tab, rings the link words while it has it, and Enter or Space
// calls OnLinkClick as the click does; without one it takes no focus.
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
    void keyPressEvent(QKeyEvent* aEvent) override;
    void focusInEvent(QFocusEvent* aEvent) override;
    void focusOutEvent(QFocusEvent* aEvent) override;

private:
    class TDoc;
    void UpdateHover(const QPoint& aPos);
    bool HasLink() const;
    // Where the link words lie (widget coordinates), from their first line to their last.
    QRectF LinkRect(const TDoc& aDoc) const;
    QString FText;
    int FStart = -1;
    int FLength = 0;
    QColor FLinkColor;
    bool FOverLink = false;
};
