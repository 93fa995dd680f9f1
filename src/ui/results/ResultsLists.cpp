// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: the lists that take the chart's place, the rest of the folder on show and
// the largest files of the whole scan.

#include "ui/results/ResultsFrame.h"

#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "ui/kit/Tr.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"

#include <QPushButton>

using namespace results_frame;

namespace {

// A largest file's row names it by its path below the scan's root, cut in the middle when long.
std::unique_ptr<TFolderListBoxItem> LargeFileRow(const TListedItem& aFile, const std::string& aRoot)
{
    // The row's text is cut down from the full path: both paths lose their long-path prefix, and
    // when the file's path begins with the root's and is longer, the root and one delimiter after
    // it go. With '/' as kPathDelim, root /data and file /data/a/b.bin give a/b.bin; a file
    // outside the root keeps its whole plain path.
    auto row = MakeResultRow(aFile.Path, aFile.Size, kFileColor, false);
    const std::string root = ComparableFolderKey(aRoot);
    std::string shown = RemoveLongPathPrefix(aFile.Path);
    const std::string plainRoot = RemoveLongPathPrefix(root);
    if (shown.size() > plainRoot.size() && shown.compare(0, plainRoot.size(), plainRoot) == 0) {
        shown.erase(0, plainRoot.size());
        if (!shown.empty() && shown.front() == kPathDelim)
            shown.erase(0, 1);
    }
    row->Text = QString::fromStdString(shown);
    row->ElideMiddle = true;
    return row;
}

} // namespace

// Nothing happens until a folder is on show. FListView and FRestAsTheSlice are set first because
// FillListPanel reads both, and aAsTheSlice is what it hands to RestOfFolder.
void TfrResultsFrame::ShowRest(bool aAsTheSlice)
{
    if (FModel.CurrentPath().empty())
        return;
    FListView = TListView::lvRest;
    FRestAsTheSlice = aAsTheSlice;
    FillListPanel();
    LayoutBody();
    FListPanel->List()->setFocus(Qt::OtherFocusReason);
}

// Same order as ShowRest: choose the view, fill the panel, lay the body out again, then move the
// keyboard to the list.
void TfrResultsFrame::ShowLargestFiles()
{
    if (FModel.CurrentPath().empty())
        return;
    FListView = TListView::lvLargest;
    FillListPanel();
    LayoutBody();
    FListPanel->List()->setFocus(Qt::OtherFocusReason);
}

// Opens only when a scanner exists and reports at least one unreadable folder, which
// FillUnreadableList relies on as it uses FScanInfo.Scanner unchecked.
void TfrResultsFrame::ShowUnreadable()
{
    if (FModel.CurrentPath().empty() || !FScanInfo.Scanner || FScanInfo.Scanner->UnreadableFolders() == 0)
        return;
    FListView = TListView::lvUnreadable;
    FillListPanel();
    LayoutBody();
    FListPanel->List()->setFocus(Qt::OtherFocusReason);
}

// Empty when there is no scanner, no unreadable folder, or the model does not mark aKey
// unreadable; otherwise the scanner's reason for that folder through Tr, or the bare sentence when
// it has none.
QString TfrResultsFrame::UnreadableReason(const std::string& aKey) const
{
    const std::shared_ptr<TScanner>& scanner = FScanInfo.Scanner;
    if (!scanner || scanner->UnreadableFolders() == 0 || !FModel.IsUnreadable(aKey))
        return {};
    // FReasons is rebuilt only when the scanner differs from the one it was built from, so a
    // refreshed scan's list replaces the old one; emplace keeps the first reason of a key listed
    // twice.
    if (FReasonsOf != scanner) {
        FReasons.clear();
        for (const TUnreadableFolder& folder : scanner->UnreadableList())
            FReasons.emplace(folder.Key, folder.Reason);
        FReasonsOf = scanner;
    }
    const auto it = FReasons.find(aKey);
    return it == FReasons.end() || it->second.empty() ? Tr("Could not be read")
                                                      : Tr("Could not be read: %1").arg(Tr(it->second));
}

void TfrResultsFrame::ShowChart()
{
    FListView = TListView::lvChart;
    LayoutBody();
}

// Brings the panel's shared state in line with FListView before any early return: the two buttons'
// checks, options only for a search, a way back only for the files list. The chart stops there;
// each other view fills its own rows, and any view not handled by name gets the largest files.
void TfrResultsFrame::FillListPanel()
{
    FbtnLargest->setChecked(FListView == TListView::lvLargest);
    FbtnUnreadable->setChecked(FListView == TListView::lvUnreadable);
    const bool search = FListView == TListView::lvSearch;
    FListPanel->SetOptionsShown(search);
    const bool files = FListView == TListView::lvFiles;
    // The way back names the view the files list came from: File ages when FFilesFrom is lvAges,
    // File types otherwise.
    FListPanel->SetBackText(!files ? QString() : FFilesFrom == TListView::lvAges ? Tr("File ages") : Tr("File types"));
    FListPanel->SetFolderAndDateKeys(search);
    if (FListView == TListView::lvChart)
        return;
    if (search) {
        FillSearchList();
        return;
    }
    if (FListView == TListView::lvTypes || FListView == TListView::lvAges) {
        RefreshView();
        return;
    }
    if (FListView == TListView::lvFiles) {
        // The files list shows folder and date keys too, turning on what the call above turned
        // off.
        FListPanel->SetFolderAndDateKeys(true);
        FillFilesList();
        return;
    }
    if (FListView == TListView::lvUnreadable) {
        FillUnreadableList();
        return;
    }
    std::vector<std::unique_ptr<TFolderListBoxItem>> rows;
    if (FListView == TListView::lvRest) {
        std::int64_t total = 0;
        for (const TListedItem& item : FModel.RestOfFolder(FRestAsTheSlice)) {
            rows.push_back(
                MakeResultRow(item.Path, item.Size, item.IsFolder ? kRemainderColor : kFileColor, item.IsFolder));
            DecorateCount(*rows.back());
            if (item.Unnamed)
                rows.back()->Text = Tr("Files the saved scan does not name");
            total += item.Size;
        }
        const QString folder = QString::fromStdString(LastPathComponent(RemoveLongPathPrefix(FModel.CurrentPath())));
        // For a folder whose last part is Photos, the title reads Smaller objects in Photos ·
        // followed by SizeText of the summed row sizes.
        FListPanel->SetTitle(Tr("Smaller objects in %1").arg(folder) + QStringLiteral(" \u00B7 ") + SizeText(total));
        FListPanel->SetEmptyText(Tr("Every item of this folder is already in its list."));
    } else {
        for (const TListedItem& file : FModel.LargestFiles())
            rows.push_back(LargeFileRow(file, FModel.RootPath()));
        FListPanel->SetTitle(Tr("Largest files in %1").arg(RootCaption()));
        FListPanel->SetEmptyText(Tr("The scan counted no file here, or every one is collected."));
    }
    FListPanel->SetRows(std::move(rows));
}

