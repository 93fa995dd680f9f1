// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: the views of what kinds of files, and how old, lie below the folder on show,
// and the list of the files a click there asks for.

#include "engine/files/IndexQueries.h"
#include "engine/results/SetAside.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "ui/kit/Tr.h"
#include "ui/results/FileAgesView.h"
#include "ui/results/FileTypesView.h"
#include "ui/results/ResultsFrame.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"

#include <QPushButton>

#include <algorithm>
#include <ctime>

using namespace results_frame;

namespace {

// The files a view asks for that the list shows at most, biggest first; its title counts them all.
constexpr std::size_t kMostListed = 2000;

} // namespace

// Builds the bar above the body: two view buttons and, through BuildWeighing and BuildTreemap, the
// treemap button and the two switches. LayoutViews places all five, so those two calls must run
// before any layout. Both views start hidden and their Back callbacks return to the chart.
void TfrResultsFrame::BuildViews()
{
    FltViews = new QWidget(FltContent);
    FltViews->setObjectName(QStringLiteral("ltViews"));
    FbtnTypes = new QPushButton(FltViews);
    FbtnTypes->setObjectName(QStringLiteral("btnTypes"));
    FbtnAges = new QPushButton(FltViews);
    FbtnAges->setObjectName(QStringLiteral("btnAges"));
    // Tab focus only, so a click on a view button leaves keyboard focus where it was.
    for (QPushButton* button : {FbtnTypes, FbtnAges}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
    }
    BuildWeighing();
    BuildTreemap();
    connect(FbtnTypes, &QPushButton::clicked, this, [this] { ShowTypes(); });
    connect(FbtnAges, &QPushButton::clicked, this, [this] { ShowAges(); });

    FTypesView = new TFileTypesView(this);
    FAgesView = new TFileAgesView(this);
    FTypesView->hide();
    FAgesView->hide();
    FTypesView->OnBack = [this] { ShowChart(); };
    FAgesView->OnBack = [this] { ShowChart(); };
    // FFilesFrom records which view asked for the file list before ShowFilesOf fills it.
    FTypesView->OnShowFiles = [this](const TFileFilterRules& aRules, const QString& aTitle) {
        FFilesFrom = TListView::lvTypes;
        ShowFilesOf(aRules, aTitle);
    };
    FAgesView->OnShowFiles = [this](const TFileFilterRules& aRules, const QString& aTitle) {
        FFilesFrom = TListView::lvAges;
        ShowFilesOf(aRules, aTitle);
    };
}

// The views' buttons at the left, the switches at the right, or below them where one line is too
// narrow for both. Answers the height they take.
int TfrResultsFrame::LayoutViews(int aWidth)
{
    // Places the three view buttons from the left. If they fit, the two switches go flush right on
    // the same row; if not, they go on a second row 4 pixels lower. Example: view buttons 80, 70
    // and 90 wide give x = 86 + 76 + 96 = 258, trailing gap included. Switches 100 and 110 wide
    // give 216. At a width of 500, 474 fits, so File counts goes at 284 and Size on disk at 390,
    // ending at 500.
    constexpr int kGap = 6;
    const int height = FbtnTypes->sizeHint().height();
    const auto place = [&](QPushButton* aButton, int aX, int aY) {
        aButton->setGeometry(aX, aY, aButton->sizeHint().width(), height);
        return aButton->sizeHint().width() + kGap;
    };
    int x = place(FbtnTypes, 0, 0);
    x += place(FbtnAges, x, 0);
    x += place(FbtnTreemap, x, 0);
    const int switches = FbtnFileCounts->sizeHint().width() + kGap + FbtnSizeOnDisk->sizeHint().width();
    if (x + switches <= aWidth) {
        const int counts = aWidth - switches;
        place(FbtnSizeOnDisk, counts + place(FbtnFileCounts, counts, 0), 0);
        return height;
    }
    place(FbtnSizeOnDisk, place(FbtnFileCounts, 0, height + 4), height + 4);
    return 2 * height + 4;
}

