// SPDX-License-Identifier: GPL-3.0-or-later
// The widgets of the program's title bar: the title text and the window buttons, built into a
// header widget with the part names that TWindowHeaderHelper (app/WindowHeaderHelper.h) looks for.
#pragma once

#include <QLabel>

class QWidget;

// A one-line label that elides its text at the right with "…" instead of growing the window.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget* aParent = nullptr);
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
};

// Builds the parts of the program's "WindowHeader" design into aHeader: a caption layer under
// everything, the title text, and the minimise, maximise, restore and close buttons (46 pixels wide,
// as high as the header), right-aligned in that order.
void BuildWindowHeader(QWidget* aHeader);
