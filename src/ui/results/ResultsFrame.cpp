// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/ResultsFrame.h"

#include "engine/core/TranslationSupport.h"
#include "platform/LongPath.h"
#include "platform/Shell.h"
#include "ui/kit/CrumbCallout.h"
#include "ui/kit/DesignFont.h"
#include "ui/kit/FadeShade.h"
#include "ui/kit/GradientButton.h"
#include "ui/kit/ShellFeedback.h"
#include "ui/kit/SvgPicture.h"
#include "ui/kit/Tr.h"
#include "ui/results/DeleteDialog.h"
#include "ui/results/FileAgesView.h"
#include "ui/results/FileTypesView.h"
#include "ui/results/PieLabels.h"
#include "ui/results/ResultsAccessible.h"
#include "ui/results/ResultsFrameShared.h"
#include "ui/results/ResultsListPanel.h"
#include "ui/results/ResultsWidgets.h"
#include "ui/results/SearchBar.h"
#include "ui/results/TreemapView.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using namespace results_frame;

// Pixel offsets from the frame's top: the navigation strip starts 8 down, and the column, chart
// and list panel start 44 down, below that strip.
constexpr int kNavigationTop = 8;
constexpr int kBodyTop = 44;
// The widest the right column gets. LayoutBody clamps its width between kNarrowStructureMin and
// this value.
constexpr int kStructureWidth = 296;
constexpr int kSideMargin = 12;
// Heights of the collected area. An empty bin is 85 pixels. Otherwise the bin holds up to 4 rows
// plus 90 pixels for the drop band. For example, 2 collected rows give 2 * kRowHeight + 90, and 7
// rows give the same height as 4.
constexpr int kBinEmptyHeight = 85;
constexpr int kBinRowsShown = 4;
constexpr int kBinExtra = 90;
// Height of the Delete button that LayoutBin places in the drop band.
constexpr int kDeleteHeight = 34;
// Below this room the pie and its labels cannot be read: the screen shows its lists alone.
constexpr int kMinChartWidth = 250;
// Compared with the height left above the collected area, not with the whole frame.
constexpr int kMinChartHeight = 170;
constexpr int kNarrowStructureMin = 180; // the right column's least width beside a chart

// A small filled circle of the free and total lines.
class TDot : public QWidget {
public:
    // The 24x22 size leaves a 12-pixel circle with a margin around it, so the dot lines up with
    // the caption beside it.
    TDot(QColor aColor, QWidget* aParent) : QWidget(aParent), FColor(aColor) { setFixedSize(24, 22); }

protected:
    // Without a pen only the fill is drawn, so the circle's colour has no outline.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(FColor);
        p.drawEllipse(QRectF(6, 5, 12, 12));
    }

private:
    // The fill colour, fixed at construction.
    QColor FColor;
};

} // namespace

// The handlers are set before BuildControls so that menus built later already find them.
// UpdateTranslation runs last because it writes text into nearly every widget that BuildControls
// creates.
TfrResultsFrame::TfrResultsFrame(QWidget* aParent) : TScreen(aParent)
{
    setObjectName(QStringLiteral("ResultsFrame"));
    setAttribute(Qt::WA_StyledBackground, true);
    setFocusPolicy(Qt::StrongFocus);
    DeleteStep = &TfmDeleteDialog::ShowDeleteDialog;
    // Opening a file and showing it in the file manager both go through RunHandOff, which gets a
    // shell call taking a TShellDone callback.
    OpenPath = [this](const std::string& aPath) {
        RunHandOff(this, [&aPath](TShellDone aDone) { return OpenFile(aPath, std::move(aDone)); });
    };
    ShowInFileManager = [this](const std::string& aPath) {
        RunHandOff(this, [&aPath](TShellDone aDone) { return OpenInExplorer(aPath, std::move(aDone)); });
    };
    // QDrag::exec blocks until the drag ends and offers only a copy, so a dragged item never
    // counts as moved away.
    RunDrag = [](QDrag& aDrag) { aDrag.exec(Qt::CopyAction, Qt::CopyAction); };
    InstallResultsAccessible(); // before the lists are made
    BuildControls();
    // The filter goes on the whole application, not on this widget, so that key and mouse presses
    // in any child reach eventFilter.
    qApp->installEventFilter(this);
    UpdateTranslation();
}

// The application-wide filter must be removed, or qApp would keep calling into a destroyed frame.
TfrResultsFrame::~TfrResultsFrame() { qApp->removeEventFilter(this); }

