// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultsFrame.h"

#include "app/WindowWidgets.h"
#include "common/AppMessages.h"
#include "common/CrumbCallout.h"
#include "common/GradientButton.h"
#include "common/ShellFeedback.h"
#include "common/SvgPicture.h"
#include "common/Tr.h"
#include "common/TranslationSupport.h"
#include "drives/DriveList.h"
#include "drives/DrivesWidgets.h"
#include "platform/LongPath.h"
#include "platform/Shell.h"
#include "results/DeleteDialog.h"
#include "results/ResultsHeader.h"
#include "results/ResultsWidgets.h"
#include "scan/FormatSize.h"
#include "scan/Scanner.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Names and paths are bytes; only what is shown becomes text (undecodable bytes are replaced).
QString Shown(const std::string& aBytes)
{
    // The explicit byte count makes the whole string convert, so a zero byte inside a name does
    // not cut it short.
    return QString::fromUtf8(aBytes.data(), static_cast<qsizetype>(aBytes.size()));
}
// Every size on this screen passes through FormatSize, so the header, rows, bin text and tool tips
// all share one format.
QString SizeText(std::int64_t aBytes) { return QString::fromStdString(FormatSize(aBytes)); }

// Pixel layout in this widget's coordinates: the navigation bar starts kNavigationTop from the top
// and is kNavigationHeight tall, and the body columns start at kBodyTop, below it.
constexpr int kNavigationTop = 8;
constexpr int kNavigationHeight = 23;
constexpr int kBodyTop = 44;
// Fixed width of the right column; resizeEvent gives what is left, less the margins, to the chart
// and the bin.
constexpr int kStructureWidth = 296;
constexpr int kSideMargin = 12;
constexpr int kCrumbMaxText = 220;
// Bin height with no collected rows. With rows, LayoutBin uses min(rows, kBinRowsShown) row
// heights plus kBinExtra, so more than kBinRowsShown rows scroll instead of growing the bin.
constexpr int kBinEmptyHeight = 85;
constexpr int kBinRowsShown = 4;
constexpr int kBinExtra = 90;
constexpr int kDeleteHeight = 34;
// The dialog result that asks for a rescan. btnDeleteClick compares DeleteStep's return value with
// it and ignores every other value.
constexpr int kResultRescan = 11;

// A small filled circle of the free and total lines.
class TDot : public QWidget {
public:
    // The fixed 24×22 box centres the 12-pixel disc: 6 + 12 + 6 = 24 across and 5 + 12 + 5 = 22
    // down.
    TDot(QColor aColor, QWidget* aParent) : QWidget(aParent), FColor(aColor) { setFixedSize(24, 22); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(FColor);
        p.drawEllipse(QRectF(6, 5, 12, 12));
    }

private:
    QColor FColor;
};

// A label that cuts its text with an ellipsis to its width and shows the whole text as tool tip.
void SetElided(QLabel* aLabel, const QString& aText)
{
    // The unelided text is kept as a property so ReElide can cut it again for a new width without
    // losing its end.
    aLabel->setProperty("fullText", aText);
    // A label that has not been laid out yet may report a tiny width. The floor of 10 keeps the
    // elision sane, and the later resize re-elides through ReElide.
    const int width = std::max(10, aLabel->width());
    aLabel->setText(aLabel->fontMetrics().elidedText(aText, Qt::ElideRight, width));
}

// Called from eventFilter whenever txtDriveLabel is resized.
void ReElide(QLabel* aLabel) { SetElided(aLabel, aLabel->property("fullText").toString()); }

} // namespace

TfrResultsFrame::TfrResultsFrame(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("ResultsFrame"));
    setFocusPolicy(Qt::StrongFocus);
    // DeleteStep, OpenPath and ShowInFileManager are replaceable callables. btnDeleteClick and the
    // item menu check that each is set before calling it.
    DeleteStep = &TfmDeleteDialog::ShowDeleteDialog;
    // Opening and revealing go through RunHandOff with this frame as the owner, which passes a
    // completion callback to the shell call.
    OpenPath = [this](const std::string& aPath) {
        RunHandOff(this, [&aPath](TShellDone aDone) { return OpenFile(aPath, std::move(aDone)); });
    };
    ShowInFileManager = [this](const std::string& aPath) {
        RunHandOff(this, [&aPath](TShellDone aDone) { return OpenInExplorer(aPath, std::move(aDone)); });
    };
    // Widgets must exist before the message subscription and the event filter, because both
    // handlers touch them.
    BuildControls();
    // The subscription is kept in FDragDropMessage. Each drag message turns the chart's mouse hit
    // testing on or off.
    FDragDropMessage = TMessageManager::DefaultManager().Subscribe<TDragDropMessage>(
        [this](const TDragDropMessage& aMessage) { DragDropMessageHandler(aMessage.Value()); });
    // An application-wide filter sees Backspace and the mouse Back button whichever child has
    // focus. The destructor removes it so no event reaches a destroyed frame.
    qApp->installEventFilter(this);
    // Sets the translated texts and the designWidth properties that LayoutNavigation and LayoutBin
    // read, so it has to run after BuildControls.
    UpdateTranslation();
}

TfrResultsFrame::~TfrResultsFrame() { qApp->removeEventFilter(this); }

