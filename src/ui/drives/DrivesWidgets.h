// SPDX-License-Identifier: GPL-3.0-or-later
// The small painted widgets of the drives screen: the bar with its text and one entry of the
// drives list. Its buttons are the UI kit's gradient buttons, coloured by the style sheet.
#pragma once

#include "ui/kit/DesignFont.h"
#include "ui/kit/GradientButton.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

class QLabel;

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

// The detail line of an entry, painted: what the entry says (a drive's size and kind, or what its
// scan found), a warning mark when some folders could not be read, and for a folder its path. The
// counts and the warning are never cut while the path is: the path gives way first (cut in its
// middle, then left out), then the warning's words give way to its short form (the number of
// folders) and then to the mark alone, each with the words as tool tip; only then are the counts
// cut, at their end, with the whole line as tool tip. The type keeps its size.
class TDriveDetailLine : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor textColour MEMBER FTextColour)
    Q_PROPERTY(QColor warningColour MEMBER FWarningColour)
public:
    static constexpr int kMinPixels = 11; // the type's size when the style gives none smaller
    static constexpr int kMinPath = 90;   // the path keeps at least this much when it can

    explicit TDriveDetailLine(QWidget* aParent = nullptr);
    // aWarningShort: the warning in a word or number ("312"), shown beside the mark when the
    // whole warning has no room.
    void SetParts(const QString& aCounts, const QString& aWarning, const QString& aPath,
                  const QString& aWarningShort = QString());
    const QString& Counts() const { return FCounts; }
    const QString& Warning() const { return FWarning; }
    const QString& Path() const { return FPath; }
    const QString& WarningShort() const { return FWarningShort; }
    const QString& CountsShort() const { return FCountsShort; }
    // Said under the warning in its tool tip: which folders, with why.
    void SetWarningDetails(const QString& aDetails) { FWarningDetails = aDetails; }
    // Said under the counts in their tool tip: the scan rules the scan applied, one a line.
    void SetCountsDetails(const QString& aDetails) { FCountsDetails = aDetails; }
    // The counts with their least part left out ("1 234 files, 4 rules" for "1 234 files in 56
    // folders, 4 rules"), shown in their place when they have no room whole: what follows the
    // figures (the rules, the change) stays in view before the counts are cut.
    void SetCountsShort(const QString& aShort)
    {
        if (aShort != FCountsShort) {
            FCountsShort = aShort;
            update();
        }
    }

    // What is drawn at the current width.
    struct TLook {
        int PixelSize = 0;
        QString Counts; // shown (cut only below the smallest font)
        QRect CountsRect;
        QRect MarkRect;      // the warning mark; empty without a warning
        QString WarningText; // beside the mark: the warning, else its short form; empty when only the mark fits
        QRect WarningRect;
        QString Path; // the separator and the path, cut in the middle; empty when left out
        QRect PathRect;
        bool PathCut = false; // the path is cut or left out
    };
    TLook Look() const;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    bool event(QEvent* aEvent) override;

private:
    QString FCounts, FWarning, FPath, FWarningShort, FWarningDetails, FCountsDetails, FCountsShort;
    QColor FTextColour{0x93, 0x93, 0x93};
    QColor FWarningColour{0xFF, 0xB0, 0x30};
};

// One entry of the drives list, 64 high: picture, caption and detail line, the bar element,
// and the button element with its two alternatives ("scan" with the drop-down button, and
// "cancel"). It shows what the screen tells it and reports clicks; it holds no state of its own.
class TDriveListItem : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 64;

    explicit TDriveListItem(QWidget* aParent = nullptr);

    // The caption, and the detail line's parts (see TDriveDetailLine): aDetail is never cut. A
    // folder's path aPath is on the detail line while that says nothing else; beside counts it
    // moves up to the caption line ("Folder  -  /home/ann/Pho...2024"), so that it stays in view.
    void SetTexts(const QString& aCaption, const QString& aDetail, const QString& aWarning = QString(),
                  const QString& aPath = QString(), const QString& aWarningShort = QString());
    void SetImage(const QPixmap& aPixmap);
    void ShowScanAlternative(bool aScan); // false: the "cancel" alternative
    void SetButtonCaption(const QString& aText);
    void SetCancelCaption(const QString& aText);
    void SetButtonWidth(int aWidth); // the element and its visible alternative
    QFont ButtonFont() const;

    TDriveBar* Progress() const { return FProgress; }
    // Shows or hides the bar; the texts take its room while it is hidden.
    void ShowBar(bool aShown);
    TGradientButton* ScanButton() const { return FScanButton; }
    TGradientButton* PopupButton() const { return FPopupButton; }
    TGradientButton* CancelButton() const { return FCancelButton; }
    QWidget* ScanAlternative() const { return FScanGroup; }
    QWidget* CancelAlternative() const { return FCancelGroup; }
    QString Caption() const;
    // The caption line as shown (the caption, and a path moved up there), and whether it holds the path.
    QString ShownCaption() const;
    bool PathOnCaptionLine() const;
    // The detail line as one text: its counts and, after a dash, the path (the warning apart).
    QString Detail() const;
    QString Warning() const;
    TDriveDetailLine* DetailLine() const { return FDetail; }

    // Where the parts of an entry go left of aRight (the button element's left edge less its gap):
    // whether the picture shows, the texts' column and the bar's.
    struct TEntryColumns {
        bool Picture = true;
        int TextLeft = 0;
        int TextWidth = 0;
        int BarLeft = 0;
        int BarWidth = 0;
    };
    static TEntryColumns EntryColumns(int aRight);

signals:
    void ScanClicked(TDriveListItem* aItem);
    void PopupClicked(TDriveListItem* aItem);
    void CancelClicked(TDriveListItem* aItem);
    // The bar element got another width (the entry was resized): its margins need working out again.
    void BarResized(TDriveListItem* aItem);

protected:
    void resizeEvent(QResizeEvent* aEvent) override;

private:
    void Relayout();

    QLabel* FImage;
    QLabel* FCaption;
    TDriveDetailLine* FDetail;
    TDriveBar* FProgress;
    QWidget* FButtonElement;
    QWidget* FScanGroup;
    QWidget* FCancelGroup;
    TGradientButton* FScanButton;
    TGradientButton* FPopupButton;
    TGradientButton* FCancelButton;
    QString FCaptionText;
    QString FPathText;
    int FButtonWidth = 120;
};
