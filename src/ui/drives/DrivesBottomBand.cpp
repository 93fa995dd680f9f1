// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen's bottom band: "Scan Folder..." with its drop-down part, "Manage Default
// Folders..." and the minimum-file-size control, in one row or two.
#include "ui/drives/DrivesFrame.h"

#include "engine/drives/DriveEntries.h"
#include "ui/drives/DrivesFrameLayout.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/Tr.h"

#include <QEvent>
#include <QGraphicsEffect>
#include <QLabel>
#include <QSlider>

#include <algorithm>

using namespace drivesframe;

int TfrDrivesFrame::BottomButtonWidth(const TGradientButton* aButton, const QString& aCaption) const
{
    aButton->ensurePolished(); // the font comes from the style sheet
    return QFontMetrics(aButton->font()).horizontalAdvance(aCaption) + kBottomButtonTextPadding;
}

void TfrDrivesFrame::LayOutBottomBand()
{
    const int w = FltBottom->width();
    int scan = BottomButtonWidth(FbtnScanFolder, FScanFolderCaption);
    int manage = BottomButtonWidth(FbtnManageFolders, FManageFoldersCaption);
    const int fileSize = FltFileSize->width();
    const int buttons = kBottomButtonSpacing + scan + kBottomArrowWidth + kBottomButtonSpacing + manage;
    // One row where the buttons and the size control fit side by side, else the size control goes
    // into a row of its own above the buttons.
    const bool oneRow = buttons + kBottomButtonSpacing + fileSize + kBottomRightMargin <= w;
    const int height = oneRow ? kBottomBandHeight : kFileSizeRowHeight + kBottomBandHeight;
    if (FltBottom->height() != height) {
        FltBottom->setFixedHeight(height);
        UpdateContentMinimum();
    }
    // Buttons too wide for the row give up width in proportion, and their captions are cut.
    const int room = w - 3 * kBottomButtonSpacing - kBottomArrowWidth - kBottomRightMargin;
    if (scan + manage > room && room > 0) {
        const int shrunk = std::max(0, room);
        scan = std::max(kBottomButtonMinWidth, shrunk * scan / (scan + manage));
        manage = std::max(kBottomButtonMinWidth, shrunk - scan);
    }
    const int buttonTop = height - kBottomBandHeight + (kBottomBandHeight - kBottomButtonHeight) / 2;
    const auto place = [](TGradientButton* aButton, const QString& aCaption, int aX, int aY, int aWidth) {
        const QFontMetrics metrics(aButton->font());
        const QString shown = aWidth >= metrics.horizontalAdvance(aCaption) + kBottomButtonTextPadding
            ? aCaption
            : metrics.elidedText(aCaption, Qt::ElideRight, std::max(0, aWidth - kBottomButtonTextPadding));
        aButton->setText(shown);
        aButton->setToolTip(shown == aCaption ? QString() : aCaption);
        aButton->setAccessibleName(aCaption);
        aButton->setFixedWidth(aWidth);
        aButton->move(aX, aY);
    };
    place(FbtnScanFolder, FScanFolderCaption, kBottomButtonSpacing, buttonTop, scan);
    FbtnScanFolderMenu->setGeometry(kBottomButtonSpacing + scan, buttonTop, kBottomArrowWidth, kBottomButtonHeight);
    FbtnScanFolderMenu->setAccessibleName(Tr("Open Saved Scan..."));
    FbtnScanFolderMenu->setToolTip(Tr("Open Saved Scan..."));
    place(FbtnManageFolders, FManageFoldersCaption,
          kBottomButtonSpacing + scan + kBottomArrowWidth + kBottomButtonSpacing, buttonTop, manage);
    // At the right of the one row; above the buttons, at their left edge, in two rows.
    FltFileSize->move(oneRow ? w - kBottomRightMargin - fileSize : kBottomButtonSpacing - 5,
                      oneRow ? height - kFileSizeRowHeight : 0);
}

bool TfrDrivesFrame::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == FltBottom && aEvent->type() == QEvent::Resize)
        LayOutBottomBand();
    return TScreen::eventFilter(aWatched, aEvent);
}

std::int64_t TfrDrivesFrame::GetFileSizeLimit() const { return GetFileSizeStep(FtbFileSize->value()).Limit; }

void TfrDrivesFrame::tbFileSizeChange()
{
    const TFileSizeStep& step = GetFileSizeStep(FtbFileSize->value());
    FtxtFileSize->ensurePolished();
    FtxtFileSize->setText(QStringLiteral("<span style=\"color:#FFFFFF\">%1 </span><span style=\"color:%2\">%3</span>")
                              .arg(Tr("Min file size limit:").toHtmlEscaped(), Argb(step.Colour).name(QColor::HexRgb),
                                   Tr(step.Caption).toHtmlEscaped()));
    // A long translation takes room from the free middle of the band instead of being cut. The
    // width fits the widest caption of all steps, so that the track bar stays where it is while
    // it is dragged.
    const QFontMetrics metrics(FtxtFileSize->font());
    int textWidth = 0;
    for (int position = 0; position < kFileSizeStepCount; ++position)
        textWidth = std::max(textWidth,
                             metrics.horizontalAdvance(Tr("Min file size limit:") + QLatin1Char(' ') +
                                                       Tr(GetFileSizeStep(position).Caption)));
    FltFileSize->setFixedWidth(std::max(kFileSizeMinWidth, textWidth + kFileSizeTextPadding));
    UpdateContentMinimum();
    LayOutBottomBand();
}

void TfrDrivesFrame::UpdateFileSizeLock()
{
    const bool scanning = FModel.AnyScanning();
    FltFileSize->setEnabled(!scanning);
    // Rich-text colours ignore the disabled palette: dim the caption as a whole.
    FtxtFileSize->graphicsEffect()->setEnabled(scanning);
}