void TfrResultsFrame::BuildControls()
{
    ltNavigation = new QWidget(this);
    ltNavigation->setObjectName(QStringLiteral("ltNavigation"));
    // Each resize of the navigation bar re-runs LayoutNavigation through eventFilter.
    ltNavigation->installEventFilter(this);
    crDisksAndFolders = new TCrumbCallout(TCrumbCallout::TLook::clBlue, ltNavigation);
    crDisksAndFolders->setObjectName(QStringLiteral("crDisksAndFolders"));
    crDisksAndFolders->OnClick = [this] { crDisksAndFoldersClick(); };
    lbRootPath = new TCrumbCallout(TCrumbCallout::TLook::clDark, ltNavigation);
    lbRootPath->setObjectName(QStringLiteral("lbRootPath"));
    lbRootPath->OnClick = [this] { lbRootPathClick(); };
    // Crumbs overlap by their point, and the crumb on the left is drawn over the next one. This
    // keeps the root crumb under the Disks and Folders crumb.
    lbRootPath->stackUnder(crDisksAndFolders);

    BuildStructure();
    BuildContent();

    // The fade is created after the other children, so it sits on top of them. btnDeleteClick
    // raises its opacity while the delete dialog is open.
    rcFade = new TFadeOverlay(QColor(0x23, 0x20, 0x20), this);
    rcFade->setObjectName(QStringLiteral("rcFade"));

    FItemMenu = new QMenu(this);
    FItemMenu->setObjectName(QStringLiteral("ResultsItemMenu"));
}

// The right column: header, rows, free and total space.
void TfrResultsFrame::BuildStructure()
{
    FltStructure = new QWidget(this);
    FltStructure->setObjectName(QStringLiteral("ltStructure"));
    auto* column = new QVBoxLayout(FltStructure);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    FltDrive = new QWidget(FltStructure);
    // The header row has a fixed height, so a long folder name cannot make it taller.
    FltDrive->setFixedHeight(26);
    auto* header = new QHBoxLayout(FltDrive);
    header->setContentsMargins(0, 0, 4, 0);
    txtDriveLabel = new QLabel(FltDrive);
    txtDriveLabel->setObjectName(QStringLiteral("txtDriveLabel"));
    txtDriveLabel->setMinimumWidth(20);
    // The Ignored policy stops a long folder name from widening the column; SetElided cuts the
    // name to the width it is given instead.
    txtDriveLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // On each resize, eventFilter re-elides the stored full text to the new width.
    txtDriveLabel->installEventFilter(this);
    txtUsed = new QLabel(FltDrive);
    txtUsed->setObjectName(QStringLiteral("txtUsed"));
    txtUsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(txtDriveLabel, 1);
    header->addWidget(txtUsed, 0);
    column->addWidget(FltDrive);

    // Below what the scan found: the drive's used space, and why the two differ.
    ltDriveUsed = new QWidget(FltStructure);
    ltDriveUsed->setObjectName(QStringLiteral("ltDriveUsed"));
    auto* used = new QHBoxLayout(ltDriveUsed);
    used->setContentsMargins(0, 0, 4, 0);
    txtDriveUsedCaption = new QLabel(ltDriveUsed);
    txtDriveUsedCaption->setObjectName(QStringLiteral("txtDriveUsedCaption"));
    txtDriveUsedCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    txtDriveUsed = new QLabel(ltDriveUsed);
    txtDriveUsed->setObjectName(QStringLiteral("txtDriveUsed"));
    txtDriveUsed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    used->addWidget(txtDriveUsedCaption, 1);
    used->addWidget(txtDriveUsed, 0);
    column->addWidget(ltDriveUsed);
    // Both note labels wrap and show plain text, so header notes are never read as markup.
    // FitFolderList measures them with heightForWidth.
    for (QLabel** note : {&txtLowerBound, &txtGapNote}) {
        *note = new QLabel(FltStructure);
        (*note)->setWordWrap(true);
        (*note)->setTextFormat(Qt::PlainText);
        (*note)->setContentsMargins(0, 0, 4, 0);
        column->addWidget(*note);
    }
    txtLowerBound->setObjectName(QStringLiteral("txtLowerBound"));
    txtGapNote->setObjectName(QStringLiteral("txtGapNote"));

    FolderList = new TFolderListBox(FltStructure);
    FolderList->setObjectName(QStringLiteral("FolderList"));
    FolderList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts with zero height. FitFolderList sets the real height once it knows the row count and
    // the room left in the column.
    FolderList->setFixedHeight(0);
    FolderList->OnItemClick = [this](int aRow, const QPoint&) { FolderItemClick(aRow); };
    FolderList->OnBeginDrag = [this](int aRow) { BeginAutoDrag(aRow); };
    FolderList->OnContextMenu = [this](int aRow, const QPoint& aPos) { ShowItemMenu(FolderList, aRow, aPos); };
    column->addWidget(FolderList);

    FHorzLine = new QWidget(FltStructure);
    FHorzLine->setObjectName(QStringLiteral("HorzLine"));
    FHorzLine->setAttribute(Qt::WA_StyledBackground, true);
    FHorzLine->setFixedHeight(1);
    column->addWidget(FHorzLine);

    // Builds one dot, caption and value row, and writes the new labels back through the reference
    // parameters into the frame's members.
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
    addSpaceLine(QColor(0x69, 0x69, 0x69), "txtFreeSpace", "txtFree", txtFreeSpace, txtFree);
    addSpaceLine(QColor(0x56, 0x7F, 0xD1), "txtTotalSpace", "txtTotal", txtTotalSpace, txtTotal);
    // The stretch pushes everything above it to the top of the column when the rows do not fill
    // it.
    column->addStretch(1);
}

