// SPDX-License-Identifier: GPL-3.0-or-later
// The small painted widgets of the drives screen: the bar with its text and one entry of the
// drives list. Its buttons are the UI kit's gradient buttons, coloured by the style sheet.
#pragma once

#include "common/GradientButton.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QLabel;

// The fonts of the designs: Tahoma is not available on Linux; DejaVu Sans has close metrics.
QFont DrivesTahomaFont(int aPixelSize);

// The "progress" element of an entry: a 9 px track with a bar inside it (set by its margins),
// and a text line under the track.
class TDriveBar : public QWidget {
    Q_OBJECT
    // The empty track's colour, from the style sheet.
    Q_PROPERTY(QColor trackColor MEMBER FTrack)
public:
    static constexpr int kTrackHeight = 9;

    explicit TDriveBar(QWidget* aParent = nullptr);
    // Width of the track, the W of the margin formulas.
    int TrackWidth() const { return width(); }
    void SetMargins(qreal aLeft, qreal aRight);
    void SetGradient(QColor aBottom, QColor aTop);
    void SetText(const QString& aText, Qt::Alignment aAlignment, QColor aColour);

    qreal LeftMargin() const { return FLeft; }
    qreal RightMargin() const { return FRight; }
    QRectF BarRect() const;
    QRect TrackRect() const;
    const QString& Text() const { return FText; }
    QColor TextColour() const { return FTextColour; }
    Qt::Alignment TextAlignment() const { return FAlignment; }
    QColor GradientBottom() const { return FBottom; }
    QColor GradientTop() const { return FTop; }

protected:
    void paintEvent(QPaintEvent* aEvent) override;

private:
    QColor FTrack{0x23, 0x1F, 0x20};
    qreal FLeft = 0;
    qreal FRight = 0;
    QColor FBottom, FTop;
    QString FText;
    Qt::Alignment FAlignment = Qt::AlignLeft;
    QColor FTextColour;
};

// One entry of the drives list, 64 high: picture, caption and detail line, the bar element,
// and the button element with its two alternatives ("scan" with the drop-down button, and
// "cancel"). It shows what the screen tells it and reports clicks; it holds no state of its own.
class TDriveListItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit TDriveListItem(QWidget* aParent = nullptr);

    void SetTexts(const QString& aCaption, const QString& aDetail);
    void SetImage(const QPixmap& aPixmap);
    void ShowScanAlternative(bool aScan); // false: the "cancel" alternative
    void SetButtonCaption(const QString& aText);
    void SetCancelCaption(const QString& aText);
    void SetButtonWidth(int aWidth); // the element and its visible alternative
    QFont ButtonFont() const;

    TDriveBar* Progress() const { return FProgress; }
    TGradientButton* ScanButton() const { return FScanButton; }
    TGradientButton* PopupButton() const { return FPopupButton; }
    TGradientButton* CancelButton() const { return FCancelButton; }
    QWidget* ScanAlternative() const { return FScanGroup; }
    QWidget* CancelAlternative() const { return FCancelGroup; }
    QString Caption() const;
    QString Detail() const;

signals:
    void ScanClicked(TDriveListItem* aItem);
    void PopupClicked(TDriveListItem* aItem);
    void CancelClicked(TDriveListItem* aItem);

protected:
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void Relayout();

    QLabel* FImage;
    QLabel* FCaption;
    QLabel* FDetail;
    TDriveBar* FProgress;
    QWidget* FButtonElement;
    QWidget* FScanGroup;
    QWidget* FCancelGroup;
    TGradientButton* FScanButton;
    TGradientButton* FPopupButton;
    TGradientButton* FCancelButton;
    QString FCaptionText;
    QString FDetailText;
    int FButtonWidth = 120;
};