void TfrResultsFrame::FillUnreadableList()
{
    std::vector<std::unique_ptr<TFolderListBoxItem>> rows;
    // A copy of the scanner's list, which may hold fewer folders than UnreadableFolders counts;
    // then the title adds e.g. the first 1000 of 1523.
    const std::vector<TUnreadableFolder> folders = FScanInfo.Scanner->UnreadableList();
    for (const TUnreadableFolder& folder : folders) {
        auto row =
            MakeResultRow(folder.Key, FScanInfo.Scanner->FolderSize(folder.Key).value_or(0), kRemainderColor, true);
        row->Text = QString::fromStdString(RemoveLongPathPrefix(folder.Key));
        row->ElideMiddle = true;
        row->Change = Tr(folder.Reason); // why, in small type before the size (a saved scan's words translated)
        row->ChangeColor = QColor(0xFF, 0xB0, 0x30);
        rows.push_back(std::move(row));
    }
    const std::uint64_t all = FScanInfo.Scanner->UnreadableFolders();
    QString title = Tr("Folders that could not be read");
    if (all > folders.size())
        title += QStringLiteral(" \u00B7 ") +
            Tr("the first %1 of %2")
                .arg(QString::fromStdString(FormatCount(folders.size())), QString::fromStdString(FormatCount(all)));
    FListPanel->SetTitle(title);
    FListPanel->SetEmptyText(Tr("Every folder could be read."));
    FListPanel->SetRows(std::move(rows));
}

// Search and files rows ignore a click. Elsewhere a folder row opens that folder, except in the
// unreadable list; there and in the largest files a row goes to ShowFileInFolder. A file row among
// the rest of a folder does nothing.
void TfrResultsFrame::PanelItemClick(int aRow)
{
    TFolderListBox* list = FListPanel->List();
    if (aRow < 0 || aRow >= list->Count())
        return;
    const TFolderListBoxItem& item = list->Item(aRow);
    const std::string path = item.FPath; // the rows are rebuilt below
    // An unreadable folder is shown as a row of the folder that holds it, as a largest file is.
    if (FListView == TListView::lvSearch || FListView == TListView::lvFiles)
        return; // found files are many: a click picks one, Enter shows it in its folder
    const bool inItsFolder = FListView == TListView::lvUnreadable || FListView == TListView::lvLargest;
    if (item.FIsFolder && FListView != TListView::lvUnreadable)
        ShowFolder(path);
    else if (inItsFolder)
        ShowFileInFolder(path);
}

// Search and files rows show the file in its folder, the path copied first as that call rebuilds
// the rows. A folder row acts as a click and puts the keyboard on the folder list's first row; a
// file row opens through OpenPath when one is set and FElsewhere is not.
void TfrResultsFrame::PanelItemActivate(int aRow)
{
    TFolderListBox* list = FListPanel->List();
    if (aRow < 0 || aRow >= list->Count())
        return;
    const TFolderListBoxItem& item = list->Item(aRow);
    if (FListView == TListView::lvSearch || FListView == TListView::lvFiles) {
        ShowFileInFolder(std::string(item.FPath));
        return;
    }
    if (item.FIsFolder) {
        PanelItemClick(aRow);
        FFolderList->setFocus(Qt::OtherFocusReason);
        FFolderList->SetCurrentRow(0);
    } else if (OpenPath && !FElsewhere) {
        OpenPath(RemoveLongPathPrefix(item.FPath));
    }
}

// Opens the file's parent, or the nearest folder the model counts above it, and selects the file's
// row. A file not among that folder's own rows is looked for in the rest-of-folder list that
// ShowRest opens; if neither holds it, nothing is selected.
void TfrResultsFrame::ShowFileInFolder(const std::string& aFile)
{
    ShowFolder(FModel.NearestCountedFolder(ParentFolderOf(aFile, FModel.RootPath())));
    for (int i = 0; i < FFolderList->Count(); ++i)
        if (FFolderList->Item(i).FPath == aFile) {
            FFolderList->setFocus(Qt::OtherFocusReason);
            FFolderList->SetCurrentRow(i);
            return;
        }
    ShowRest();
    TFolderListBox* list = FListPanel->List();
    for (int i = 0; i < list->Count(); ++i)
        if (list->Item(i).FPath == aFile)
            list->SetCurrentRow(i);
}