// The left part: the chart above the collected area.
void TfrResultsFrame::BuildContent()
{
    FltContent = new QWidget(this);
    FltContent->setObjectName(QStringLiteral("ltContent"));
    PieSeries = new QPieSeries();
    PieSeries->setObjectName(QStringLiteral("PieSeries"));
    // A pie at 60% of the plot leaves room around it for the slice labels and their arms.
    PieSeries->setPieSize(0.6);
    auto* chart = new QChart();
    chart->addSeries(PieSeries);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    SpaceChart = new QChartView(chart, FltContent);
    SpaceChart->setObjectName(QStringLiteral("SpaceChart"));
    SpaceChart->setRenderHint(QPainter::Antialiasing);
    SpaceChart->setFrameShape(QFrame::NoFrame);
    SpaceChart->setBackgroundBrush(Qt::NoBrush);
    SpaceChart->setAttribute(Qt::WA_TranslucentBackground, true);
    SpaceChart->viewport()->setAutoFillBackground(false);
    SpaceChart->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SpaceChart->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Slices are appended in the model's level order, so a slice's index in the series is its
    // index in FModel.CurrentLevel().
    connect(PieSeries, &QPieSeries::clicked, this, [this](QPieSlice* aSlice) {
        SpaceChartClickSeries(static_cast<int>(PieSeries->slices().indexOf(aSlice)));
    });
    // Hovering lightens from the stored baseColor, not from the current colour, so repeated hovers
    // never build up and leaving restores the exact colour.
    connect(PieSeries, &QPieSeries::hovered, this, [](QPieSlice* aSlice, bool aOn) {
        const QColor base = aSlice->property("baseColor").value<QColor>();
        aSlice->setColor(aOn ? base.lighter(118) : base);
    });

    ltBin = new TBinArea(FltContent);
    ltBin->setObjectName(QStringLiteral("ltBin"));
    // The bin only decides and forwards. ltBinDragOver accepts or refuses, and ltBinDragDrop
    // collects.
    ltBin->OnDragOver = [this](const QMimeData* aData, QObject* aSource) { return ltBinDragOver(aData, aSource); };
    ltBin->OnDrop = [this](const QMimeData* aData, QObject* aSource) { ltBinDragDrop(aData, aSource); };
    CollectedListBox = new TFolderListBox(ltBin);
    CollectedListBox->setObjectName(QStringLiteral("CollectedListBox"));
    // The click position is passed on because CollectedItemClick acts only on clicks inside a
    // row's circle.
    CollectedListBox->OnItemClick = [this](int aRow, const QPoint& aPos) { CollectedItemClick(aRow, aPos); };
    CollectedListBox->OnContextMenu = [this](int aRow, const QPoint& aPos) {
        ShowItemMenu(CollectedListBox, aRow, aPos);
    };
    imgDropArrow = new TSvgPicture(QStringLiteral(":/images/drop-arrow.svg"), ltBin);
    imgDropArrow->setObjectName(QStringLiteral("imgDropArrow"));
    imgDropArrowActive = new TSvgPicture(QStringLiteral(":/images/drop-arrow-active.svg"), ltBin);
    imgDropArrowActive->setObjectName(QStringLiteral("imgDropArrowActive"));
    // Both arrows, and the hint text below, let mouse events pass through to the bin under them.
    for (QWidget* picture : {static_cast<QWidget*>(imgDropArrow), static_cast<QWidget*>(imgDropArrowActive)})
        picture->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    txtDropHere = new QLabel(ltBin);
    txtDropHere->setObjectName(QStringLiteral("txtDropHere"));
    txtDropHere->setTextFormat(Qt::RichText);
    txtDropHere->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    btnDelete = new TGradientButton(ltBin);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setFont(DrivesTahomaFont(16));
    // Stays hidden until UpdateCollected finds at least one collected item.
    btnDelete->hide();
    connect(btnDelete, &QAbstractButton::clicked, this, [this] { btnDeleteClick(); });
}

// ---- Layout ----------------------------------------------------------------------------------

void TfrResultsFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the background is painted here; every child draws itself.
    p.fillRect(rect(), QColor(0x29, 0x2C, 0x32)); // rcBackground
}

void TfrResultsFrame::showEvent(QShowEvent* aEvent)
{
    // Taking focus on show means Backspace works without a click first, and the application filter
    // then sees it.
    QWidget::showEvent(aEvent);
    // Keys (Backspace) reach the screen without a click into it first.
    setFocus(Qt::OtherFocusReason);
}

void TfrResultsFrame::resizeEvent(QResizeEvent* aEvent)
{
    // Example for a 1000×700 frame: navigation at (12, 8), 976 by 23; the right column at x 692,
    // 296 by 648; the content at x 4, 676 by 656.
    QWidget::resizeEvent(aEvent);
    const int w = width();
    const int h = height();
    ltNavigation->setGeometry(kSideMargin, kNavigationTop, w - 2 * kSideMargin, kNavigationHeight);
    FltStructure->setGeometry(w - kSideMargin - kStructureWidth, kBodyTop, kStructureWidth, h - kBodyTop - 8);
    FltContent->setGeometry(4, kBodyTop, w - kStructureWidth - 2 * kSideMargin - 4, h - kBodyTop);
    // Both steps read the geometry set just above. LayoutBin splits FltContent between the chart
    // and the bin, and FitFolderList sizes the rows from FltStructure.
    LayoutBin();
    FitFolderList();
    // The fade always covers the whole frame.
    rcFade->setGeometry(rect());
}

