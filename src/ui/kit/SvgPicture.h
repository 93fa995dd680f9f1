// SPDX-License-Identifier: GPL-3.0-or-later
// A widget that paints an SVG picture. Fit keeps the picture's proportions and places it by the
// alignment (centred unless told otherwise); Stretch fills the box.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QSvgRenderer;

class TSvgPicture : public QWidget {
    Q_OBJECT
public:
    enum class TMode { Fit, Stretch };
    explicit TSvgPicture(const QString& aFile, QWidget* aParent = nullptr, TMode aMode = TMode::Fit);
    bool IsValid() const;
    // The area inside the widget, centred, where the picture is drawn (empty: the whole widget).
    void SetPictureSize(const QSize& aSize);
    void SetAlignment(Qt::Alignment aAlignment);

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    QSvgRenderer* FRenderer;
    TMode FMode;
    QSize FPictureSize;
    Qt::Alignment FAlignment = Qt::AlignCenter;
};
