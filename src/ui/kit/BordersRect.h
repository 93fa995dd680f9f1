// SPDX-License-Identifier: GPL-3.0-or-later
// A one-pixel outline, laid over a window or dialog by its owner; the mouse passes through it. Its colour comes from the style sheet (qproperty-borderColor), by object name.
#pragma once

#include <QColor>
#include <QWidget>

class TBordersRect : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor borderColor MEMBER FColor NOTIFY ColorChanged)
public:
    explicit TBordersRect(QWidget* aParent);
    QColor BorderColor() const { return FColor; }

signals:
    void ColorChanged();

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    QColor FColor{0x2C, 0x2C, 0x2C};
};