// The rows take the room the column has left, and scroll when there are more.
void TfrResultsFrame::FitFolderList()
{
    // Adds up the heights of the other visible widgets in the column. Wrapped notes are measured
    // for the column's width, so a long note leaves less room for rows.
    auto* column = static_cast<QVBoxLayout*>(FltStructure->layout());
    int others = 0;
    int shown = 0;
    for (int i = 0; i < column->count(); ++i) {
        QWidget* w = column->itemAt(i)->widget();
        if (!w || w == FolderList || w->isHidden())
            continue;
        others += w->hasHeightForWidth() ? w->heightForWidth(FltStructure->width()) : w->sizeHint().height();
        ++shown;
    }
    // Example: a column 648 tall, with 200 pixels of other widgets and 5 of them shown at spacing
    // 6, leaves 648 − 200 − 30 = 418 pixels for the rows.
    const int room = FltStructure->height() - others - shown * column->spacing();
    const int wanted = FolderList->Count() * TFolderListBox::kRowPitch;
    // The row list is as tall as its rows need, but no taller than the room left and never
    // negative.
    FolderList->setFixedHeight(std::max(0, std::min(wanted, room)));
    // The scroll bar appears only when the rows do not fit, so a short list shows no empty scroll
    // bar.
    FolderList->setVerticalScrollBarPolicy(wanted > room ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TfrResultsFrame::LayoutBin()
{
    const int rows = CollectedListBox->Count();
    // Example: with no rows the bin is kBinEmptyHeight; with 6 rows it is 4 row heights plus
    // kBinExtra, because only kBinRowsShown rows are shown.
    const int binHeight =
        rows == 0 ? kBinEmptyHeight : std::min(rows, kBinRowsShown) * TFolderListBox::kRowHeight + kBinExtra;
    const int w = FltContent->width();
    const int h = FltContent->height();
    ltBin->setGeometry(0, h - binHeight, w, binHeight);
    // The chart gets everything above the bin, clamped at zero when the content area is shorter
    // than the bin.
    SpaceChart->setGeometry(0, 0, w, std::max(0, h - binHeight));

    const int listHeight = std::min(rows, kBinRowsShown) * TFolderListBox::kRowPitch;
    CollectedListBox->setGeometry(22, 14, w - 44, listHeight);
    CollectedListBox->setVisible(rows > 0);
    // The arrow, hint text and Delete button share a band 66 pixels high at the bottom of the bin,
    // whatever the bin's height.
    const int bandTop = binHeight - 66;
    imgDropArrow->setGeometry(24, bandTop + 10, 40, 40);
    imgDropArrowActive->setGeometry(24, bandTop + 10, 40, 40);
    // designWidth is set by UpdateTranslation from the translated caption, so the button's width
    // follows the language.
    const int deleteWidth = btnDelete->property("designWidth").toInt();
    btnDelete->setGeometry(w - 10 - 14 - deleteWidth, bandTop + 13, deleteWidth, kDeleteHeight);
    // With rows, the hint stops 10 pixels before the Delete button; without rows the button is
    // hidden, and the hint runs to 24 pixels from the right edge.
    const int textRight = rows > 0 ? btnDelete->x() - 10 : w - 24;
    txtDropHere->setGeometry(76, bandTop + 8, std::max(0, textRight - 76), 44);
    // Size 20 as designed; a longer translation gets a smaller size rather than losing its end.
    const QString plain = txtDropHere->property("plainText").toString();
    QFont f = txtDropHere->font();
    // Tries sizes 20 down to 12 and stops at the first that fits. If none fits, the loop ends with
    // the font at 12.
    for (int size = 20; size >= 12; --size) {
        f.setPixelSize(size);
        if (QFontMetrics(f).horizontalAdvance(plain) <= txtDropHere->width())
            break;
    }
    txtDropHere->setFont(f);
}

// ---- Scan entry and folders ------------------------------------------------------------------

void TfrResultsFrame::SetScanInfo(const TScanItemInfo& aItem)
{
    FScanInfo = aItem;
    // Drive facts come with the scan item when present; otherwise they are looked up from the
    // scanned path.
    FDriveInfo = aItem.DriveInfo ? TDriveInfo(*aItem.DriveInfo) : GetDriveInfo(aItem.Path);
    txtFree->setText(SizeText(FDriveInfo.FreeSpace));
    txtTotal->setText(SizeText(FDriveInfo.TotalSpace));
    // The mounts count belongs to the previous drive. ShowTotals reads it again lazily, and only
    // when a gap note needs it.
    FMountsInside.reset();
    // The tool tip is set on all four labels even when the string is empty, which clears a reserve
    // note left by an earlier scan.
    const QString reserve = DriveReserveWorthSaying(FDriveInfo)
        ? Tr("%1 used, %2 free, %3 reserved for the administrator")
              .arg(SizeText(DriveUsedSpace(FDriveInfo)), SizeText(FDriveInfo.FreeSpace),
                   SizeText(DriveReservedSpace(FDriveInfo)))
        : QString();
    for (QLabel* label : {txtFreeSpace, txtFree, txtTotalSpace, txtTotal})
        label->setToolTip(reserve);
    // The model must hold the new scan before UpdateCollected and ShowFolder, since both read from
    // it.
    FModel.SetScan(aItem.Scanner, aItem.Path);
    // UpdateCollected may itself re-show the model's current folder; the next line then shows the
    // scan's root in any case.
    UpdateCollected();
    ShowFolder(aItem.Path);
}

QString TfrResultsFrame::RootCaption() const
{
    // A drive scan is named by its caption; any other scan by the last component of its path.
    if (FScanInfo.DriveInfo)
        return Shown(FScanInfo.DriveInfo->Caption).trimmed();
    return Shown(LastPathComponent(FScanInfo.Path));
}

void TfrResultsFrame::ShowFolder(const std::string& aPath)
{
    lbRootPath->SetText(RootCaption());
    lbRootPath->setToolTip(Shown(RemoveLongPathPrefix(FScanInfo.Path)));

    // The model moves first, because the crumbs, slices, rows and totals below all read its
    // current folder.
    FModel.ShowFolder(aPath);

    // The root of a whole-drive scan shows the drive; any other folder its own name and total.
    const bool driveRoot = FModel.IsRoot(aPath) && !FDriveInfo.Path.empty() &&
        ComparableFolderKey(FDriveInfo.Path) == ComparableFolderKey(FScanInfo.Path);
    SetElided(txtDriveLabel,
              driveRoot ? Shown(FDriveInfo.Caption).trimmed() : Shown(LastPathComponent(RemoveLongPathPrefix(aPath))));
    txtDriveLabel->setToolTip(Shown(RemoveLongPathPrefix(aPath)));
    ShowTotals(aPath, driveRoot);

    // Order matters: ShowTopValues clears the row list and adds folder rows, ShowFileRows appends
    // file rows after them, and only then can FitFolderList size the list by its count.
    UpdateNavigation(aPath);
    ShowTopValues();
    ShowFileRows();
    FitFolderList();
}

// What the scan found (the sum the slices and rows are made of); at a drive's root also the
// drive's used space, and why the two differ; and whether the sizes are lower bounds.
void TfrResultsFrame::ShowTotals(const std::string& aPath, bool aDriveRoot)
{
    const auto size = FModel.FolderSize(aPath);
    const bool listed = FModel.FolderListed();
    // A folder the scan did not list shows no size, rather than a misleading zero.
    txtUsed->setText(listed ? SizeText(size.value_or(0)) : QString());
    txtUsed->setToolTip(Tr("Found by the scan"));
    TTotalsFacts facts;
    facts.Found = size.value_or(0);
    facts.AtDriveRoot = aDriveRoot && listed;
    // -1 marks an unknown used space when the drive reports no total.
    facts.DriveUsed = FDriveInfo.TotalSpace > 0 ? DriveUsedSpace(FDriveInfo) : -1;
    facts.Unreadable = FScanInfo.Scanner ? FScanInfo.Scanner->UnreadableFolders() : 0;
    facts.FileSizeLimit = FModel.FileSizeLimit();
    // Decides once without the mounts count. Counting mounts asks every drive for its sizes, so it
    // happens only for a gap worth noting where the found size is below the drive's used space.
    TResultsHeader header = DecideResultsHeader(facts);
    if (header.GapWorthSaying && facts.Found < facts.DriveUsed) {
        // Drives mounted inside hide what lies under their mount points: read the list only now,
        // since it asks every drive for its sizes.
        if (!FMountsInside)
            FMountsInside = CountMountsInside(FDriveInfo.Path, GetDrives());
        facts.MountsInside = *FMountsInside;
        header = DecideResultsHeader(facts);
    }
    ltDriveUsed->setVisible(header.ShowUsed);
    txtDriveUsedCaption->setText(Tr("In use on the drive:"));
    txtDriveUsed->setText(header.ShowUsed ? SizeText(facts.DriveUsed) : QString());
    txtLowerBound->setText(Shown(header.LowerBound));
    txtLowerBound->setVisible(!header.LowerBound.empty());
    txtGapNote->setText(Shown(header.Note));
    txtGapNote->setVisible(!header.Note.empty());
}

void TfrResultsFrame::ShowTopValues()
{
    PieSeries->clear();
    FolderList->Clear();
    // The levels and colours run in parallel: entry i is drawn in colour i, in both the slice and
    // the row.
    const auto& level = FModel.CurrentLevel();
    const auto& colours = FModel.LevelColors();
    const QColor labelColour(0xDD, 0xDD, 0xDD);
    QFont labelFont = font();
    labelFont.setPixelSize(12);
    for (std::size_t i = 0; i < level.size(); ++i) {
        const TResultEntry& entry = level[i];
        const QColor colour = QColor::fromRgba(colours[i]);
        // An entry with an empty key is the aggregate of smaller objects. It gets a slice but no
        // row, and SpaceChartClickSeries ignores it.
        const QString label =
            entry.Key.empty() ? Tr("Smaller objects...") : Shown(ShortenLabel(LastPathComponent(entry.Key)));
        auto* slice = new QPieSlice(label, static_cast<qreal>(entry.Value));
        slice->setColor(colour);
        // Stored for the hover handler, which lightens from this colour and restores it.
        slice->setProperty("baseColor", colour);
        slice->setBorderWidth(0);
        slice->setBorderColor(Qt::transparent);
        slice->setPen(Qt::NoPen);
        slice->setLabelVisible(true);
        slice->setLabelColor(labelColour);
        slice->setLabelFont(labelFont);
        PieSeries->append(slice);
        if (entry.Key.empty())
            continue;
        // Folder rows carry the path, size and colour that ltBinDragDrop copies into the
        // collection when the row is dropped on the bin.
        auto row = std::make_unique<TFolderListBoxItem>();
        row->FIsFolder = true;
        row->FSpaceUsed = entry.Value;
        row->FColor = colours[i];
        row->FPath = entry.Key;
        row->Text = Shown(LastPathComponent(entry.Key));
        row->Detail = SizeText(entry.Value);
        row->ToolTip = Shown(RemoveLongPathPrefix(entry.Key));
        FolderList->Append(std::move(row));
    }
    StaggerSmallSliceLabels();
}

// Labels of neighbouring thin slices would sit on top of each other: every other one in a run of
// thin slices gets a longer arm.
void TfrResultsFrame::StaggerSmallSliceLabels()
{
    constexpr qreal kShortArm = 0.12;
    constexpr qreal kLongArm = 0.4;
    constexpr qreal kThinDegrees = 14;
    // The sum > 0 test below prevents a division by zero; when all values are zero, no slice
    // counts as thin.
    const qreal sum = PieSeries->sum();
    bool previousThin = false;
    bool longArm = false;
    for (QPieSlice* slice : PieSeries->slices()) {
        const bool thin = sum > 0 && slice->value() / sum * 360 < kThinDegrees;
        // Example: values 340, 5, 5, 5 and 5 out of 360 give arms short, short, long, short, long.
        // A thin slice gets the long arm only when the slice before it was thin and got the short
        // arm.
        longArm = thin && previousThin && !longArm;
        slice->setLabelArmLengthFactor(longArm ? kLongArm : kShortArm);
        previousThin = thin;
    }
}

void TfrResultsFrame::ShowFileRows()
{
    const auto& files = FModel.Files();
    // At most kMaxFileRows file rows follow the folder rows.
    const std::size_t shown = std::min(files.size(), kMaxFileRows);
    for (std::size_t i = 0; i < shown; ++i) {
        auto row = std::make_unique<TFolderListBoxItem>();
        row->FIsFolder = false;
        row->FSpaceUsed = files[i].Value;
        row->FColor = kFileColor;
        row->FPath = files[i].Key;
        row->Text = Shown(LastPathComponent(files[i].Key));
        row->Detail = SizeText(files[i].Value);
        row->ToolTip = Shown(RemoveLongPathPrefix(files[i].Key));
        FolderList->Append(std::move(row));
    }
}

// ---- Path bar --------------------------------------------------------------------------------

std::vector<TCrumbCallout*> TfrResultsFrame::Crumbs() const
{
    std::vector<TCrumbCallout*> crumbs;
    // Null entries are skipped, so callers get only live crumbs.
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
    // One crumb for each part of the path the model gives for aPath, in order after the root
    // crumb.
    for (const TPathCrumb& part : FModel.Crumbs(aPath)) {
        auto* crumb = new TCrumbCallout(TCrumbCallout::TLook::clDark, ltNavigation);
        crumb->SetText(Shown(part.Name));
        crumb->TagString = part.Path;
        crumb->setToolTip(Shown(RemoveLongPathPrefix(part.Path)));
        // The path is captured by value, so the click handler does not depend on the model's crumb
        // list, which changes on each ShowFolder.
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
    // The fixed crumbs come first: Disks and Folders at its design width, then the root crumb
    // tucked under its point.
    crDisksAndFolders->setGeometry(0, 0, crDisksAndFolders->property("designWidth").toInt(), h);
    const int rootLeft = crDisksAndFolders->width() - tuck;
    lbRootPath->setGeometry(rootLeft, 0, lbRootPath->WidthFor(50, kCrumbMaxText), h);
    const std::vector<TCrumbCallout*> crumbs = Crumbs();
    if (crumbs.empty())
        return;
    std::vector<int> lefts;
    // right() is the last pixel inside, so +1 is the edge. Each crumb starts tuck pixels before
    // the previous one ends, so its left edge lies under that crumb's point.
    int x = lbRootPath->geometry().right() + 1 - tuck;
    for (TCrumbCallout* crumb : crumbs) {
        lefts.push_back(x);
        x += crumb->WidthFor(50, kCrumbMaxText) - tuck;
    }
    // The end of a long path stays in view: the chain slides left under the root crumb.
    const int lastRight = x + tuck;
    // Example: with tuck 8 and the chain ending at 426 in a 400-wide bar, every crumb moves 26
    // pixels left.
    const int shift = lastRight > ltNavigation->width() ? ltNavigation->width() - lastRight : 0;
    const int inView = lbRootPath->geometry().right() + 1 - tuck / 2;
    for (std::size_t i = 0; i < crumbs.size(); ++i) {
        crumbs[i]->setGeometry(lefts[i] + shift, 0, crumbs[i]->WidthFor(50, kCrumbMaxText), h);
        // The part of a crumb slid under the root crumb, up to half a point past the root's edge,
        // is passed on as covered width. A crumb entirely to the right gets 0.
        crumbs[i]->SetCoveredWidth(std::max(0, inView - crumbs[i]->x()));
    }
}

// ---- Navigation events -----------------------------------------------------------------------

void TfrResultsFrame::lbRootPathClick()
{
    // Before any scan there is no root, and the click does nothing.
    if (!FScanInfo.Path.empty())
        ShowFolder(FScanInfo.Path);
}

void TfrResultsFrame::SpaceChartClickSeries(int aValueIndex)
{
    const auto& level = FModel.CurrentLevel();
    // Guards against an index that no longer matches the level, such as -1 from a slice not in the
    // series.
    if (aValueIndex < 0 || static_cast<std::size_t>(aValueIndex) >= level.size())
        return;
    const std::string key = level[static_cast<std::size_t>(aValueIndex)].Key;
    // The aggregate slice and collected folders are not entered.
    if (key.empty() || FModel.IsCollected(key))
        return;
    ShowFolder(key);
}

void TfrResultsFrame::FolderItemClick(int aRow)
{
    if (aRow < 0 || aRow >= FolderList->Count())
        return;
    const TFolderListBoxItem& item = FolderList->Item(aRow);
    // File rows and rows already collected do not open.
    if (!item.FIsFolder || item.IsChecked)
        return;
    const std::string path = item.FPath; // the rows are rebuilt below
    ShowFolder(path);
}

void TfrResultsFrame::GoUp()
{
    // At the scan's root the model returns no parent, and the key does nothing.
    if (const auto parent = FModel.ParentFolder())
        ShowFolder(*parent);
}

void TfrResultsFrame::crDisksAndFoldersClick() { SendAppMessage<TChangeStepMessage>(this, TCurrentStep::csDrives); }

bool TfrResultsFrame::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    // Resize events are observed, not consumed, so the watched widget still handles them itself.
    if (aWatched == ltNavigation && aEvent->type() == QEvent::Resize) {
        LayoutNavigation(); // ltNavigationResized
        return false;
    }
    if (aWatched == txtDriveLabel && aEvent->type() == QEvent::Resize) {
        ReElide(txtDriveLabel);
        return false;
    }
    const QEvent::Type type = aEvent->type();
    // The application filter sees every object's events. Only key and button presses on this frame
    // or its descendants count, and only while the frame is visible.
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && isVisible() && aWatched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(aWatched);
        if (target == this || isAncestorOf(target)) {
            if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Backspace) {
                GoUp();
                // Returning true consumes the key, so a focused child does not also act on
                // Backspace.
                return true;
            }
            if (type == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(aEvent)->button() == Qt::BackButton) {
                GoUp();
                return true;
            }
        }
    }
    return QWidget::eventFilter(aWatched, aEvent);
}