// Builds the navigation strip, then the right column, the chart with the collected area, search,
// and the view buttons. The fade and the menu come last.
void TfrResultsFrame::BuildControls()
{
    FltNavigation = new QWidget(this);
    FltNavigation->setObjectName(QStringLiteral("ltNavigation"));
    // eventFilter watches this strip's Resize events to lay out its callouts again.
    FltNavigation->installEventFilter(this);
    FcrDisksAndFolders = new TCrumbCallout(TCrumbCallout::TLook::clBlue, FltNavigation);
    FcrDisksAndFolders->setObjectName(QStringLiteral("crDisksAndFolders"));
    FcrDisksAndFolders->OnClick = [this] { crDisksAndFoldersClick(); };
    FlbRootPath = new TCrumbCallout(TCrumbCallout::TLook::clDark, FltNavigation);
    FlbRootPath->setObjectName(QStringLiteral("lbRootPath"));
    FlbRootPath->OnClick = [this] { lbRootPathClick(); };
    // Where the two callouts overlap, the root path is drawn beneath the Disks and Folders
    // callout.
    FlbRootPath->stackUnder(FcrDisksAndFolders);
    FbtnLargest = new QPushButton(FltNavigation);
    FbtnLargest->setObjectName(QStringLiteral("btnLargestFiles"));
    FbtnLargest->setCheckable(true);
    FbtnLargest->setCursor(Qt::PointingHandCursor);
    // Tab reaches this button but a mouse click does not take focus, so Backspace and F5 keep
    // reaching the frame.
    FbtnLargest->setFocusPolicy(Qt::TabFocus);
    FltCompare = new QWidget(FltNavigation);
    FltCompare->setObjectName(QStringLiteral("ltCompare"));
    auto* compare = new QHBoxLayout(FltCompare);
    compare->setContentsMargins(0, 0, 0, 0);
    compare->setSpacing(6);
    FtxtCompare = new QLabel(FltCompare);
    FtxtCompare->setObjectName(QStringLiteral("txtCompare"));
    FcbCompare = new QComboBox(FltCompare);
    FcbCompare->setObjectName(QStringLiteral("cbCompare"));
    FcbCompare->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FbtnGrowth = new QPushButton(FltCompare);
    FbtnGrowth->setObjectName(QStringLiteral("btnGrowth"));
    FbtnGrowth->setCheckable(true);
    FbtnGrowth->setCursor(Qt::PointingHandCursor);
    compare->addWidget(FtxtCompare);
    compare->addWidget(FcbCompare);
    compare->addWidget(FbtnGrowth);
    // The compare row starts hidden.
    FltCompare->hide();
    // The combo reports a new index whenever it changes, including when the index is set from
    // code, so CompareWith also runs then.
    connect(FcbCompare, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int aChoice) { CompareWith(aChoice); });
    // The comparison with the model stops a loop: when code checks the button to match the model,
    // SetByGrowth is not called again.
    connect(FbtnGrowth, &QPushButton::toggled, this, [this](bool aOn) {
        if (aOn != FModel.ByGrowth())
            SetByGrowth(aOn);
    });
    // A checkable button has already flipped its own check state on click. It is set again from
    // FListView afterwards so it always matches the view actually on show.
    connect(FbtnLargest, &QPushButton::clicked, this, [this] {
        if (FListView == TListView::lvLargest)
            ShowChart();
        else
            ShowLargestFiles();
        FbtnLargest->setChecked(FListView == TListView::lvLargest);
    });

    // LayoutBody uses widgets from all four of these builders, so every one must run before the
    // first resize.
    BuildStructure();
    BuildContent();
    BuildSearch();
    BuildViews();

    // Created after the other children, the fade sits above them in stacking order. resizeEvent
    // keeps it covering the whole frame.
    FrcFade = new TFadeShade(QColor(0x23, 0x20, 0x20), 0, this);
    FrcFade->setObjectName(QStringLiteral("rcFade"));

    // One menu serves rows, tiles and the folder itself. Each show clears it and fills it again.
    FItemMenu = new QMenu(this);
    FItemMenu->setObjectName(QStringLiteral("ResultsItemMenu"));
    FItemMenu->setToolTipsVisible(true); // why an item is off, where it says
}

