// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: collecting rows (dragged to the bin, or with the keyboard or the menu),
// returning them, and handing the collected items to deletion.

#include "ui/results/ResultsFrame.h"

#include "engine/core/AppMessages.h"
#include "ui/kit/FadeShade.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/SvgPicture.h"
#include "ui/kit/Tr.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"

#include <QChartView>
#include <QDrag>
#include <QLabel>
#include <QMimeData>

using namespace results_frame;

// ---- Collecting --------------------------------------------------------------------------------

void TfrResultsFrame::SetChartHitTest(bool aOn) { FSpaceChart->setAttribute(Qt::WA_TransparentForMouseEvents, !aOn); }

void TfrResultsFrame::BeginAutoDrag(TFolderListBox* aList, int aRow)
{
    if (aRow < 0 || aRow >= aList->Count() || aList->Item(aRow).FPath.empty())
        return;
    // While a row is dragged, the chart takes no mouse input: it would take the drop for a click.
    SetChartHitTest(false);
    auto* drag = new QDrag(aList);
    drag->setMimeData(aList->MimeDataFor(aRow));
    const QRect rowRect = aList->RowRect(aRow);
    drag->setPixmap(aList->viewport()->grab(rowRect));
    drag->setHotSpot(QPoint(12, rowRect.height() / 2));
    RunDrag(*drag);
    FolderItemDragEnd();
}

void TfrResultsFrame::FolderItemDragEnd() { SetChartHitTest(true); }

bool TfrResultsFrame::ltBinDragOver(const QMimeData* aData, QObject* aSource) const
{
    // Only rows of this screen's lists; files from other programs are refused.
    return aData && aData->hasFormat(QString::fromLatin1(TFolderListBox::kMimeType)) &&
        (aSource == FFolderList || aSource == FListPanel->List());
}

void TfrResultsFrame::ltBinDragDrop(const QMimeData* aData, QObject* aSource)
{
    SetChartHitTest(true);
    if (!ltBinDragOver(aData, aSource))
        return;
    const TFolderListBox* list = aSource == FFolderList ? FFolderList : FListPanel->List();
    std::vector<int> rows;
    for (const std::string& path : TFolderListBox::PathsOf(aData))
        for (int i = 0; i < list->Count(); ++i)
            if (list->Item(i).FPath == path)
                rows.push_back(i);
    CollectRows(list, rows);
}

void TfrResultsFrame::CollectRow(int aRow) { CollectRow(FFolderList, aRow); }

void TfrResultsFrame::CollectRow(const TFolderListBox* aList, int aRow)
{
    if (aRow >= 0 && aRow < aList->Count())
        CollectRows(aList, aList->RowsActedOn(aRow));
}

void TfrResultsFrame::CollectRows(const TFolderListBox* aList, const std::vector<int>& aRows)
{
    // A saved scan is shown, never acted on: nothing of it is collected.
    if (FElsewhere)
        return;
    bool collected = false;
    for (const int index : aRows) {
        if (index < 0 || index >= aList->Count())
            continue;
        const TFolderListBoxItem& row = aList->Item(index);
        if (row.IsChecked || row.FPath.empty())
            continue;
        FModel.Collect({row.FPath, row.FSpaceUsed, row.FIsFolder, row.FColor});
        collected = true;
    }
    if (collected)
        UpdateCollected();
}

void TfrResultsFrame::ReturnCollected(int aRow)
{
    if (aRow < 0 || aRow >= FCollectedListBox->Count())
        return;
    std::vector<std::string> paths; // the rows are rebuilt below
    for (const int row : FCollectedListBox->RowsActedOn(aRow))
        paths.push_back(FCollectedListBox->Item(row).FPath);
    for (const std::string& path : paths)
        FModel.Uncollect(path);
    UpdateCollected();
}

void TfrResultsFrame::CollectedItemClick(int aRow, const QPoint& aPos)
{
    if (aRow < 0 || aRow >= FCollectedListBox->Count())
        return;
    // The circle as drawn, grown to its hover size; a point inside the disc returns the row.
    const QRectF circle = FCollectedListBox->CircleRect(aRow);
    const QPointF centre = circle.center();
    const qreal radius = TFolderListBox::kCircleHover / 2.0 + 1.0;
    const QPointF d = QPointF(aPos) - centre;
    if (d.x() * d.x() + d.y() * d.y() > radius * radius)
        return;
    ReturnCollected(aRow);
}

void TfrResultsFrame::UpdateCollected()
{
    const auto& collected = FModel.Collected();
    FCollectedListBox->Clear();
    for (const TCollectedItem& item : collected) {
        auto row = MakeResultRow(item.Path, item.SpaceUsed, item.Color, item.IsFolder);
        row->IsChecked = true;
        FCollectedListBox->Append(std::move(row));
    }
    const bool empty = collected.empty();
    FimgDropArrow->setVisible(empty);
    FimgDropArrowActive->setVisible(!empty);
    FbtnDelete->setVisible(!empty);
    FbtnDelete->setEnabled(!FElsewhere);
    FbtnDelete->setToolTip(FElsewhere ? ElsewhereText() : QString());
    if (empty) {
        const QString hint = Tr("Drag and drop files here to collect them");
        FtxtDropHere->setProperty("plainText", hint);
        FtxtDropHere->setText(hint.toHtmlEscaped());
    } else {
        // The size part in white, the rest in the text's own colour.
        const QString size = SizeText(FModel.GetCollectedSize());
        const QString selected = Tr("selected");
        FtxtDropHere->setProperty("plainText", size + QLatin1Char(' ') + selected);
        FtxtDropHere->setText(QStringLiteral("<span style=\"color:#FFFFFF\">%1</span> %2")
                                  .arg(size.toHtmlEscaped(), selected.toHtmlEscaped()));
    }
    LayoutBody();
    if (!FModel.CurrentPath().empty())
        DisplayFolder(FModel.CurrentPath());
}

QString TfrResultsFrame::ElsewhereText()
{
    return Tr("This scan was opened from a file: nothing is deleted, opened or scanned again from it. To act on its "
              "folder, scan the folder here.");
}

void TfrResultsFrame::btnDeleteClick()
{
    if (FElsewhere)
        return;
    FrcFade->SetOpacity(0.9);
    struct TFadeBack {
        TFadeShade* Fade;
        ~TFadeBack() { Fade->SetOpacity(0); }
    } fadeBack{FrcFade};
    std::vector<TDeleteItem> items;
    for (const TCollectedItem& item : FModel.Collected())
        items.push_back({item.Path, item.IsFolder, item.SpaceUsed});
    TDeleteTotal total(FModel.GetCollectedSize(), FModel.FileSizeLimit() > 0);
    // The record tells what the scan's rules left out below the items, which the dialog weighs.
    if (const auto record = FModel.RecordFolder(FModel.RootPath())) {
        total.Record = record->Index;
        total.Weigh = record->Weigh;
    }
    const TDeleteDialogResult result = DeleteStep ? DeleteStep(total, items, window()) : TDeleteDialogResult::drClosed;
    if (result == TDeleteDialogResult::drRescan) {
        FRescanFolder = FModel.CurrentPath();
        SendAppMessage<TRescanMessage>(this, FScanInfo);
    }
}