// ---- Collecting --------------------------------------------------------------------------------

void TfrResultsFrame::SetChartHitTest(bool aOn) { SpaceChart->setAttribute(Qt::WA_TransparentForMouseEvents, !aOn); }

void TfrResultsFrame::DragDropMessageHandler(bool aHitTest) { SetChartHitTest(aHitTest); }

void TfrResultsFrame::BeginAutoDrag(int aRow)
{
    if (aRow < 0 || aRow >= FolderList->Count())
        return;
    // The message with false turns the chart's hit testing off for the drag, through
    // DragDropMessageHandler.
    SendAppMessage<TDragDropMessage>(FolderList, false);
    auto* drag = new QDrag(FolderList);
    drag->setMimeData(FolderList->MimeDataFor(aRow));
    const QRect rowRect = FolderList->RowRect(aRow);
    drag->setPixmap(FolderList->viewport()->grab(rowRect));
    drag->setHotSpot(QPoint(12, rowRect.height() / 2));
    // exec blocks until the drop or the cancel, so the line after it runs in both cases and
    // restores the chart.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
    FolderItemDragEnd();
}

void TfrResultsFrame::FolderItemDragEnd() { SetChartHitTest(true); }

bool TfrResultsFrame::ltBinDragOver(const QMimeData* aData, QObject* aSource) const
{
    // Only rows of this screen's list; files from other programs are refused.
    return aData && aData->hasFormat(QString::fromLatin1(TFolderListBox::kMimeType)) && aSource == FolderList;
}