// The right column's header: the folder and its size, its change, the drive's used space and the
// notes on why the figures differ.
void TfrResultsFrame::BuildStructureHeader(QVBoxLayout* aColumn)
{
    // Fixed at 26 pixels so that the column's height does not shift with the label's font.
    FltDrive = new QWidget(FltStructure);
    FltDrive->setFixedHeight(26);
    auto* header = new QHBoxLayout(FltDrive);
    header->setContentsMargins(0, 0, 4, 0);
    FtxtDriveLabel = new QLabel(FltDrive);
    FtxtDriveLabel->setObjectName(QStringLiteral("txtDriveLabel"));
    FtxtDriveLabel->setMinimumWidth(20);
    // With an Ignored horizontal policy a long drive label cannot widen the column. eventFilter
    // re-elides the text on each resize of the label.
    FtxtDriveLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FtxtDriveLabel->installEventFilter(this);
    FtxtUsed = new QLabel(FltDrive);
    FtxtUsed->setObjectName(QStringLiteral("txtUsed"));
    FtxtUsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(FtxtDriveLabel, 1);
    header->addWidget(FtxtUsed, 0);
    aColumn->addWidget(FltDrive);
    FtxtChange = new QLabel(FltStructure);
    FtxtChange->setObjectName(QStringLiteral("txtChange"));
    FtxtChange->setContentsMargins(0, 0, 4, 0);
    // Starts hidden. FitFolderList shows it only when it has text.
    FtxtChange->hide();
    aColumn->addWidget(FtxtChange);
    BuildItemsLine(aColumn);

    // Below what the scan found: the drive's used space, and why the two differ.
    FltDriveUsed = new QWidget(FltStructure);
    FltDriveUsed->setObjectName(QStringLiteral("ltDriveUsed"));
    auto* used = new QHBoxLayout(FltDriveUsed);
    used->setContentsMargins(0, 0, 4, 0);
    FtxtDriveUsedCaption = new QLabel(FltDriveUsed);
    FtxtDriveUsedCaption->setObjectName(QStringLiteral("txtDriveUsedCaption"));
    FtxtDriveUsedCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FtxtDriveUsed = new QLabel(FltDriveUsed);
    FtxtDriveUsed->setObjectName(QStringLiteral("txtDriveUsed"));
    FtxtDriveUsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    used->addWidget(FtxtDriveUsedCaption, 1);
    used->addWidget(FtxtDriveUsed, 0);
    aColumn->addWidget(FltDriveUsed);
    // Both notes wrap and show plain text, so markup characters in a path or a reason appear as
    // typed.
    for (QLabel** note : {&FtxtLowerBound, &FtxtGapNote}) {
        *note = new QLabel(FltStructure);
        (*note)->setWordWrap(true);
        (*note)->setTextFormat(Qt::PlainText);
        (*note)->setContentsMargins(0, 0, 4, 0);
        aColumn->addWidget(*note);
    }
    FtxtLowerBound->setObjectName(QStringLiteral("txtLowerBound"));
    FtxtGapNote->setObjectName(QStringLiteral("txtGapNote"));
    // Which folders the note means, with why, in the list beside the chart.
    FbtnUnreadable = new QPushButton(FltStructure);
    FbtnUnreadable->setObjectName(QStringLiteral("btnUnreadable"));
    FbtnUnreadable->setFocusPolicy(Qt::TabFocus);
    FbtnUnreadable->setCheckable(true);
    FbtnUnreadable->setCursor(Qt::PointingHandCursor);
    // The button switches between the list of unreadable folders and the chart.
    connect(FbtnUnreadable, &QPushButton::clicked, this, [this] {
        if (FListView == TListView::lvUnreadable)
            ShowChart();
        else
            ShowUnreadable();
    });
    auto* unreadableRow = new QHBoxLayout;
    unreadableRow->setContentsMargins(0, 0, 4, 0);
    unreadableRow->addWidget(FbtnUnreadable, 0);
    unreadableRow->addStretch(1);
    // Placed right after the lower-bound note. Together with the insert below, the column's final
    // order is: drive row, change, items, drive used, changed row, lower-bound note, unreadable
    // row, gap note.
    aColumn->insertLayout(aColumn->indexOf(FtxtLowerBound) + 1, unreadableRow);

    // The disk moved on since the scan: said, with the way to see it as it is now.
    FtxtChanged = new QLabel(FltStructure);
    FtxtChanged->setObjectName(QStringLiteral("txtChanged"));
    FtxtChanged->setTextFormat(Qt::PlainText);
    FbtnScanAgain = new QPushButton(FltStructure);
    FbtnScanAgain->setObjectName(QStringLiteral("btnScanAgain"));
    FbtnScanAgain->setFocusPolicy(Qt::TabFocus);
    FbtnScanAgain->setCursor(Qt::PointingHandCursor);
    // Same action as F5 and the menu's Rescan this folder.
    connect(FbtnScanAgain, &QPushButton::clicked, this, [this] { RefreshFolder(); });
    auto* changedRow = new QHBoxLayout;
    changedRow->setContentsMargins(0, 0, 4, 0);
    changedRow->addWidget(FtxtChanged, 0);
    changedRow->addWidget(FbtnScanAgain, 0);
    changedRow->addStretch(1);
    // Inserting at the lower-bound note's index puts this row just above that note.
    aColumn->insertLayout(aColumn->indexOf(FtxtLowerBound), changedRow);
}

// The right column: header, rows, free and total space.
void TfrResultsFrame::BuildStructure()
{
    FltStructure = new QWidget(this);
    FltStructure->setObjectName(QStringLiteral("ltStructure"));
    auto* column = new QVBoxLayout(FltStructure);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    BuildStructureHeader(column);

    // Height 0 with no scroll bar until FitFolderList gives the rows the room the column has left.
    FFolderList = new TFolderListBox(FltStructure);
    FFolderList->setObjectName(QStringLiteral("FolderList"));
    FFolderList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFolderList->setFixedHeight(0);
    FFolderList->OnItemClick = [this](int aRow, const QPoint&) { FolderItemClick(aRow); };
    FFolderList->OnBeginDrag = [this](int aRow) { BeginAutoDrag(FFolderList, aRow); };
    FFolderList->OnContextMenu = [this](int aRow, const QPoint& aPos) { ShowItemMenu(FFolderList, aRow, aPos); };
    FFolderList->OnActivate = [this](int aRow) { FolderItemActivate(aRow); };
    FFolderList->OnCollect = [this](int aRow) { CollectRow(aRow); };
    // Only folders can carry a warning. Files always get an empty string, which means no warning.
    FFolderList->WarningOf = [this](const TFolderListBoxItem& aItem) {
        return aItem.FIsFolder ? UnreadableReason(aItem.FPath) : QString();
    };
    column->addWidget(FFolderList);

    // A 1-pixel rule above the free and total lines. FitFolderList hides it together with them.
    FHorzLine = new QWidget(FltStructure);
    FHorzLine->setObjectName(QStringLiteral("HorzLine"));
    FHorzLine->setAttribute(Qt::WA_StyledBackground, true);
    FHorzLine->setFixedHeight(1);
    column->addWidget(FHorzLine);

    // Each space line is its own widget: a dot, a caption that takes the spare width, and a
    // right-aligned value. FitFolderList reaches that widget through the caption's parentWidget.
    auto addSpaceLine = [&](QColor aDot, const char* aCaptionName, const char* aValueName, QLabel*& aCaption,
                            QLabel*& aValue) {
        auto* line = new QWidget(FltStructure);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 4, 0);
        row->setSpacing(6);
        row->addWidget(new TDot(aDot, line));
        aCaption = new QLabel(line);
        aCaption->setObjectName(QString::fromLatin1(aCaptionName));
        aValue = new QLabel(line);
        aValue->setObjectName(QString::fromLatin1(aValueName));
        aValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(aCaption, 1);
        row->addWidget(aValue, 0);
        column->addWidget(line);
    };
    addSpaceLine(QColor(0x69, 0x69, 0x69), "txtFreeSpace", "txtFree", FtxtFreeSpace, FtxtFree);
    addSpaceLine(QColor(0x56, 0x7F, 0xD1), "txtTotalSpace", "txtTotal", FtxtTotalSpace, FtxtTotal);
    // This stretch must remain the column's last item, because FitFolderList reads itemAt(count -
    // 1) to measure the room for rows.
    column->addStretch(1);
}

