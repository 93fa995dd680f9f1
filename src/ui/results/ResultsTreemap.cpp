// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: the treemap in the pie's place ("Treemap", remembered), kept in step with the
// rows beside it. A tile chosen selects its row where it has one (and a row chosen by the keys
// selects its tile), a folder tile opens, Backspace goes up, and a tile's menu collects it, opens
// it or shows it in the file manager. Collected items show hatched.

#include "engine/app/AppSettings.h"
#include "engine/results/TreemapLayout.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "ui/kit/Tr.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/TreemapView.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include <string>
#include <vector>

void TfrResultsFrame::BuildTreemap()
{
    FbtnTreemap = new QPushButton(FltViews);
    FbtnTreemap->setObjectName(QStringLiteral("btnTreemap"));
    FbtnTreemap->setCheckable(true);
    FbtnTreemap->setCursor(Qt::PointingHandCursor);
    FbtnTreemap->setFocusPolicy(Qt::TabFocus);
    FbtnTreemap->setChecked(AppSettings().Treemap());
    connect(FbtnTreemap, &QPushButton::toggled, this, [this](bool aOn) { SetTreemap(aOn); });
    // Beside the views' buttons in the order of the keys too.
    setTabOrder(FbtnAges, FbtnTreemap);
    setTabOrder(FbtnTreemap, FbtnFileCounts);

    FTreemap = new TTreemapView(FltContent);
    FTreemap->hide();
    FTreemap->OnSelected = [this](const TIndexItem& aItem) { TileSelected(aItem); };
    FTreemap->OnOpenFolder = [this](std::size_t aFolder) {
        if (const std::shared_ptr<const TFileIndex> index = FScanInfo.Scanner ? FScanInfo.Scanner->Files() : nullptr)
            ShowFolder(index->FolderKey(aFolder));
    };
    FTreemap->OnUp = [this] {
        if (const std::optional<std::string> parent = FModel.ParentFolder())
            ShowFolder(*parent);
    };
    FTreemap->OnContextMenu = [this](const TIndexItem& aItem, const QPoint& aGlobalPos) {
        ShowTileMenu(aItem, aGlobalPos);
    };
    // A row chosen with the keys chooses its tile.
    FFolderList->OnCurrentMoved = [this](int aRow) {
        const std::optional<TResultsModel::TRecordFolder> record = FModel.RecordFolder(FModel.CurrentPath());
        if (!TreemapOnShow() || !record || aRow < 0 || aRow >= FFolderList->Count())
            return;
        if (const std::optional<TIndexItem> item = ItemOfPath(*record->Index, FFolderList->Item(aRow).FPath))
            FTreemap->Select(*item);
    };
}

bool TfrResultsFrame::TreemapOnShow() const
{
    return FbtnTreemap->isChecked() && FScanInfo.Scanner && FScanInfo.Scanner->Files() && !FListsAlone &&
        FListView == TListView::lvChart;
}

void TfrResultsFrame::SetTreemap(bool aOn)
{
    {
        const QSignalBlocker blocker(FbtnTreemap);
        FbtnTreemap->setChecked(aOn);
    }
    if (AppSettings().Treemap() != aOn) {
        AppSettings().SetTreemap(aOn);
        AppSettings().SaveSettings();
    }
    if (!FModel.CurrentPath().empty())
        DisplayFolder(FModel.CurrentPath());
}

// The folder on show as a treemap, its collected items hatched; asked for only while it is on show.
void TfrResultsFrame::ShowTreemap()
{
    const std::optional<TResultsModel::TRecordFolder> record = FModel.RecordFolder(FModel.CurrentPath());
    if (!TreemapOnShow() || !record)
        return;
    std::vector<std::string> collected;
    for (const TCollectedItem& item : FModel.Collected())
        collected.push_back(RemoveLongPathPrefix(item.Path));
    FTreemap->Show(record->Index, record->Folder, record->Weigh, MarksOfPaths(*record->Index, collected),
                   FScanInfo.Scanner->FileSizeLimit());
}

void TfrResultsFrame::TileSelected(const TIndexItem& aItem)
{
    const std::shared_ptr<const TFileIndex> index = FScanInfo.Scanner ? FScanInfo.Scanner->Files() : nullptr;
    if (!index)
        return;
    // The item's own row, else the row of the folder that holds it (a file deep below a folder
    // marks that folder's row).
    const std::string shown = ComparableFolderKey(FModel.CurrentPath());
    for (std::string path = ComparableFolderKey(ItemPath(*index, aItem)); path.size() > shown.size();
         path = ParentFolderOf(path, shown)) {
        for (int i = 0; i < FFolderList->Count(); ++i)
            if (!FFolderList->Item(i).FPath.empty() && ComparableFolderKey(FFolderList->Item(i).FPath) == path) {
                FFolderList->SetMarkedRow(i);
                return;
            }
    }
    FFolderList->SetMarkedRow(-1);
}

void TfrResultsFrame::ShowTileMenu(const TIndexItem& aItem, const QPoint& aGlobalPos)
{
    const std::optional<TResultsModel::TRecordFolder> record = FModel.RecordFolder(FModel.CurrentPath());
    if (!record)
        return;
    const std::string path = ItemPath(*record->Index, aItem);
    FItemMenu->clear();
    if (!FElsewhere && !FModel.IsCollectedOrBelow(path)) {
        FItemMenu->addAction(Tr("Collect"), this, [this, path, aItem, index = record->Index] {
            const std::optional<std::int64_t> size = aItem.IsFile ? std::nullopt : FModel.FolderSize(path);
            std::int64_t weight = size.value_or(0);
            if (aItem.IsFile) {
                const TEntryBlock& block = index->Entries().Block(aItem.Place.Block);
                weight = FModel.WeighsBySpace() ? block.Allocated(aItem.Place.At) : block.Size(aItem.Place.At);
            }
            FModel.Collect({path, weight, !aItem.IsFile, aItem.IsFile ? kFileColor : kRemainderColor});
            UpdateCollected();
        });
    }
    if (!aItem.IsFile)
        FItemMenu->addAction(Tr("Open this folder"), this, [this, path] { ShowFolder(path); });
    else
        FItemMenu->addAction(Tr("Show in its folder"), this, [this, path] { ShowFileInFolder(path); });
    AddPathActions(path);
    FItemMenu->popup(aGlobalPos);
}
