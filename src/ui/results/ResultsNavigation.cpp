// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: the path bar, and going into and out of folders.

#include "ui/results/ResultsFrame.h"

#include "engine/core/AppMessages.h"
#include "platform/LongPath.h"
#include "ui/kit/CrumbCallout.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/SearchBar.h"

#include <QPushButton>

#include <algorithm>

using namespace results_frame;

// ---- Path bar --------------------------------------------------------------------------------

std::vector<TCrumbCallout*> TfrResultsFrame::Crumbs() const
{
    std::vector<TCrumbCallout*> crumbs;
    for (const auto& crumb : FCrumbs)
        if (crumb)
            crumbs.push_back(crumb);
    return crumbs;
}

void TfrResultsFrame::UpdateNavigation(const std::string& aPath)
{
    // A crumb may be the one whose click is being handled: it goes once the click is over.
    for (auto& crumb : FCrumbs) {
        if (crumb) {
            crumb->hide();
            crumb->deleteLater();
        }
    }
    FCrumbs.clear();
    for (const TPathCrumb& part : FModel.Crumbs(aPath)) {
        auto* crumb = new TCrumbCallout(TCrumbCallout::TLook::clDark, FltNavigation);
        crumb->SetText(QString::fromStdString(part.Name));
        crumb->TagString = part.Path;
        crumb->setToolTip(QString::fromStdString(RemoveLongPathPrefix(part.Path)));
        crumb->OnClick = [this, path = part.Path] { ShowFolder(path); };
        crumb->lower(); // under the point of the crumb before it
        crumb->show();
        FCrumbs.emplace_back(crumb);
    }
    LayoutNavigation();
}

void TfrResultsFrame::LayoutNavigation()
{
    const int h = kNavigationHeight;
    const int tuck = TCrumbCallout::kPointDepth;
    FcrDisksAndFolders->setGeometry(0, 0, FcrDisksAndFolders->property("designWidth").toInt(), h);
    const int rootLeft = FcrDisksAndFolders->width() - tuck;
    // "Largest files" at the right end, its text cut in a narrow window so that the root crumb
    // keeps some room; the path bar has the room before it.
    constexpr int kRootLeast = 70;
    // The search field's least width: its words ("Поиск файлов" is the longest) and its clear
    // button; "Largest files" is cut before the field goes below it.
    constexpr int kSearchLeast = 140;
    const QString largest = FbtnLargest->property("fullText").toString();
    FbtnLargest->setText(largest);
    const int fullWidth = FbtnLargest->sizeHint().width();
    const int largestWidth =
        std::max(40, std::min(fullWidth, FltNavigation->width() - rootLeft - kRootLeast - 8 - kSearchLeast - 8));
    if (largestWidth < fullWidth) {
        const int padding = fullWidth - FbtnLargest->fontMetrics().horizontalAdvance(largest);
        FbtnLargest->setText(
            FbtnLargest->fontMetrics().elidedText(largest, Qt::ElideRight, std::max(0, largestWidth - padding)));
    }
    FbtnLargest->setGeometry(FltNavigation->width() - largestWidth, 0, largestWidth, h);
    int barWidth = FltNavigation->width() - largestWidth - 8;
    // Before it the search field, then the comparison's choice when there is one; the bar keeps
    // room for the path. In a narrow window the choice goes without its caption (the tool tip
    // keeps it) first, then the field narrows, then the choice goes.
    constexpr int kPathLeast = 260;
    constexpr int kSearchWidth = 170;
    const bool compare = !FSavedScans.empty();
    FtxtCompare->setVisible(true);
    int compareWidth = FltCompare->sizeHint().width();
    const auto roomLeft = [&](int aSearch) { return barWidth - aSearch - 8 - (compare ? compareWidth + 8 : 0); };
    if (compare && roomLeft(kSearchWidth) < kPathLeast) {
        FtxtCompare->setVisible(false);
        compareWidth = FltCompare->sizeHint().width();
    }
    // Never more than leaves the root crumb its least room.
    const int searchMost = std::clamp(barWidth - rootLeft - kRootLeast - 8, kSearchLeast, kSearchWidth);
    const int searchWidth = std::clamp(kSearchWidth - (kPathLeast - roomLeft(kSearchWidth)), kSearchLeast, searchMost);
    const bool compareFits = compare && roomLeft(searchWidth) >= kPathLeast;
    FedSearch->setGeometry(barWidth - searchWidth, 0, searchWidth, h);
    barWidth -= searchWidth + 8;
    FltCompare->setVisible(compareFits);
    if (compareFits) {
        FltCompare->setGeometry(barWidth - compareWidth, 0, compareWidth, h);
        barWidth -= compareWidth + 8;
    }
    const int rootMax = std::clamp(barWidth - rootLeft - 50, 20, kCrumbMaxText);
    FlbRootPath->setGeometry(rootLeft, 0, FlbRootPath->WidthFor(50, rootMax), h);
    const std::vector<TCrumbCallout*> crumbs = Crumbs();
    if (crumbs.empty())
        return;
    std::vector<int> lefts;
    int x = FlbRootPath->geometry().right() + 1 - tuck;
    for (TCrumbCallout* crumb : crumbs) {
        lefts.push_back(x);
        x += crumb->WidthFor(50, kCrumbMaxText) - tuck;
    }
    // The end of a long path stays in view: the chain slides left under the root crumb.
    const int lastRight = x + tuck;
    const int shift = lastRight > barWidth ? barWidth - lastRight : 0;
    const int inView = FlbRootPath->geometry().right() + 1 - tuck / 2;
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        crumbs[i]->setGeometry(lefts[i] + shift, 0, crumbs[i]->WidthFor(50, kCrumbMaxText), h);
        crumbs[i]->SetCoveredWidth(std::max(0, inView - crumbs[i]->x()));
    }
}