// The left part: the chart above the collected area.
void TfrResultsFrame::BuildContent()
{
    FltContent = new QWidget(this);
    FltContent->setObjectName(QStringLiteral("ltContent"));
    // The pie fills 0.6 of the plot area, leaving space around it for the labels.
    FPieSeries = new QPieSeries();
    FPieSeries->setObjectName(QStringLiteral("PieSeries"));
    FPieSeries->setPieSize(0.6);
    // The chart has no parent here. The QChartView given it takes ownership, and the chart owns
    // the series added to it.
    auto* chart = new QChart();
    chart->addSeries(FPieSeries);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    FSpaceChart = new QChartView(chart, FltContent);
    FSpaceChart->setObjectName(QStringLiteral("SpaceChart"));
    FSpaceChart->setRenderHint(QPainter::Antialiasing);
    FSpaceChart->setFrameShape(QFrame::NoFrame);
    FSpaceChart->setBackgroundBrush(Qt::NoBrush);
    FSpaceChart->setAttribute(Qt::WA_TranslucentBackground, true);
    FSpaceChart->viewport()->setAutoFillBackground(false);
    FSpaceChart->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FSpaceChart->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The slice's position in the series is passed on, so slices must be stored in the order
    // SpaceChartClickSeries expects.
    connect(FPieSeries, &QPieSeries::clicked, this, [this](QPieSlice* aSlice) {
        // A right click is for the menu, not for going into the folder.
        if (QGuiApplication::mouseButtons() & Qt::RightButton)
            return;
        SpaceChartClickSeries(static_cast<int>(FPieSeries->slices().indexOf(aSlice)));
    });
    connect(FPieSeries, &QPieSeries::hovered, this, [this](QPieSlice* aSlice, bool aOn) {
        // Each slice must carry a baseColor property. Hovering lightens it by 18% and leaving
        // restores it, so repeated hovers never drift the colour.
        const QColor base = aSlice->property("baseColor").value<QColor>();
        aSlice->setColor(aOn ? base.lighter(118) : base);
        // The chart view cannot tell which slice lies under a right click, so the last hovered
        // slice is kept, with -1 for none.
        FHoveredSlice = aOn ? static_cast<int>(FPieSeries->slices().indexOf(aSlice)) : -1;
    });
    FPieLabels = new TPieLabels(FSpaceChart);
    // The labels sit outside the pie, so they are placed again whenever the chart's plot area
    // moves or resizes.
    connect(chart, &QChart::plotAreaChanged, this, [this] { UpdatePieLabels(); });
    FSpaceChart->setContextMenuPolicy(Qt::CustomContextMenu);
    // With no slice hovered, -1 is passed to SliceContextMenu.
    connect(FSpaceChart, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& aPos) { SliceContextMenu(FHoveredSlice, FSpaceChart->mapToGlobal(aPos)); });

    FltBin = new TBinArea(FltContent);
    FltBin->setObjectName(QStringLiteral("ltBin"));
    // Drag-over and drop on the bin are judged from the MIME data and the widget the drag came
    // from.
    FltBin->OnDragOver = [this](const QMimeData* aData, QObject* aSource) { return ltBinDragOver(aData, aSource); };
    FltBin->OnDrop = [this](const QMimeData* aData, QObject* aSource) { ltBinDragDrop(aData, aSource); };
    FCollectedListBox = new TFolderListBox(FltBin);
    FCollectedListBox->setObjectName(QStringLiteral("CollectedListBox"));
    FCollectedListBox->OnItemClick = [this](int aRow, const QPoint& aPos) { CollectedItemClick(aRow, aPos); };
    FCollectedListBox->OnContextMenu = [this](int aRow, const QPoint& aPos) {
        ShowItemMenu(FCollectedListBox, aRow, aPos);
    };
    // Collecting a row in the collected list returns it instead.
    FCollectedListBox->OnCollect = [this](int aRow) { ReturnCollected(aRow); };
    FimgDropArrow = new TSvgPicture(QStringLiteral(":/images/drop-arrow.svg"), FltBin);
    FimgDropArrow->setObjectName(QStringLiteral("imgDropArrow"));
    FimgDropArrowActive = new TSvgPicture(QStringLiteral(":/images/drop-arrow-active.svg"), FltBin);
    FimgDropArrowActive->setObjectName(QStringLiteral("imgDropArrowActive"));
    // The pictures and the drop text let mouse events through, so drops and clicks land on the bin
    // beneath them.
    for (QWidget* picture : {static_cast<QWidget*>(FimgDropArrow), static_cast<QWidget*>(FimgDropArrowActive)})
        picture->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    FtxtDropHere = new QLabel(FltBin);
    FtxtDropHere->setObjectName(QStringLiteral("txtDropHere"));
    FtxtDropHere->setTextFormat(Qt::RichText);
    FtxtDropHere->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    FbtnDelete = new TGradientButton(FltBin);
    FbtnDelete->setObjectName(QStringLiteral("btnDelete"));
    FbtnDelete->setFont(TahomaFont(16));
    // Starts hidden.
    FbtnDelete->hide();
    connect(FbtnDelete, &QAbstractButton::clicked, this, [this] { btnDeleteClick(); });
    BuildListPanel();
}

// How many files and folders lie below the folder on show, where the scan kept them.
void TfrResultsFrame::BuildItemsLine(QVBoxLayout* aColumn)
{
    FtxtItems = new QLabel(FltStructure);
    FtxtItems->setObjectName(QStringLiteral("txtItems"));
    FtxtItems->setContentsMargins(0, 0, 4, 0);
    FtxtItems->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    aColumn->addWidget(FtxtItems);
}