void TfrResultsFrame::ltBinDragDrop(const QMimeData* aData, QObject* aSource)
{
    // Hit testing is restored before the check, so a refused drop still brings the chart back.
    SetChartHitTest(true);
    if (!ltBinDragOver(aData, aSource))
        return;
    const QByteArray bytes = aData->data(QString::fromLatin1(TFolderListBox::kMimeType));
    const std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The dropped bytes are matched to a row by path. With no match, nothing is collected.
    for (int i = 0; i < FolderList->Count(); ++i) {
        const TFolderListBoxItem& row = FolderList->Item(i);
        if (row.FPath != path)
            continue;
        FModel.Collect({row.FPath, row.FSpaceUsed, row.FIsFolder, row.FColor});
        // UpdateCollected rebuilds the bin and re-shows the current folder, so the chart and rows
        // follow the new collection.
        UpdateCollected();
        return;
    }
}

void TfrResultsFrame::CollectedItemClick(int aRow, const QPoint& aPos)
{
    if (aRow < 0 || aRow >= CollectedListBox->Count())
        return;
    // The circle as drawn, grown to its hover size; a point inside the disc returns the row.
    const QRectF circle = CollectedListBox->CircleRect(aRow);
    const QPointF centre = circle.center();
    // Example: if kCircleHover were 16, the radius would be 9. A click 6 across and 5 down from
    // the centre gives 36 + 25 = 61 ≤ 81, so it is inside.
    const qreal radius = TFolderListBox::kCircleHover / 2.0 + 1.0;
    const QPointF d = QPointF(aPos) - centre;
    if (d.x() * d.x() + d.y() * d.y() > radius * radius)
        return;
    // The path is copied before Uncollect, since UpdateCollected rebuilds the rows it was read
    // from.
    const std::string path = CollectedListBox->Item(aRow).FPath;
    FModel.Uncollect(path);
    UpdateCollected();
}