// ---- Navigation events -----------------------------------------------------------------------

void TfrResultsFrame::lbRootPathClick()
{
    if (!FScanInfo.Path.empty())
        ShowFolder(FScanInfo.Path);
}

void TfrResultsFrame::SpaceChartClickSeries(int aValueIndex)
{
    const auto& level = FModel.CurrentLevel();
    if (aValueIndex < 0 || static_cast<std::size_t>(aValueIndex) >= level.size())
        return;
    const std::string key = level[static_cast<std::size_t>(aValueIndex)].Key;
    if (key.empty() && !FModel.ByGrowth()) // by growth every folder that changed has a row
        ShowRest(true);
    else if (key.empty())
        return;
    else if (!FModel.IsCollected(key))
        ShowFolder(key);
}

void TfrResultsFrame::FolderItemClick(int aRow)
{
    if (aRow < 0 || aRow >= FFolderList->Count())
        return;
    const TFolderListBoxItem& item = FFolderList->Item(aRow);
    if (!item.FIsFolder || item.IsChecked || item.Gone)
        return;
    if (item.FPath.empty()) {
        ShowRest(); // the row of the smaller objects
        return;
    }
    const std::string path = item.FPath; // the rows are rebuilt below
    ShowFolder(path);
}

void TfrResultsFrame::FolderItemActivate(int aRow)
{
    if (aRow < 0 || aRow >= FFolderList->Count())
        return;
    const TFolderListBoxItem& item = FFolderList->Item(aRow);
    if (item.FIsFolder && item.FPath.empty()) {
        FolderItemClick(aRow);
    } else if (item.FIsFolder) {
        FolderItemClick(aRow);
        // The keyboard goes on in the folder just opened.
        FFolderList->SetCurrentRow(0);
    } else if (OpenPath && !FElsewhere) {
        OpenPath(RemoveLongPathPrefix(item.FPath));
    }
}

void TfrResultsFrame::SliceContextMenu(int aValueIndex, const QPoint& aGlobalPos)
{
    const auto& level = FModel.CurrentLevel();
    if (aValueIndex < 0 || static_cast<std::size_t>(aValueIndex) >= level.size()) {
        ShowFolderMenu(aGlobalPos); // beside the pie
        return;
    }
    const std::string& key = level[static_cast<std::size_t>(aValueIndex)].Key;
    for (int i = 0; i < FFolderList->Count(); ++i)
        if (!key.empty() && FFolderList->Item(i).FPath == key) {
            ShowItemMenu(FFolderList, i, aGlobalPos);
            return;
        }
}

void TfrResultsFrame::GoUp()
{
    // Out of a list beside the chart first, back to the chart of the same folder.
    if (FListView != TListView::lvChart) {
        ShowChart();
        return;
    }
    if (const auto parent = FModel.ParentFolder())
        ShowFolder(*parent);
}

void TfrResultsFrame::crDisksAndFoldersClick() { SendAppMessage<TChangeStepMessage>(this, TCurrentStep::csDrives); }