void TfrResultsFrame::ShowTypes() { ShowView(TListView::lvTypes, FTypesView); }

void TfrResultsFrame::ShowAges() { ShowView(TListView::lvAges, FAgesView); }

void TfrResultsFrame::ShowView(TListView aView, QWidget* aWidget)
{
    // With no folder on show there is nothing to break down, so the view is not switched.
    if (FModel.CurrentPath().empty())
        return;
    FListView = aView;
    RefreshView();
    LayoutBody();
    aWidget->setFocus(Qt::OtherFocusReason);
}

// The view on show, for the folder on show.
void TfrResultsFrame::RefreshView()
{
    // Nothing is drawn when the folder has no record, or when the list is on neither breakdown
    // view, such as the chart or the file list.
    const std::optional<TResultsModel::TRecordFolder> record = FModel.RecordFolder(FModel.CurrentPath());
    if (!record || (FListView != TListView::lvTypes && FListView != TListView::lvAges))
        return;
    // The ages view is given the current time, so ages are counted back from the moment of
    // showing.
    if (FListView == TListView::lvTypes)
        FTypesView->Show(record->Index, record->Folder, record->Weigh, FModel.Collected());
    else
        FAgesView->Show(record->Index, record->Folder, record->Weigh, std::time(nullptr), FModel.Collected());
}

void TfrResultsFrame::ShowFilesOf(const TFileFilterRules& aRules, const QString& aTitle)
{
    // The rules and title are kept in members because FillFilesList reads them again each time the
    // list is refilled.
    FFilesRules = aRules;
    FFilesTitle = aTitle;
    FListView = TListView::lvFiles;
    FillListPanel();
    LayoutBody();
    FListPanel->List()->setFocus(Qt::OtherFocusReason);
}

void TfrResultsFrame::FillFilesList()
{
    // FindFiles returns at most kMostListed paths, biggest first, while the tally counts every
    // match. The files and tally start empty, so a folder with no record shows zero files.
    std::vector<TSizedPath> files;
    TFindTally tally;
    bool anyFound = false; // collected ones too
    if (const std::optional<TResultsModel::TRecordFolder> record = FModel.RecordFolder(FModel.CurrentPath())) {
        const TFileFilter filter(FFilesRules, std::time(nullptr));
        files = FindFiles(*record->Index, record->Folder, nullptr, filter, kMostListed, record->Weigh, &tally);
        // Taken before the collected files are subtracted. It separates "nothing matched" from
        // "everything that matched is collected", which the empty text shows.
        anyFound = tally.Count > 0;
        // The collected files count in the collected total alone.
        const TFindTally aside =
            SetAsideTally(*record->Index, record->Folder, record->Weigh, FModel.Collected(), filter);
        // Clamped with min so the subtraction cannot wrap below zero. Example: 5 matches, all 5
        // collected, gives a count of 0, and anyFound keeps the "Every file found is collected."
        // text.
        tally.Count -= std::min(aside.Count, tally.Count);
        tally.Bytes -= std::min(aside.Bytes, tally.Bytes);
    }
    QString title = FFilesTitle + QStringLiteral(" \u00B7 ") + QString::fromStdString(FilesText(tally.Count)) +
        QStringLiteral(" \u00B7 ") + SizeText(tally.Bytes);
    // Example: 3,500 matches with 2,000 listed adds "the 2,000 biggest listed" after the count and
    // size, each part separated by a middle dot.
    if (files.size() < tally.Count)
        title += QStringLiteral(" \u00B7 ") +
            Tr("the %1 biggest listed").arg(QString::fromStdString(FormatCount(files.size())));
    FListPanel->SetTitle(title);
    FListPanel->SetEmptyText(anyFound ? Tr("Every file found is collected.") : Tr("No file matches."));
    FListPanel->SetRows(FoundRows(files, FModel.CurrentPath()));
}