void TfrResultsFrame::UpdateCollected()
{
    const auto& collected = FModel.Collected();
    CollectedListBox->Clear();
    for (const TCollectedItem& item : collected) {
        auto row = std::make_unique<TFolderListBoxItem>();
        row->FIsFolder = item.IsFolder;
        row->FSpaceUsed = item.SpaceUsed;
        row->FColor = item.Color;
        row->FPath = item.Path;
        row->Text = Shown(LastPathComponent(item.Path));
        row->Detail = SizeText(item.SpaceUsed);
        row->ToolTip = Shown(RemoveLongPathPrefix(item.Path));
        // Rows in the bin are marked checked; FolderItemClick uses the same flag to refuse to open
        // a collected folder.
        row->IsChecked = true;
        CollectedListBox->Append(std::move(row));
    }
    const bool empty = collected.empty();
    imgDropArrow->setVisible(empty);
    imgDropArrowActive->setVisible(!empty);
    btnDelete->setVisible(!empty);
    if (empty) {
        const QString hint = Tr("Drag and drop files here to collect them");
        // The plain form is what LayoutBin measures; the label shows the escaped form because it
        // renders rich text.
        txtDropHere->setProperty("plainText", hint);
        txtDropHere->setText(hint.toHtmlEscaped());
    } else {
        // The size part in white, the rest in the text's own colour.
        const QString size = SizeText(FModel.GetCollectedSize());
        const QString selected = Tr("selected");
        txtDropHere->setProperty("plainText", size + QLatin1Char(' ') + selected);
        txtDropHere->setText(QStringLiteral("<span style=\"color:#FFFFFF\">%1</span> %2")
                                 .arg(size.toHtmlEscaped(), selected.toHtmlEscaped()));
    }
    // The bin's height depends on the row count, and the font fit depends on the text just set, so
    // the layout runs after both.
    LayoutBin();
    // Before any scan the model has no current path, and nothing is re-shown.
    if (!FModel.CurrentPath().empty())
        ShowFolder(FModel.CurrentPath());
}