// The list that takes the chart's place.
void TfrResultsFrame::BuildListPanel()
{
    // The panel is a child of the frame, not of the content area, so LayoutBody can place it over
    // either the chart or the column.
    FListPanel = new TResultsListPanel(this);
    FListPanel->hide();
    // Example: from the files that the Ages view asked for, Back returns to Ages. From the largest
    // files, search or unreadable folders, it returns to the chart.
    FListPanel->OnBack = [this] {
        // The files a view asked for go back to that view.
        if (FListView != TListView::lvFiles)
            ShowChart();
        else if (FFilesFrom == TListView::lvAges)
            ShowAges();
        else
            ShowTypes();
    };
    TFolderListBox* list = FListPanel->List();
    list->OnItemClick = [this](int aRow, const QPoint&) { PanelItemClick(aRow); };
    // The panel's list is captured so that drags, menus and collecting act on it rather than on
    // the folder list.
    list->OnBeginDrag = [this, list](int aRow) { BeginAutoDrag(list, aRow); };
    list->OnContextMenu = [this, list](int aRow, const QPoint& aPos) { ShowItemMenu(list, aRow, aPos); };
    list->OnActivate = [this](int aRow) { PanelItemActivate(aRow); };
    list->OnCollect = [this, list](int aRow) { CollectRow(list, aRow); };
    list->WarningOf = [this](const TFolderListBoxItem& aItem) {
        return aItem.FIsFolder ? UnreadableReason(aItem.FPath) : QString();
    };
}

// ---- Layout ----------------------------------------------------------------------------------

void TfrResultsFrame::showEvent(QShowEvent* aEvent)
{
    QWidget::showEvent(aEvent);
    // Keys (Backspace) reach the screen without a click into it first.
    setFocus(Qt::OtherFocusReason);
}

// LayoutBody runs first. The fade is then stretched over the new rect so it still covers
// everything.
void TfrResultsFrame::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    LayoutBody();
    FrcFade->setGeometry(rect());
}

// The right column beside the chart (narrower in a small window), the chart above the collected
// area; or, when the chart would be too small to read, the right column alone above the
// collected area. The list beside the chart takes the chart's place (or the column's).
void TfrResultsFrame::LayoutBody()
{
    // Worked example. At w=800 the column width is clamp(800-24-4-250, 180, 296) = 296 and the
    // chart gets 800-296-28 = 476. At w=450 the column is clamped up to 180, the chart gets 242
    // (under 250), and the lists are shown alone.
    const int w = width();
    const int h = height();
    FltNavigation->setGeometry(kSideMargin, kNavigationTop, w - 2 * kSideMargin, kNavigationHeight);
    const int binHeight = BinHeight();
    const int structureWidth =
        std::clamp(w - 2 * kSideMargin - 4 - kMinChartWidth, kNarrowStructureMin, kStructureWidth);
    const int chartWidth = w - structureWidth - 2 * kSideMargin - 4;
    // Height example: h=300 with an empty 85-pixel bin leaves 300-44-85 = 171, just above the
    // minimum of 170.
    FListsAlone = chartWidth < kMinChartWidth || h - kBodyTop - binHeight < kMinChartHeight;
    const bool panel = FListView != TListView::lvChart;
    if (FListsAlone) {
        // The column takes the full width above the collected area with a 4-pixel gap. The content
        // area shrinks to just the bin at the bottom.
        const QRect column(kSideMargin, kBodyTop, w - 2 * kSideMargin, std::max(0, h - kBodyTop - binHeight - 4));
        FltStructure->setGeometry(column);
        FltContent->setGeometry(4, h - binHeight, w - 8, binHeight);
        // The panel reaches 8 pixels past the column on each side, taking the column's place.
        FListPanel->setGeometry(column.adjusted(-8, 0, 8, 0));
        // Here the panel and the column share the same space, so the column hides while any list
        // or view is up.
        FltStructure->setVisible(!panel);
    } else {
        // Beside the chart, the content area runs to the bottom, and LayoutBin puts the bin at its
        // foot. The panel stops above the bin.
        FltStructure->setGeometry(w - kSideMargin - structureWidth, kBodyTop, structureWidth, h - kBodyTop - 8);
        FltContent->setGeometry(4, kBodyTop, chartWidth, h - kBodyTop);
        FListPanel->setGeometry(4, kBodyTop, chartWidth, std::max(0, h - kBodyTop - binHeight));
        FltStructure->setVisible(true);
    }
    const bool types = FListView == TListView::lvTypes;
    const bool ages = FListView == TListView::lvAges;
    // The types and ages views take the same place as the list panel. Only the one matching
    // FListView is visible.
    FTypesView->setGeometry(FListPanel->geometry());
    FAgesView->setGeometry(FListPanel->geometry());
    FTypesView->setVisible(types);
    FAgesView->setVisible(ages);
    if (FListsAlone && (types || ages))
        FltStructure->setVisible(false);
    // The treemap replaces the pie only when no list or view is on show. In lists-alone mode the
    // pie is never shown.
    const bool treemap = TreemapOnShow() && !panel;
    FSpaceChart->setVisible(!FListsAlone && !panel && !treemap);
    FTreemap->setVisible(treemap);
    FListPanel->setVisible(panel && !types && !ages);
    // LayoutBin reads FltContent's new size, and FitFolderList depends on the column's new
    // geometry, so both must follow the placement above.
    LayoutBin();
    FitFolderList();
}

