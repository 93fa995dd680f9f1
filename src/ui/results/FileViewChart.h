// SPDX-License-Identifier: GPL-3.0-or-later
// The painted chart of a file view: shares of a whole as a ring (or, where the room is flat, as
// one bar cut into parts), or amounts side by side as columns, their labels below. The part under
// the mouse lights up and shows its tip; a click on a part calls OnPartClick. The list beside the
// chart says the same for the keyboard and for screen readers, so the chart takes no focus.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

struct TChartPart {
    double Value = 0;
    QColor Colour;
    QString Label;     // columns: under the column
    QString ValueText; // columns: over the column while it is the tallest or under the mouse
    QString ToolTip;
};

class TFileViewChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor textColor MEMBER FTextColor)
    Q_PROPERTY(QColor faintColor MEMBER FFaintColor)
    Q_PROPERTY(QColor gapColor MEMBER FGapColor)
public:
    enum class TKind { ckShares, ckColumns };

    explicit TFileViewChart(TKind aKind, QWidget* aParent = nullptr);

    void SetParts(std::vector<TChartPart> aParts);
    const std::vector<TChartPart>& Parts() const { return FParts; }
    // The middle of the ring: a figure and a smaller line under it.
    void SetCentre(const QString& aFigure, const QString& aLine);
    // Shares are drawn as a ring when the chart is at least this high and wide, else as a bar.
    static constexpr int kRingMinimum = 96;
    bool DrawsRing() const;

    // The part at aPos (-1: none), and a point inside part aPart (for clicks by tests and tools).
    int PartAt(const QPointF& aPos) const;
    QPointF PointIn(int aPart) const;

    std::function<void(int aPart)> OnPartClick;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void leaveEvent(QEvent* aEvent) override;
    bool event(QEvent* aEvent) override;

private:
    double Total() const;
    // Ring: its outer box, the inner radius as a share of the outer one, and each part's start
    // and span in degrees clockwise from twelve o'clock.
    QRectF RingBox() const;
    void PartAngles(int aPart, qreal& aStart, qreal& aSpan) const;
    void PaintRing(QPainter& aPainter) const;
    // Bar: its box and the stretch of each part along it.
    QRectF BarBox() const;
    QRectF BarPart(int aPart) const;
    void PaintBar(QPainter& aPainter) const;
    // Columns: the stretch they stand on, and each column's box.
    QRectF ColumnArea() const;
    QRectF ColumnBox(int aPart) const;
    void PaintColumns(QPainter& aPainter) const;
    void PaintColumnLabels(QPainter& aPainter, const QRectF& aArea) const;
    void SetHover(int aPart);

    TKind FKind;
    std::vector<TChartPart> FParts;
    QString FCentreFigure;
    QString FCentreLine;
    int FHover = -1;
    int FPressed = -1;
    QColor FTextColor{0xE0, 0xE0, 0xE0};
    QColor FFaintColor{0x8A, 0x8F, 0x98};
    QColor FGapColor{0x29, 0x2C, 0x32};
};