void TfrResultsFrame::btnDeleteClick()
{
    rcFade->SetOpacity(0.9);
    struct TFadeBack {
        TFadeOverlay* Fade;
        // The destructor clears the fade on every way out of this method, including an exception
        // from the dialog.
        ~TFadeBack() { Fade->SetOpacity(0); }
    } fadeBack{rcFade};
    std::vector<TDeleteItem> items;
    for (const TCollectedItem& item : FModel.Collected())
        items.push_back({item.Path, item.IsFolder, item.SpaceUsed});
    // With no DeleteStep the result is 0, so no rescan follows. Only kResultRescan sends the
    // rescan message for the current scan.
    const int result = DeleteStep ? DeleteStep(FModel.GetCollectedSize(), items, window()) : 0;
    if (result == kResultRescan)
        SendAppMessage<TRescanMessage>(this, FScanInfo);
}

// ---- Menu and texts --------------------------------------------------------------------------

void TfrResultsFrame::ShowItemMenu(const TFolderListBox* aList, int aRow, const QPoint& aGlobalPos)
{
    if (aRow < 0 || aRow >= aList->Count())
        return;
    // Paths leave the screen without the long-path prefix, for opening, revealing and copying
    // alike.
    const std::string path = RemoveLongPathPrefix(aList->Item(aRow).FPath);
    // One menu serves both lists. It is cleared and refilled for each row, and each action
    // captures its path by value.
    FItemMenu->clear();
    FItemMenu->addAction(Tr("Open"), this, [this, path] {
        if (OpenPath)
            OpenPath(path);
    });
    FItemMenu->addAction(Tr("Show in file manager"), this, [this, path] {
        if (ShowInFileManager)
            ShowInFileManager(path);
    });
    FItemMenu->addAction(Tr("Copy path"), this, [path] { QGuiApplication::clipboard()->setText(Shown(path)); });
    // popup does not block; the chosen action runs later through its lambda.
    FItemMenu->popup(aGlobalPos);
}

void TfrResultsFrame::UpdateTranslation()
{
    txtFreeSpace->setText(Tr("Free space:"));
    txtTotalSpace->setText(Tr("Total space:"));
    btnDelete->setText(Tr("Delete"));
    // The caption's advance plus 30 pixels of padding is the width LayoutBin gives the button. The
    // crumb below gets its caption plus 40 pixels.
    btnDelete->setProperty("designWidth", btnDelete->fontMetrics().horizontalAdvance(btnDelete->text()) + 30);
    crDisksAndFolders->SetText(Tr("Disks and Folders"));
    crDisksAndFolders->setProperty("designWidth",
                                   crDisksAndFolders->fontMetrics().horizontalAdvance(crDisksAndFolders->Text()) + 40);
    // Both layouts are redone, because the translated captions have changed the widths they depend
    // on.
    LayoutNavigation();
    UpdateCollected();
}