// The rows take the room the column has left, and scroll when there are more. In a small
// window the column first gives up what it can best spare, so that at least two rows show and
// nothing is drawn over anything: the note on the gap, the drive's used space, the free and
// total lines, the note on unreadable folders.
void TfrResultsFrame::FitFolderList()
{
    // Each entry pairs widgets that hide together with whether they have anything to show. The
    // vector's order is also the order in which they are given up for space.
    auto* column = static_cast<QVBoxLayout*>(FltStructure->layout());
    struct TSpare {
        std::vector<QWidget*> Widgets;
        bool Wanted;
    };
    const std::vector<TSpare> spare = {
        {{FtxtItems}, !FtxtItems->text().isEmpty()},
        {{FtxtGapNote}, !FtxtGapNote->text().isEmpty()},
        {{FtxtChange}, !FtxtChange->text().isEmpty()},
        {{FltDriveUsed}, !FtxtDriveUsed->text().isEmpty()},
        // This machine's drive tells nothing about another machine's folder.
        {{FHorzLine, FtxtFreeSpace->parentWidget(), FtxtTotalSpace->parentWidget()}, !FElsewhere},
        {{FtxtLowerBound, FbtnUnreadable}, !FtxtLowerBound->text().isEmpty()},
        {{FtxtChanged, FbtnScanAgain}, FDiskChange != TDiskChange::dcNone && !FElsewhere},
    };
    // The first pass shows every part that has content, so a wider window gets back what a
    // narrower one had hidden.
    for (const TSpare& part : spare)
        for (QWidget* widget : part.Widgets)
            widget->setVisible(part.Wanted);
    // The stretch at the column's end holds the room the rows may take.
    QLayoutItem* stretch = column->itemAt(column->count() - 1);
    // Setting the list to height 0 and activating the layout at once hands all spare height to the
    // final stretch. The stretch's height is then the room for rows.
    const auto rowRoom = [&] {
        FFolderList->setFixedHeight(0);
        column->activate();
        return stretch->geometry().height();
    };
    // Example: 10 rows want 10 row pitches and are content with 2. A single row only asks for 1
    // pitch. An empty list asks for 0, so nothing is hidden.
    const int wanted = FFolderList->Count() * TFolderListBox::kRowPitch;
    const int least = std::min(wanted, 2 * TFolderListBox::kRowPitch);
    // Parts are hidden one entry at a time, in vector order, until the room reaches the least
    // wanted or every part is hidden.
    for (std::size_t i = 0; i < spare.size() && rowRoom() < least; ++i)
        for (QWidget* widget : spare[i].Widgets)
            widget->setVisible(false);
    const int room = rowRoom();
    // The list never exceeds what its rows need, and never goes below zero when even the hidden
    // parts leave no room.
    FFolderList->setFixedHeight(std::max(0, std::min(wanted, room)));
    // A scroll bar appears only when some rows do not fit.
    FFolderList->setVerticalScrollBarPolicy(wanted > room ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    column->activate(); // at once: a test or a screenshot may look before the next event
}

// Used both by LayoutBody, to decide lists-alone, and by LayoutBin, so both see the same bin
// height.
int TfrResultsFrame::BinHeight() const
{
    if (FElsewhere)
        return 0; // nothing of a saved scan is collected: no place to drop it
    const int rows = FCollectedListBox->Count();
    return rows == 0 ? kBinEmptyHeight : std::min(rows, kBinRowsShown) * TFolderListBox::kRowHeight + kBinExtra;
}

void TfrResultsFrame::LayoutBin()
{
    const int rows = FCollectedListBox->Count();
    const int binHeight = BinHeight();
    const int w = FltContent->width();
    const int h = FltContent->height();
    FltBin->setGeometry(0, h - binHeight, w, binHeight);
    FltBin->setVisible(!FElsewhere);
    // The views' buttons over the chart, which starts below them; only where the scan kept its files.
    const bool views = FScanInfo.Scanner && FScanInfo.Scanner->Files() && FListView == TListView::lvChart &&
        !FListsAlone && !FModel.CurrentPath().empty();
    FltViews->setVisible(views);
    // LayoutViews is given the usable width, 16 pixels less than the content, and its result
    // becomes the buttons' height.
    FltViews->setGeometry(8, 0, std::max(0, w - 16), LayoutViews(std::max(0, w - 16)));
    const int chartTop = views ? FltViews->height() + 4 : 0;
    FSpaceChart->setGeometry(0, chartTop, w, std::max(0, h - binHeight - chartTop));
    FPieLabels->setGeometry(FSpaceChart->rect());
    FTreemap->setGeometry(8, chartTop, std::max(0, w - 16), std::max(0, h - binHeight - chartTop - 8));

    // Up to 4 rows show at row pitch. Further rows are reached inside the list.
    const int listHeight = std::min(rows, kBinRowsShown) * TFolderListBox::kRowPitch;
    FCollectedListBox->setGeometry(22, 14, w - 44, listHeight);
    FCollectedListBox->setVisible(rows > 0);
    // The drop band is the bin's bottom 66 pixels. For an empty 85-pixel bin it starts at 19,
    // directly below where rows would go.
    const int bandTop = binHeight - 66;
    FimgDropArrow->setGeometry(24, bandTop + 10, 40, 40);
    FimgDropArrowActive->setGeometry(24, bandTop + 10, 40, 40);
    const int deleteWidth = FbtnDelete->property("designWidth").toInt();
    // Right-aligned 24 pixels from the edge. Its width is the designWidth that UpdateTranslation
    // derives from the translated text.
    FbtnDelete->setGeometry(w - 10 - 14 - deleteWidth, bandTop + 13, deleteWidth, kDeleteHeight);
    // With items collected the text stops 10 pixels before Delete. Otherwise it runs to 24 pixels
    // from the right edge.
    const int textRight = rows > 0 ? FbtnDelete->x() - 10 : w - 24;
    FtxtDropHere->setGeometry(76, bandTop + 8, std::max(0, textRight - 76), 44);
    // Size 20 as designed; a longer translation gets a smaller size rather than losing its end,
    // and two lines when even the smallest is too wide.
    const QString plain = FtxtDropHere->property("plainText").toString();
    QFont f = FtxtDropHere->font();
    bool fits = false;
    // Example: if the text fits at 17 pixels the loop stops there. If nothing from 20 down to 12
    // fits, the font stays at 12 and word wrap turns on.
    for (int size = 20; size >= 12 && !fits; --size) {
        f.setPixelSize(size);
        fits = QFontMetrics(f).horizontalAdvance(plain) <= FtxtDropHere->width();
    }
    FtxtDropHere->setFont(f);
    FtxtDropHere->setWordWrap(!fits);
}

// ---- Keys and mouse buttons -----------------------------------------------------------------

bool TfrResultsFrame::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // Returning false lets the strip still handle its own resize.
    if (aWatched == FltNavigation && aEvent->type() == QEvent::Resize) {
        LayoutNavigation(); // ltNavigationResized
        return false;
    }
    // The drive label's text is elided to its new width on every resize.
    if (aWatched == FtxtDriveLabel && aEvent->type() == QEvent::Resize) {
        ReElide(FtxtDriveLabel);
        return false;
    }
    const QEvent::Type type = aEvent->type();
    // Because the filter is application-wide, events from every widget arrive here. Only those
    // inside this visible frame act as commands.
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && isVisible() && aWatched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(aWatched);
        // Keys typed into the search field are text, not commands.
        const bool typing = qobject_cast<QLineEdit*>(target) != nullptr;
        if ((target == this || isAncestorOf(target)) && !typing) {
            // Mouse presses get key 0, so none of the key branches match them.
            const int key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(aEvent)->key() : 0;
            if (key == Qt::Key_Backspace) {
                GoUp();
                return true;
            }
            if (key == Qt::Key_F5) {
                RefreshFolder();
                return true;
            }
            // With nothing collected, Delete is not taken and passes on to the focused widget.
            if (key == Qt::Key_Delete && !FModel.Collected().empty()) {
                btnDeleteClick();
                return true;
            }
            // The mouse's Back button goes up one folder, like Backspace.
            if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(aEvent)->button() == Qt::BackButton) {
                GoUp();
                return true;
            }
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

// ---- Menu and texts --------------------------------------------------------------------------

void TfrResultsFrame::ShowItemMenu(const TFolderListBox* aList, int aRow, const QPoint& aGlobalPos)
{
    // Rows out of range do nothing.
    if (aRow < 0 || aRow >= aList->Count() || aList->Item(aRow).FPath.empty())
        return; // the row of the smaller objects has no menu
    // The long-path prefix is removed for the path the user opens or copies. Rows are still
    // matched on the stored path.
    const std::string path = RemoveLongPathPrefix(aList->Item(aRow).FPath);
    FItemMenu->clear();
    // The row is found again by its path when the action runs: the lists may have been rebuilt.
    const auto rowOf = [](const TFolderListBox* aBox, const std::string& aPath) {
        for (int i = 0; i < aBox->Count(); ++i)
            if (aBox->Item(i).FPath == aPath)
                return i;
        return -1;
    };
    // The collected list only offers to return an item. Other lists offer Collect unless the row
    // is already checked or the scan is a saved one.
    if (aList == FCollectedListBox) {
        FItemMenu->addAction(Tr("Return from collected"), this, [this, rowOf, key = aList->Item(aRow).FPath] {
            ReturnCollected(rowOf(FCollectedListBox, key));
        });
    } else if (!aList->Item(aRow).IsChecked && !FElsewhere) {
        FItemMenu->addAction(Tr("Collect"), this, [this, rowOf, aList, key = aList->Item(aRow).FPath] {
            CollectRow(aList, rowOf(aList, key));
        });
    }
    // Show in its folder appears only in the panel views that list files from many folders.
    if (aList == FListPanel->List() &&
        (FListView == TListView::lvLargest || FListView == TListView::lvSearch || FListView == TListView::lvFiles))
        FItemMenu->addAction(Tr("Show in its folder"), this,
                             [this, key = aList->Item(aRow).FPath] { ShowFileInFolder(key); });
    AddPathActions(path);
    FItemMenu->addSeparator();
    AddRefreshAction();
    // popup does not block. The actions run later, which is why they look their row up again by
    // path.
    FItemMenu->popup(aGlobalPos);
}

// The end of a row's or a tile's menu: open the item, show it in the file manager (neither for a
// saved scan), copy its path.
void TfrResultsFrame::AddPathActions(const std::string& aPath)
{
    // Each handler is tested before the call, so an unset handler makes the action do nothing.
    QAction* open = FItemMenu->addAction(Tr("Open"), this, [this, aPath] {
        if (OpenPath)
            OpenPath(aPath);
    });
    QAction* show = FItemMenu->addAction(Tr("Show in file manager"), this, [this, aPath] {
        if (ShowInFileManager)
            ShowInFileManager(aPath);
    });
    // For a saved scan, Open and Show are disabled. Their tooltip, shown because the menu allows
    // tooltips, gives the reason.
    for (QAction* action : {open, show}) {
        action->setEnabled(!FElsewhere);
        action->setToolTip(FElsewhere ? ElsewhereText() : QString());
    }
    // Copying the path needs no disk, so it stays enabled for saved scans.
    FItemMenu->addAction(Tr("Copy path"), this,
                         [aPath] { QGuiApplication::clipboard()->setText(QString::fromStdString(aPath)); });
}

// The menu of the folder on show itself (a click beside the rows and slices).
void TfrResultsFrame::ShowFolderMenu(const QPoint& aGlobalPos)
{
    // With no folder on show there is nothing to offer, and no menu opens.
    if (FModel.CurrentPath().empty())
        return;
    FItemMenu->clear();
    // The view entries need the scanner's files, matching the rule for the view buttons in
    // LayoutBin.
    if (FScanInfo.Scanner && FScanInfo.Scanner->Files()) {
        FItemMenu->addAction(Tr("File types"), this, [this] { ShowTypes(); });
        FItemMenu->addAction(Tr("File ages"), this, [this] { ShowAges(); });
        // The checkable entries start from the buttons' states and pass the new state on when
        // triggered.
        QAction* treemap = FItemMenu->addAction(Tr("Treemap"), this, [this](bool aOn) { SetTreemap(aOn); });
        treemap->setCheckable(true);
        treemap->setChecked(FbtnTreemap->isChecked());
        FItemMenu->addSeparator();
        QAction* counts = FItemMenu->addAction(Tr("File counts"), this, [this](bool aOn) { SetFileCounts(aOn); });
        counts->setCheckable(true);
        counts->setChecked(FbtnFileCounts->isChecked());
        QAction* onDisk = FItemMenu->addAction(Tr("Size on disk"), this, [this](bool aOn) { SetSizeOnDisk(aOn); });
        onDisk->setCheckable(true);
        onDisk->setChecked(SizeOnDisk());
        FItemMenu->addSeparator();
    }
    AddRefreshAction();
    FItemMenu->popup(aGlobalPos);
}

void TfrResultsFrame::AddRefreshAction()
{
    QAction* refresh = FItemMenu->addAction(Tr("Rescan this folder"), this, [this] { RefreshFolder(); });
    // The shortcut is only shown as a hint in the menu. F5 itself is handled in eventFilter.
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    // Disabled while a rescan is already running and for saved scans.
    refresh->setEnabled(!FRefresh && !FElsewhere);
    if (FElsewhere)
        refresh->setToolTip(ElsewhereText());
}

// Reached by right clicks that land on no row or slice, which open their own menus.
void TfrResultsFrame::contextMenuEvent(QContextMenuEvent* aEvent) { ShowFolderMenu(aEvent->globalPos()); }

void TfrResultsFrame::UpdateTranslation()
{
    FtxtFreeSpace->setText(Tr("Free space:"));
    FFolderList->setAccessibleName(Tr("Folders and files"));
    FCollectedListBox->setAccessibleName(Tr("Collected items"));
    FSpaceChart->setAccessibleName(Tr("Chart of the folder"));
    FtxtTotalSpace->setText(Tr("Total space:"));
    FbtnDelete->setText(Tr("Delete"));
    // designWidth must be measured after setText. LayoutBin sizes the Delete button by this text
    // width plus 30.
    FbtnDelete->setProperty("designWidth", FbtnDelete->fontMetrics().horizontalAdvance(FbtnDelete->text()) + 30);
    FcrDisksAndFolders->SetText(Tr("Disks and Folders"));
    // Same measure for the callout, with 40 pixels of padding.
    FcrDisksAndFolders->setProperty(
        "designWidth", FcrDisksAndFolders->fontMetrics().horizontalAdvance(FcrDisksAndFolders->Text()) + 40);
    FtxtCompare->setText(Tr("Compare with:"));
    FcbCompare->setAccessibleName(Tr("Compare with:"));
    FcbCompare->setToolTip(Tr("Compare with:"));
    // The combo's last entry is the no-comparison choice. It is renamed only when the combo has
    // entries.
    if (FcbCompare->count() > 0)
        FcbCompare->setItemText(FcbCompare->count() - 1, Tr("No comparison"));
    FbtnGrowth->setText(Tr("By growth"));
    FbtnGrowth->setToolTip(Tr("The chart shows what grew since the compared scan"));
    // The full caption is kept apart from the shown text.
    FbtnLargest->setProperty("fullText", Tr("Largest files"));
    FbtnLargest->setText(Tr("Largest files"));
    FbtnLargest->setAccessibleName(Tr("Largest files"));
    FbtnLargest->setToolTip(Tr("The biggest files of the whole scan"));
    FbtnUnreadable->setText(Tr("Which folders?"));
    FbtnUnreadable->setToolTip(Tr("The folders that could not be read, with why"));
    // Resets the disk-change line in the new language for the folder on show.
    ShowDiskChange(FModel.CurrentPath());
    FbtnScanAgain->setText(Tr("Scan again"));
    FbtnScanAgain->setToolTip(Tr("Scans this folder again (F5)"));
    FListPanel->UpdateTranslation();
    FedSearch->UpdateTranslation();
    FltSearchOptions->UpdateTranslation();
    FbtnTypes->setText(Tr("File types"));
    FbtnTypes->setToolTip(Tr("What kinds of files take the space in this folder"));
    FbtnAges->setText(Tr("File ages"));
    FbtnAges->setToolTip(Tr("How long ago the files in this folder last changed"));
    FbtnTreemap->setText(Tr("Treemap"));
    FbtnTreemap->setToolTip(Tr("Every file of the folder as a tile whose area is its size"));
    FbtnTreemap->setAccessibleName(FbtnTreemap->text());
    FTreemap->UpdateTranslation();
    FTypesView->UpdateTranslation();
    FAgesView->UpdateTranslation();
    // Texts change widths, so the navigation is laid out again and UpdateCollected runs last.
    UpdateWeighingTexts();
    LayoutNavigation();
    UpdateCollected();
}
