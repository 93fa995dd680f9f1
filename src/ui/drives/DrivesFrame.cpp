// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drives/DrivesFrame.h"

#include "engine/app/AppSettings.h"
#include "engine/core/AppLog.h"
#include "engine/core/AppMessages.h"
#include "engine/core/SavedScanPlace.h"
#include "engine/core/TranslationSupport.h"
#include "engine/drives/DriveEntries.h"
#include "engine/drives/DriveList.h"
#include "engine/drives/ScanKeeping.h"
#include "engine/history/AppHistory.h"
#include "engine/scan/FormatSize.h"
#include "engine/scan/Scanner.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/SystemName.h"
#include "ui/drives/ComputerSummaryBand.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/drives/ScanExport.h"
#include "ui/drives/ScanGrowthText.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/FolderPicker.h"
#include "ui/kit/HistoryTexts.h"
#include "ui/kit/PathIcon.h"
#include "ui/kit/ScanFilePicker.h"
#include "ui/kit/ShellFeedback.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiThread.h"
#include "ui/kit/UiTranslation.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace {

QColor Argb(std::uint32_t aColour) { return QColor::fromRgba(aColour); }

// Layout of the list and the bottom band, in pixels.
constexpr int kListLeftMargin = 10;
constexpr int kBottomBandHeight = 60;
constexpr int kFileSizeRowHeight = 57; // the size control's caption and track bar
constexpr int kNarrowestContent = 300; // below this width the screen scrolls sideways
constexpr int kBottomRightMargin = 10;
constexpr int kBottomButtonHeight = 36;
constexpr int kBottomButtonSpacing = 20;     // before each bottom button
constexpr int kBottomButtonTextPadding = 20; // a bottom button is its caption plus this
constexpr int kBottomButtonFontPixels = 18;
constexpr int kBottomButtonMinWidth = 60;
constexpr int kBottomArrowWidth = 30; // the drop-down part joined to "Scan Folder..."
constexpr int kFileSizeMinWidth = 202;
constexpr int kFileSizeTextPadding = 16;
constexpr int kFileSizeCaptionHeight = 30;
constexpr int kFileSizeCaptionFontPixels = 13;
constexpr int kSliderWidth = 192;
constexpr int kSliderHeight = 19;
constexpr int kEntryButtonPadding = 60; // widest entry caption plus the drop-down part
constexpr qreal kLockedCaptionOpacity = 0.45;
constexpr int kProgressIntervalMs = 25;
constexpr int kNoticeMs = 3000;
constexpr int kNoticeMargin = 12;

} // namespace

// ---- Entries ----------------------------------------------------------------------------------

// One list entry: its record (which the list item's widget shows; for drives it holds a copy of
// the drive record) and the texts it was made with.
struct TfrDrivesFrame::TEntry {
    TScanItemInfo Info;
    QString Caption;
    QString Detail;                   // what the detail line says when no scan has something to say
    QString PathText;                 // an added folder's path, shown after it (cut first)
    TDriveListItem* Widget = nullptr; // owned by the list
    // The running scan's detail line: when it started and was last written, and its estimate.
    double ScanStart = 0;
    double DetailWritten = 0;
    TTimeLeftEstimate Estimate;
    QString BarText; // under the busy bar in place of "Scanning...", when not empty
    TBusyBarPosition Busy;
    bool ReturnToResults = false; // a rescan for the results screen: back there when it finishes
    // The counts of the whole scan once a folder of it was scanned again (the refreshed scanner
    // knows the counts of that folder's walk only).
    std::optional<TScanProgress> ScanCounts;
    // The finished scan against the one kept before it, once the history has told.
    std::optional<TScanGrowth> Growth;
    // While a saved scan's file is read: set to stop the reading.
    std::shared_ptr<std::atomic<bool>> OpenStop;
};

// ---- Creation ---------------------------------------------------------------------------------

TfrDrivesFrame::TfrDrivesFrame(QWidget* aParent, TDrivesFrameSources aSources)
    : TScreen(aParent),
      FSources(std::move(aSources))
{
    FScanRefreshed = TMessageManager::DefaultManager().Subscribe<TScanRefreshedMessage>(
        [this](const TScanRefreshedMessage& aMessage) { ScanRefreshed(aMessage.Value()); });
    if (!FSources.Drives)
        FSources.Drives = [] { return GetDrives(); };
    if (!FSources.SystemInfo)
        FSources.SystemInfo = [] { return ReadSystemInfo(); };
    if (!FSources.ComputerName)
        FSources.ComputerName = [] { return GetComputerName(); };
    if (!FSources.OsDescription)
        FSources.OsDescription = [] { return FormatOsDescription(GetOsVersion()); };
    if (!FSources.PickFolders)
        FSources.PickFolders = [](QWidget* aOwner, const std::string& aTitle, std::vector<std::string>& aFolders) {
            const TFolderPickerLabels labels{Translate("Look in:"), Translate("Folder:"), Translate("OK"),
                                             Translate("Cancel")};
            return SelectFolders(aOwner, aTitle, std::string(), aFolders, true, labels);
        };
    if (!FSources.StartScanner)
        FSources.StartScanner = [](TScanner& aScanner, const std::string& aPath, std::int64_t aLimit) {
            aScanner.Scan(aPath, aLimit);
        };
    if (!FSources.OpenPath)
        FSources.OpenPath = [this](const std::string& aPath) {
            RunHandOff(this, [&aPath](TShellDone aDone) { return OpenInExplorer(aPath, std::move(aDone)); });
        };
    if (!FSources.ShowPathInfo)
        FSources.ShowPathInfo = [this](const std::string& aPath) {
            RunHandOff(this, [&aPath](TShellDone aDone) { return ShowProperties(aPath, std::move(aDone)); });
        };
    if (!FSources.ScanProgress)
        FSources.ScanProgress = [](const TScanner& aScanner) { return aScanner.Progress(); };
    if (!FSources.Seconds)
        FSources.Seconds = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    if (!FSources.Now)
        FSources.Now = [] { return TScanHistory::NowUtcSeconds(); };
    if (!FSources.PickSavedScan)
        FSources.PickSavedScan = [](QWidget* aOwner, std::string& aFile) { return PickScanFileToOpen(aOwner, aFile); };
    if (!FSources.PickSaveFile)
        FSources.PickSaveFile = [](QWidget* aOwner, const std::string& aName, std::string& aFile) {
            return PickScanFileToSave(aOwner, aName, aFile);
        };
    if (!FSources.SaveScan)
        FSources.SaveScan = [](QWidget* aOwner, const std::string& aFolder, const std::string& aFile,
                               std::uint64_t aExpected) { return SaveScanExport(aOwner, aFolder, aFile, aExpected); };

    setObjectName(QStringLiteral("TfrDrivesFrame"));
    setAttribute(Qt::WA_StyledBackground, true); // the background colour is the style sheet's

    // Below its design width (and below room for one entry) the screen scrolls as a whole rather
    // than drawing its bands and entries over each other.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FltScreen = new QScrollArea(this);
    FltScreen->setObjectName(QStringLiteral("ltScreen"));
    FltScreen->setWidgetResizable(true);
    FltScreen->setFrameShape(QFrame::NoFrame);
    FltScreen->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(FltScreen);
    content->setObjectName(QStringLiteral("ltScreenContent"));
    outer->addWidget(FltScreen);

    auto* root = new QVBoxLayout(content);
    // The screen's minimum is its design size (GetMinSize): a long translation is cut at the
    // right edge rather than making the window grow.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top band: the computer summary.
    FSummaryBand =
        new TComputerSummaryBand({FSources.SystemInfo, FSources.ComputerName, FSources.OsDescription}, content);
    root->addWidget(FSummaryBand);

    // Middle: the list.
    FDriveList = new QScrollArea(content);
    FDriveList->setObjectName(QStringLiteral("DriveList"));
    FDriveList->setWidgetResizable(true);
    FDriveList->setFrameShape(QFrame::NoFrame);
    FDriveList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FDriveList->viewport()->setAutoFillBackground(false);
    FListContent = new QWidget(FDriveList);
    FListContent->setObjectName(QStringLiteral("DriveListContent"));
    FListLayout = new QVBoxLayout(FListContent);
    FListLayout->setContentsMargins(kListLeftMargin, 0, 0, 0);
    FListLayout->setSpacing(0);
    FListLayout->addStretch(1);
    FDriveList->setWidget(FListContent);
    root->addWidget(FDriveList, 1);

    // Bottom band: the two buttons and the size control in one row where they fit, else the size
    // control in a row above the buttons (LayOutBottomBand).
    FltBottom = new QWidget(content);
    FltBottom->setObjectName(QStringLiteral("ltBottom"));
    FltBottom->setFixedHeight(kBottomBandHeight);
    FltBottom->installEventFilter(this);
    FbtnScanFolder = new TGradientButton(FltBottom);
    FbtnScanFolder->setObjectName(QStringLiteral("btnScanFolder"));
    FbtnScanFolder->SetCorners(TGradientButton::bcLeft);
    FbtnScanFolderMenu = new TGradientButton(FltBottom);
    FbtnScanFolderMenu->setObjectName(QStringLiteral("btnScanFolderMenu"));
    FbtnScanFolderMenu->SetCorners(TGradientButton::bcRight);
    FbtnScanFolderMenu->SetIcon(QStringLiteral(":/images/arrow-down-light.svg"), QSize(12, 7));
    FbtnManageFolders = new TGradientButton(FltBottom);
    FbtnManageFolders->setObjectName(QStringLiteral("btnManageFolders"));
    for (TGradientButton* b : {FbtnScanFolder, FbtnScanFolderMenu, FbtnManageFolders}) {
        b->setFont(TahomaFont(kBottomButtonFontPixels));
        b->setFixedHeight(kBottomButtonHeight);
        auto* shadow = new QGraphicsDropShadowEffect(b);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor(0, 0, 0, 160));
        b->setGraphicsEffect(shadow);
    }
    FltFileSize = new QWidget(FltBottom);
    FltFileSize->setObjectName(QStringLiteral("ltFileSize"));
    FltFileSize->setFixedWidth(kFileSizeMinWidth);
    auto* fileSize = new QVBoxLayout(FltFileSize);
    fileSize->setContentsMargins(5, 0, 5, 6);
    fileSize->setSpacing(2);
    FtxtFileSize = new QLabel(FltFileSize);
    FtxtFileSize->setObjectName(QStringLiteral("txtFileSize"));
    FtxtFileSize->setFixedHeight(kFileSizeCaptionHeight);
    QFont captionFont = font();
    captionFont.setPixelSize(kFileSizeCaptionFontPixels);
    FtxtFileSize->setFont(captionFont);
    FtxtFileSize->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    FtxtFileSize->setTextFormat(Qt::RichText);
    auto* dim = new QGraphicsOpacityEffect(FtxtFileSize);
    dim->setOpacity(kLockedCaptionOpacity);
    dim->setEnabled(false);
    FtxtFileSize->setGraphicsEffect(dim);
    FtbFileSize = new QSlider(Qt::Horizontal, FltFileSize);
    FtbFileSize->setObjectName(QStringLiteral("tbFileSize"));
    FtbFileSize->setRange(0, kFileSizeStepCount - 1);
    FtbFileSize->setSingleStep(1);
    FtbFileSize->setPageStep(1);
    FtbFileSize->setValue(0);
    FtbFileSize->setFixedSize(kSliderWidth, kSliderHeight);
    FtbFileSize->setCursor(Qt::PointingHandCursor);
    fileSize->addWidget(FtxtFileSize);
    fileSize->addWidget(FtbFileSize);
    FltFileSize->setFixedHeight(kFileSizeRowHeight);
    root->addWidget(FltBottom);
    FltScreenContent = content;
    FltScreen->setWidget(content);
    FltScreen->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Says briefly why a chosen folder was not added, over the foot of the list.
    FlbNotice = new QLabel(this);
    FlbNotice->setObjectName(QStringLiteral("lbNotice"));
    FlbNotice->setAlignment(Qt::AlignCenter);
    FlbNotice->setWordWrap(true);
    FlbNotice->hide();
    FNoticeTimer = new QTimer(this);
    FNoticeTimer->setObjectName(QStringLiteral("NoticeTimer"));
    FNoticeTimer->setSingleShot(true);
    FNoticeTimer->setInterval(kNoticeMs);
    connect(FNoticeTimer, &QTimer::timeout, FlbNotice, &QWidget::hide);

    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("DrivePopupMenu"));
    FPopupMenu->setToolTipsVisible(true); // why an item is off, where it says
    // English captions: TranslateMenuItems keeps them as the keys and shows their translations.
    FmiRescan = FPopupMenu->addAction(QStringLiteral("Rescan"));
    FmiRescan->setObjectName(QStringLiteral("miRescan"));
    // A saved scan's own way to act: an ordinary scan of its folder, made here.
    FmiScanHere = FPopupMenu->addAction(QStringLiteral("Scan this folder here"));
    FmiScanHere->setObjectName(QStringLiteral("miScanHere"));
    FmiRemove = FPopupMenu->addAction(QStringLiteral("Remove from list"));
    FmiRemove->setObjectName(QStringLiteral("miRemove"));
    FPopupMenu->addSeparator()->setObjectName(QStringLiteral("miSeparator"));
    FmiOpen = FPopupMenu->addAction(QStringLiteral("Open ..."));
    FmiOpen->setObjectName(QStringLiteral("miOpen"));
    FmiInfo = FPopupMenu->addAction(QStringLiteral("Get info ..."));
    FmiInfo->setObjectName(QStringLiteral("miInfo"));
    FmiSaveScan = FPopupMenu->addAction(QStringLiteral("Save Scan..."));
    FmiSaveScan->setObjectName(QStringLiteral("miSaveScan"));
    FPopupMenu->addSeparator()->setObjectName(QStringLiteral("miHistorySeparator"));
    FmiKeepHistory = FPopupMenu->addAction(QStringLiteral("Keep scan history"));
    FmiKeepHistory->setObjectName(QStringLiteral("miKeepHistory"));
    FmiKeepHistory->setCheckable(true);
    FmiClearHistory = FPopupMenu->addAction(QStringLiteral("Clear history..."));
    FmiClearHistory->setObjectName(QStringLiteral("miClearHistory"));

    FScanFolderMenu = new QMenu(this);
    FScanFolderMenu->setObjectName(QStringLiteral("ScanFolderMenu"));
    QAction* scanFolder = FScanFolderMenu->addAction(QStringLiteral("Scan Folder..."));
    scanFolder->setObjectName(QStringLiteral("miScanFolder"));
    QAction* openSaved = FScanFolderMenu->addAction(QStringLiteral("Open Saved Scan..."));
    openSaved->setObjectName(QStringLiteral("miOpenSavedScan"));
    connect(FScanFolderMenu, &QMenu::aboutToShow, this, [this] { TranslateMenuItems(FScanFolderMenu); });
    connect(scanFolder, &QAction::triggered, this, &TfrDrivesFrame::btnScanFolderClick);
    connect(openSaved, &QAction::triggered, this, &TfrDrivesFrame::miOpenSavedScanClick);
    setAcceptDrops(true);

    FProgressTimer = new QTimer(this);
    FProgressTimer->setObjectName(QStringLiteral("ProgressTimer"));
    FProgressTimer->setInterval(kProgressIntervalMs);

    connect(FbtnScanFolder, &QAbstractButton::clicked, this, &TfrDrivesFrame::btnScanFolderClick);
    connect(FbtnScanFolderMenu, &QAbstractButton::clicked, this, &TfrDrivesFrame::btnScanFolderMenuClick);
    connect(FbtnManageFolders, &QAbstractButton::clicked, this, &TfrDrivesFrame::btnManageFoldersClick);
    connect(FtbFileSize, &QSlider::valueChanged, this, &TfrDrivesFrame::tbFileSizeChange);
    connect(FPopupMenu, &QMenu::aboutToShow, this, &TfrDrivesFrame::DrivePopupMenuPopup);
    connect(FmiRescan, &QAction::triggered, this, &TfrDrivesFrame::miRescanClick);
    connect(FmiScanHere, &QAction::triggered, this, &TfrDrivesFrame::miScanHereClick);
    connect(FmiRemove, &QAction::triggered, this, &TfrDrivesFrame::miRemoveClick);
    connect(FmiOpen, &QAction::triggered, this, &TfrDrivesFrame::miOpenClick);
    connect(FmiInfo, &QAction::triggered, this, &TfrDrivesFrame::miInfoClick);
    connect(FmiSaveScan, &QAction::triggered, this, &TfrDrivesFrame::miSaveScanClick);
    connect(FmiKeepHistory, &QAction::triggered, this, &TfrDrivesFrame::miKeepHistoryClick);
    connect(FmiClearHistory, &QAction::triggered, this, &TfrDrivesFrame::miClearHistoryClick);
    connect(FProgressTimer, &QTimer::timeout, this, &TfrDrivesFrame::ProgressTimerTimer);

    UpdateTranslation();
    FillDriveList();
    tbFileSizeChange();
    // These labels show data or set their own translations: a re-translation of the window's
    // labels must leave them alone.
    for (QLabel* label : findChildren<QLabel*>())
        SetNoTranslate(label, true);
    FSummaryBand->StartReader();
    FProgressTimer->start();
}

TfrDrivesFrame::~TfrDrivesFrame()
{
    // Nobody can see a running scan once the screen is gone: stop it rather than let it walk the
    // disk while the program ends. Its scanner is freed by its own thread when that ends; a
    // finished scanner (perhaps still shown by the results screen) is left alone.
    for (const auto& e : FEntries) {
        if (e->Info.Status == TScanItemStatus::isScanInProgress && e->Info.Scanner)
            e->Info.Scanner->Stop();
        if (e->OpenStop)
            e->OpenStop->store(true);
    }
}

// ---- Texts and layout -------------------------------------------------------------------------

void TfrDrivesFrame::UpdateTranslation()
{
    FScanFolderCaption = Tr("Scan Folder...");
    FManageFoldersCaption = Tr("Manage Default Folders...");
    // The entries and the size caption change language at once too, not on their next change.
    // A drive's kind was translated when it was read; the translation finds its key again.
    for (const auto& e : FEntries) {
        if (e->Info.DriveInfo)
            e->Detail = QString::fromStdString(FormatSize(e->Info.DriveInfo->TotalSpace) + " " +
                                               Translate(e->Info.DriveInfo->Details));
        else if (!e->Info.SavedFrom.empty())
            e->Caption = SavedScanCaption(*e);
        else
            e->Caption = Tr("Folder");
        const TDriveDetailLine* line = e->Widget->DetailLine();
        e->Widget->SetTexts(e->Caption, line->Counts(), line->Warning(), line->Path(), line->WarningShort());
        ApplyItemStyle(*e);
    }
    tbFileSizeChange(); // lays the bottom band out again
}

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

void TfrDrivesFrame::UpdateContentMinimum()
{
    // Sideways the screen gives way down to its narrowest layout; upright it keeps room for the
    // summary, one entry and the bottom band, and scrolls as a whole below that.
    FltScreenContent->setMinimumSize(std::max(kNarrowestContent, FltFileSize->width() + 2 * kBottomRightMargin),
                                     FSummaryBand->minimumHeight() +
                                         std::max(TDriveListItem::kHeight, FDriveList->minimumSizeHint().height()) +
                                         FltBottom->height());
}

bool TfrDrivesFrame::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (aWatched == FltBottom && aEvent->type() == QEvent::Resize)
        LayOutBottomBand();
    return TScreen::eventFilter(aWatched, aEvent);
}

// ---- The list ---------------------------------------------------------------------------------

bool TfrDrivesFrame::IsListed(const std::string& aPath) const
{
    return std::any_of(FFolders.begin(), FFolders.end(),
                       [&aPath](const std::string& aListed) { return IsSamePath(aListed, aPath); });
}

TfrDrivesFrame::TEntry* TfrDrivesFrame::FindEntry(const TDriveListItem* aItem) const
{
    if (!aItem)
        return nullptr;
    for (const auto& e : FEntries)
        if (e->Widget == aItem)
            return e.get();
    return nullptr;
}

const TScanItemInfo& TfrDrivesFrame::EntryInfo(int aIndex) const
{
    return FEntries.at(static_cast<std::size_t>(aIndex))->Info;
}

std::int32_t TfrDrivesFrame::EntryBusyIndex(int aIndex) const
{
    return FEntries.at(static_cast<std::size_t>(aIndex))->Busy.Index;
}
TDriveListItem* TfrDrivesFrame::EntryWidget(int aIndex) const
{
    return FEntries.at(static_cast<std::size_t>(aIndex))->Widget;
}

TfrDrivesFrame::TEntry& TfrDrivesFrame::AppendEntry(std::unique_ptr<TEntry> aEntry, const QPixmap& aImage)
{
    auto* item = new TDriveListItem(FListContent);
    item->SetTexts(aEntry->Caption, aEntry->Detail, QString(), aEntry->PathText);
    item->SetImage(aImage);
    aEntry->Widget = item;
    connect(item, &TDriveListItem::ScanClicked, this, &TfrDrivesFrame::ScanButtonClick);
    connect(item, &TDriveListItem::CancelClicked, this, &TfrDrivesFrame::CancelButtonClick);
    connect(item, &TDriveListItem::PopupClicked, this, &TfrDrivesFrame::PopupButtonClick);
    // The bar's margins are in pixels of its width, which follows the entry's.
    connect(item, &TDriveListItem::BarResized, this, [this](TDriveListItem* aItem) {
        if (TEntry* entry = FindEntry(aItem)) {
            if (GetEntryLook(entry->Info).Busy)
                DrawScanProgress(*entry);
            else if (entry->Info.DriveInfo)
                DrawUsedSpace(*entry);
        }
    });
    for (QLabel* label : item->findChildren<QLabel*>())
        SetNoTranslate(label, true);
    FListLayout->insertWidget(FListLayout->count() - 1, item); // before the closing stretch
    item->show(); // now, not on the layout's next pass: a new entry is scrolled to at once
    FEntries.push_back(std::move(aEntry));
    TEntry& entry = *FEntries.back();
    ApplyItemStyle(entry);
    return entry;
}

void TfrDrivesFrame::FillDriveList()
{
    std::vector<TDriveInfo> drives;
    try {
        drives = FSources.Drives();
    } catch (...) {
        drives.clear(); // drives that cannot be read are not listed
    }
    for (const TDriveInfo& d : drives) {
        if (IsListed(d.Path))
            continue;
        auto entry = std::make_unique<TEntry>();
        entry->Info.Path = d.Path;
        entry->Info.DriveInfo = d;
        entry->Caption = QString::fromStdString(d.Caption);
        entry->Detail = QString::fromStdString(FormatSize(d.TotalSpace) + " " + d.Details);
        QPixmap image;
        GetDriveIcon(d.Kind, image);
        AppendEntry(std::move(entry), image);
        FFolders.push_back(d.Path);
    }
}

void TfrDrivesFrame::ScanRefreshed(const TScanItemInfo& aItem)
{
    TEntry* entry = FindListed(aItem.Path, aItem.SavedFrom);
    if (!entry || entry->Info.Status != TScanItemStatus::isScanDone || !aItem.Scanner)
        return;
    if (!entry->ScanCounts)
        entry->ScanCounts = FSources.ScanProgress(*entry->Info.Scanner);
    entry->Info.Scanner = aItem.Scanner;
    DrawDetail(*entry);
}

TfrDrivesFrame::TEntry* TfrDrivesFrame::FindListed(const std::string& aPath, const std::string& aSavedFrom) const
{
    for (const auto& e : FEntries)
        if (e->Info.SavedFrom == aSavedFrom && IsSamePath(e->Info.Path, aPath))
            return e.get();
    return nullptr;
}

void TfrDrivesFrame::ShowNotice(const QString& aText)
{
    FlbNotice->setText(aText);
    const QRect list(FDriveList->mapTo(this, QPoint(0, 0)), FDriveList->size());
    const QRect visible = list.intersected(rect());
    // One line where there is room for it, wrapped where there is not.
    FlbNotice->setWordWrap(false);
    const int oneLine = FlbNotice->sizeHint().width();
    FlbNotice->setWordWrap(true);
    const int width = std::max(0, std::min(oneLine, visible.width() - 2 * kNoticeMargin));
    const int height =
        FlbNotice->heightForWidth(width) > 0 ? FlbNotice->heightForWidth(width) : FlbNotice->sizeHint().height();
    FlbNotice->setGeometry(visible.center().x() - width / 2, visible.bottom() - kNoticeMargin - height, width, height);
    FlbNotice->raise();
    FlbNotice->show();
    FNoticeTimer->start();
}

void TfrDrivesFrame::ScrollToEntry(TDriveListItem* aItem)
{
    // A new entry has its place, and the list its scroll range, only after the pending layout
    // passes: run them first.
    FListLayout->activate();
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(FDriveList, &request); // sizes the list's content to the entries
    FDriveList->ensureWidgetVisible(aItem, 0, 0);
}

void TfrDrivesFrame::btnScanFolderClick()
{
    std::vector<std::string> folders;
    if (!FSources.PickFolders(this, Translate("Select one or more folders"), folders))
        return;
    TDriveListItem* scrollTo = nullptr;
    for (const std::string& picked : folders)
        if (!picked.empty())
            scrollTo = AddFolderEntry(picked).Widget;
    if (scrollTo)
        ScrollToEntry(scrollTo);
}

TfrDrivesFrame::TEntry& TfrDrivesFrame::AddFolderEntry(const std::string& aPicked)
{
    const std::string path = ResolveLeadingFolders(aPicked);
    if (TEntry* listed = FindListed(path)) {
        ShowNotice(listed->Info.DriveInfo ? Tr("This folder is a drive that is already in the list.")
                                          : Tr("This folder is already in the list."));
        return *listed;
    }
    auto entry = std::make_unique<TEntry>();
    entry->Info.Path = path;
    entry->Caption = Tr("Folder");
    entry->PathText = QString::fromStdString(path);
    QPixmap image;
    GetPathIcon(path, image);
    TEntry& added = AppendEntry(std::move(entry), image);
    FFolders.push_back(path);
    return added;
}

void TfrDrivesFrame::AddAndScanFolders(const std::vector<std::string>& aPaths)
{
    TDriveListItem* scrollTo = nullptr;
    for (const std::string& picked : aPaths) {
        if (picked.empty())
            continue;
        TEntry& entry = AddFolderEntry(picked);
        if (entry.Info.Status != TScanItemStatus::isScanInProgress)
            StartScan(entry);
        scrollTo = entry.Widget;
    }
    if (scrollTo)
        ScrollToEntry(scrollTo);
}

void TfrDrivesFrame::btnManageFoldersClick()
{
    SendAppMessage<TChangeStepMessage>(this, TCurrentStep::csDefaultFolders);
}

// ---- Size limit -------------------------------------------------------------------------------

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
    const bool scanning = std::any_of(FEntries.begin(), FEntries.end(), [](const auto& e) {
        return e->Info.Status == TScanItemStatus::isScanInProgress;
    });
    FltFileSize->setEnabled(!scanning);
    // Rich-text colours ignore the disabled palette: dim the caption as a whole.
    FtxtFileSize->graphicsEffect()->setEnabled(scanning);
}

// ---- Scanning ---------------------------------------------------------------------------------

void TfrDrivesFrame::StartScan(TEntry& aEntry)
{
    std::shared_ptr<TScanner> scanner = TScanner::Create();
    BeginScan(aEntry.Info, scanner);
    aEntry.ScanCounts.reset();
    aEntry.Growth.reset();
    aEntry.ScanStart = FSources.Seconds();
    aEntry.DetailWritten = aEntry.ScanStart;
    aEntry.Estimate = {};
    aEntry.BarText.clear();
    aEntry.Busy = {};
    ApplyItemStyle(aEntry);
    FSources.StartScanner(*scanner, aEntry.Info.Path, GetFileSizeLimit());
    UpdateFileSizeLock();
}

void TfrDrivesFrame::ScanItem(const TScanItemInfo& aItemInfo)
{
    // Only a scan made here is scanned again: a saved scan is never acted on.
    if (ScanIsSaved(aItemInfo))
        return;
    for (const auto& e : FEntries) {
        if (e->Info.Path == aItemInfo.Path && !ScanIsSaved(e->Info)) {
            StartScan(*e);
            e->ReturnToResults = true;
            return;
        }
    }
}

void TfrDrivesFrame::hideEvent(QHideEvent* aEvent)
{
    // The user went to another screen while a rescan ran: it no longer takes them back to the
    // results. (A minimised window hides its screens too, but the user is still here.)
    if (!aEvent->spontaneous())
        for (const auto& e : FEntries)
            e->ReturnToResults = false;
    TScreen::hideEvent(aEvent);
}

void TfrDrivesFrame::ScanButtonClick(TDriveListItem* aItem)
{
    TEntry* entry = FindEntry(aItem);
    if (!entry)
        return;
    if (CanShowResults(entry->Info))
        SendAppMessage<TShowResultsMessage>(this, entry->Info);
    else
        StartScan(*entry);
}

void TfrDrivesFrame::CancelButtonClick(TDriveListItem* aItem)
{
    TEntry* entry = FindEntry(aItem);
    if (!entry)
        return;
    if (entry->OpenStop) { // a saved scan being read: it goes
        entry->OpenStop->store(true);
        RemoveEntry(entry);
        return;
    }
    CancelScan(entry->Info);
    entry->ReturnToResults = false;
    ApplyItemStyle(*entry);
    UpdateFileSizeLock();
}

void TfrDrivesFrame::ProgressTimerTimer()
{
    std::optional<TScanner::TFailure> failed;
    std::optional<TScanItemInfo> backToResults;
    for (const auto& e : FEntries) {
        switch (TickEntry(e->Info)) {
        case TTickResult::trScanFinished:
            KeepScan(*e);
            ApplyItemStyle(*e);
            UpdateFileSizeLock();
            if (std::exchange(e->ReturnToResults, false) && isVisible())
                backToResults = e->Info;
            break;
        case TTickResult::trBusyMoved:
            e->Busy.Bounce();
            if (FSources.Seconds() - e->DetailWritten >= kDetailRefreshSeconds)
                DrawDetail(*e);
            DrawScanProgress(*e);
            break;
        case TTickResult::trScanFailed:
            e->ReturnToResults = false;
            ApplyItemStyle(*e);
            UpdateFileSizeLock();
            failed = e->Info.Scanner->Failure();
            break;
        case TTickResult::trNothing: break;
        }
    }
    // Said once the list is up to date; the dialog's own event loop lets the other scans go on.
    if (failed)
        TAppDialog::ShowMsgDialog(TMsgDlgType::mtError,
                                  *failed == TScanner::TFailure::sfNoDescriptors
                                      ? "A scan could not be finished because the system had no file handles left. "
                                        "Please close some programs and scan again."
                                      : "A scan could not be finished because the system had not enough memory or "
                                        "threads left. Please close some programs and scan again.",
                                  {"OK"}, 1, false);
    // Last: the results screen takes the place of this one.
    if (backToResults)
        SendAppMessage<TRescanDoneMessage>(this, *backToResults);
}

void TfrDrivesFrame::KeepScan(TEntry& aEntry)
{
    aEntry.Growth.reset();
    std::shared_ptr<TScanner> scanner = aEntry.Info.Scanner;
    if (!scanner)
        return;
    // The work holds the scanner, so the result it saves outlives the entry; the store lives on.
    // Whether the scan is kept is the switch's state now, as it finished.
    std::shared_ptr<TScanHistory> history = ScanHistoryOf(aEntry.Info);
    const bool keep = history->Enabled();
    RunOnWorkerThread(
        this,
        [history = std::move(history), opened = !aEntry.Info.SavedFrom.empty(), scanner, now = FSources.Now(), keep] {
            return opened ? KeepOpenedScan(*history, *scanner) : KeepFinishedScan(*history, *scanner, now, keep);
        },
        [this, scanner](const TKeptScan& aKept) {
            // Only the entry that still shows this scan: not one rescanned or removed meanwhile.
            for (const auto& e : FEntries)
                if (e->Info.Scanner == scanner && e->Info.Status == TScanItemStatus::isScanDone) {
                    e->Growth = aKept.Growth;
                    DrawDetail(*e);
                }
            emit ScanKept(QString::fromStdString(scanner->StartKey()));
        });
}

// ---- Entry look -------------------------------------------------------------------------------

void TfrDrivesFrame::ApplyItemStyle(TEntry& aEntry)
{
    TDriveListItem* item = aEntry.Widget;
    const TEntryLook look = GetEntryLook(aEntry.Info);
    item->ShowScanAlternative(look.ScanVisible);
    item->Progress()->setVisible(look.ProgressVisible);

    const QFontMetrics fm(item->ButtonFont());
    int widest = 0;
    for (const char* caption : {"Scan", "View", "Cancel"})
        widest = std::max(widest, fm.horizontalAdvance(Tr(caption)));
    item->SetButtonWidth(widest + kEntryButtonPadding);
    DrawDetail(aEntry);

    if (look.Busy) {
        item->SetCancelCaption(Tr(look.ButtonCaption));
        DrawScanProgress(aEntry);
        return;
    }
    item->SetButtonCaption(Tr(look.ButtonCaption));
    if (aEntry.Info.DriveInfo)
        DrawUsedSpace(aEntry);
}

void TfrDrivesFrame::DrawScanProgress(TEntry& aEntry)
{
    TDriveBar* bar = aEntry.Widget->Progress();
    const TBarColours colours = BusyBarColours();
    bar->SetText(aEntry.BarText.isEmpty() ? Tr("Scanning...") : aEntry.BarText, Qt::AlignLeft, Argb(colours.Text));
    bar->SetGradient(Argb(colours.From), Argb(colours.To));
    const TBarMargins m = BusyBarMargins(aEntry.Busy.Index, static_cast<float>(bar->TrackWidth()));
    bar->SetMargins(m.Left, m.Right);
}

void TfrDrivesFrame::DrawDetail(TEntry& aEntry)
{
    const TScanItemInfo& info = aEntry.Info;
    QString counts = aEntry.Detail;
    QString warning;
    std::uint64_t unreadable = 0;
    if (info.Scanner && info.Status == TScanItemStatus::isScanInProgress) {
        const double now = FSources.Seconds();
        aEntry.DetailWritten = now;
        const TScanProgress progress = FSources.ScanProgress(*info.Scanner);
        const TScanningTexts texts = ScanningTexts(progress, UsedSpaceToFind(info, info.Scanner->FileSizeLimit()),
                                                   now - aEntry.ScanStart, aEntry.Estimate);
        counts = QString::fromStdString(texts.Detail);
        unreadable = progress.FUnreadable;
        aEntry.BarText = QString::fromStdString(texts.BarText);
    } else if (info.Scanner && info.Status == TScanItemStatus::isScanDone) {
        // The warning has a place of its own, which the counts cannot push out of view.
        TScanProgress progress = aEntry.ScanCounts ? *aEntry.ScanCounts : FSources.ScanProgress(*info.Scanner);
        unreadable = aEntry.ScanCounts ? info.Scanner->UnreadableFolders() : progress.FUnreadable;
        progress.FUnreadable = 0;
        counts = QString::fromStdString(ScanCountsText(progress));
        // The change belongs to the counts: it keeps its place while the path gives way.
        if (aEntry.Growth)
            counts += QStringLiteral(", ") + ScanGrowthText(*aEntry.Growth);
    }
    warning = QString::fromStdString(UnreadableText(unreadable));
    // A scan that failed says why until the entry is scanned again.
    if (info.Scanner && info.Status == TScanItemStatus::isReadyForScan && info.Scanner->Failed())
        warning = QString::fromStdString(ScanFailedText(info.Scanner->Failure()));
    // A folder's path tells it apart, so it stays after what the scan says, and gives way first.
    const TDriveDetailLine* line = aEntry.Widget->DetailLine();
    if (counts != line->Counts() || warning != line->Warning() || aEntry.PathText != line->Path())
        aEntry.Widget->SetTexts(aEntry.Caption, counts, warning, aEntry.PathText,
                                unreadable ? QString::fromStdString(FormatCount(unreadable)) : QString());
}

void TfrDrivesFrame::DrawUsedSpace(TEntry& aEntry)
{
    const TDriveInfo& d = *aEntry.Info.DriveInfo;
    TDriveBar* bar = aEntry.Widget->Progress();
    const std::int64_t used = DriveUsedSpace(d);
    const float ratio = UsedSpaceRatio(used, d.FreeSpace);
    const TBarColours colours = UsedSpaceColours(ratio);
    bar->SetText(QString::fromStdString(FormatSize(used)), Qt::AlignRight, Argb(colours.Text));
    // The reserve is why used and free do not add up to the total.
    bar->setToolTip(DriveReserveWorthSaying(d) ? Tr("%1 used, %2 free, %3 reserved for the administrator")
                                                     .arg(QString::fromStdString(FormatSize(used)),
                                                          QString::fromStdString(FormatSize(d.FreeSpace)),
                                                          QString::fromStdString(FormatSize(DriveReservedSpace(d))))
                                               : QString());
    bar->SetGradient(Argb(colours.From), Argb(colours.To));
    const TBarMargins m = UsedSpaceBarMargins(ratio, static_cast<float>(bar->TrackWidth()));
    bar->SetMargins(m.Left, m.Right);
}

// ---- Drop-down menu ---------------------------------------------------------------------------

void TfrDrivesFrame::PopupButtonClick(TDriveListItem* aItem)
{
    if (!FindEntry(aItem))
        return;
    FPopupEntry = aItem;
    const QWidget* button = aItem->PopupButton();
    FPopupMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void TfrDrivesFrame::DrivePopupMenuPopup()
{
    TranslateMenuItems(FPopupMenu);
    const TEntry* entry = FindEntry(FPopupEntry);
    // A saved scan is shown from its file and never acted on: it offers an ordinary scan of its
    // folder instead, where that folder is one here.
    const bool saved = entry && (entry->OpenStop || ScanIsSaved(entry->Info));
    const bool here = entry && !saved;
    FmiRescan->setVisible(!saved);
    FmiRescan->setEnabled(here && CanRescan(entry->Info));
    FmiScanHere->setVisible(saved);
    FmiScanHere->setEnabled(saved && !entry->OpenStop && SavedScanFolderIsHere(entry->Info));
    FmiScanHere->setToolTip(saved && !FmiScanHere->isEnabled() ? Tr("There is no such folder here.") : QString());
    FmiRemove->setEnabled(entry && CanRemove(entry->Info));
    FmiOpen->setVisible(!saved);
    FmiOpen->setEnabled(here);
    FmiInfo->setVisible(!saved);
    FmiInfo->setEnabled(here);
    FmiSaveScan->setVisible(static_cast<bool>(FSources.SaveScan));
    FmiSaveScan->setEnabled(here && CanShowResults(entry->Info));
    FmiKeepHistory->setChecked(AppSettings().KeepHistory());
}

void TfrDrivesFrame::miRescanClick()
{
    if (TEntry* entry = FindEntry(FPopupEntry); entry && CanRescan(entry->Info))
        StartScan(*entry);
}

void TfrDrivesFrame::miScanHereClick()
{
    const TEntry* entry = FindEntry(FPopupEntry);
    if (!entry || !ScanIsSaved(entry->Info) || !SavedScanFolderIsHere(entry->Info))
        return;
    // The saved scan stays as it is; the folder gets an entry (or its own) and a scan of its own.
    AddAndScanFolders({entry->Info.Path});
}

void TfrDrivesFrame::miRemoveClick()
{
    TEntry* entry = FindEntry(FPopupEntry);
    if (!entry || !CanRemove(entry->Info))
        return;
    RemoveEntry(entry);
}

void TfrDrivesFrame::RemoveEntry(TEntry* aEntry)
{
    TEntry* entry = aEntry;
    // Exactly the path that was added leaves the list of known paths, so it can be added again.
    if (auto it = std::find(FFolders.begin(), FFolders.end(), entry->Info.Path);
        entry->Info.SavedFrom.empty() && it != FFolders.end())
        FFolders.erase(it);
    if (FPopupEntry == entry->Widget)
        FPopupEntry = nullptr;
    TDriveListItem* item = entry->Widget;
    FListLayout->removeWidget(item);
    item->hide();
    item->deleteLater();
    // Releases the record and with it our reference to its scanner and result.
    std::erase_if(FEntries, [entry](const auto& e) { return e.get() == entry; });
    UpdateFileSizeLock();
}

void TfrDrivesFrame::miOpenClick()
{
    if (const TEntry* entry = FindEntry(FPopupEntry))
        FSources.OpenPath(entry->Info.Path);
}

void TfrDrivesFrame::miInfoClick()
{
    if (const TEntry* entry = FindEntry(FPopupEntry))
        FSources.ShowPathInfo(entry->Info.Path);
}

void TfrDrivesFrame::miKeepHistoryClick(bool aChecked)
{
    AppSettings().SetKeepHistory(aChecked);
    AppSettings().SaveSettings();
}

void TfrDrivesFrame::miClearHistoryClick()
{
    if (TAppDialog::ShowMsgDialog(TMsgDlgType::mtConfirmation,
                                  "Remove every scan kept in the scan history? Later scans can then no longer be "
                                  "compared with them.",
                                  {"Yes", "No"}, 2, false) != 1)
        return;
    std::string error;
    if (AppScanHistory()->Clear(error))
        return;
    LogFailure("The scan history could not be cleared: " + error);
    TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
    TAppDialog::ShowDialogEx(TMsgDlgType::mtError, "The scan history could not be cleared", error, {"OK"}, 1, "", state,
                             true);
}

// ---- Saved scans ------------------------------------------------------------------------------

void TfrDrivesFrame::btnScanFolderMenuClick()
{
    FScanFolderMenu->popup(FbtnScanFolder->mapToGlobal(QPoint(0, FbtnScanFolder->height())));
}

void TfrDrivesFrame::miOpenSavedScanClick()
{
    std::string file;
    if (FSources.PickSavedScan && FSources.PickSavedScan(this, file) && !file.empty())
        OpenSavedScans({file});
}

QString TfrDrivesFrame::SavedScanCaption(const TEntry& aEntry) const
{
    QString machine = aEntry.Info.SavedOn.empty() ? Tr("Saved scan") : QString::fromStdString(aEntry.Info.SavedOn);
    const std::shared_ptr<TScanner>& scanner = aEntry.Info.Scanner;
    if (!scanner || scanner->StartedAt() <= 0)
        return machine;
    return machine + QStringLiteral(" \u00b7 ") + SavedScanDayText(scanner->StartedAt());
}

void TfrDrivesFrame::OpenSavedScans(const std::vector<std::string>& aFiles)
{
    TDriveListItem* scrollTo = nullptr;
    for (const std::string& file : aFiles) {
        if (file.empty())
            continue;
        // The entry shows the file being read until its scan takes its place.
        auto entry = std::make_unique<TEntry>();
        entry->Info.SavedFrom = file;
        entry->Info.Status = TScanItemStatus::isScanInProgress;
        entry->Caption = Tr("Saved scan");
        entry->Detail = QFileInfo(QString::fromStdString(file)).fileName();
        entry->BarText = Tr("Opening...");
        entry->OpenStop = std::make_shared<std::atomic<bool>>(false);
        // Another machine's folder: the picture of a drive reached over the network.
        QPixmap image;
        GetDriveIcon(TDriveKind::dkNetwork, image);
        TEntry& added = AppendEntry(std::move(entry), image);
        scrollTo = added.Widget;
        UpdateFileSizeLock();
        RunOnWorkerThread(
            this,
            [file, limit = GetFileSizeLimit(), stop = added.OpenStop] {
                TImportLimits limits;
                limits.Stop = stop.get();
                std::pair<std::optional<TOpenedScan>, std::string> result;
                result.first = OpenScanFile(file, limit, result.second, limits);
                return result;
            },
            [this, entry = &added, stop = added.OpenStop](std::pair<std::optional<TOpenedScan>, std::string> aResult) {
                SavedScanRead(entry, stop, std::move(aResult.first), aResult.second);
            });
    }
    if (scrollTo)
        ScrollToEntry(scrollTo);
}

void TfrDrivesFrame::SavedScanRead(TEntry* aEntry, const std::shared_ptr<std::atomic<bool>>& aStop,
                                   std::optional<TOpenedScan> aOpened, const std::string& aError)
{
    // The entry may have been cancelled meanwhile: then it is gone, and so is its stop flag's owner.
    const bool listed = std::any_of(FEntries.begin(), FEntries.end(),
                                    [&](const auto& e) { return e.get() == aEntry && e->OpenStop == aStop; });
    if (!listed || aStop->load())
        return;
    if (!aOpened) {
        const std::string file = aEntry->Info.SavedFrom;
        RemoveEntry(aEntry);
        LogFailure("The saved scan " + file + " could not be opened: " + aError);
        TAppDialogCheckState state = TAppDialogCheckState::dcsHidden;
        TAppDialog::ShowDialogEx(TMsgDlgType::mtError, "The saved scan could not be opened", aError, {"OK"}, 1, "",
                                 state, true);
        return;
    }
    aEntry->OpenStop.reset();
    aEntry->BarText.clear();
    aEntry->Info.Path = aOpened->Scanner->StartKey();
    aEntry->Info.SavedOn = aOpened->Host;
    aEntry->Info.Scanner = aOpened->Scanner; // done: the next tick finishes the entry and keeps it
    aEntry->Caption = SavedScanCaption(*aEntry);
    aEntry->PathText = QString::fromStdString(aEntry->Info.Path);
    aEntry->Detail.clear();
    aEntry->Widget->setToolTip(QString::fromStdString(aEntry->Info.SavedFrom));
}

void TfrDrivesFrame::miSaveScanClick()
{
    TEntry* entry = FindEntry(FPopupEntry);
    if (!entry || !FSources.SaveScan || !FSources.PickSaveFile || !CanShowResults(entry->Info) ||
        ScanIsSaved(entry->Info))
        return;
    // A name that says what and when: "home-2026-12-13.json", "root-..." for "/".
    const std::string& path = entry->Info.Path;
    std::string name = LastPathComponent(path);
    if (name.empty() || name == "/")
        name = "root";
    const std::string suggested = name + "-" + QDate::currentDate().toString(Qt::ISODate).toStdString() + ".json";
    std::string file;
    if (!FSources.PickSaveFile(this, suggested, file) || file.empty())
        return;
    const TScanProgress counts = entry->ScanCounts ? *entry->ScanCounts : FSources.ScanProgress(*entry->Info.Scanner);
    FSources.SaveScan(this, path, file, counts.FFiles);
}

void TfrDrivesFrame::dragEnterEvent(QDragEnterEvent* aEvent)
{
    const QList<QUrl> urls = aEvent->mimeData()->hasUrls() ? aEvent->mimeData()->urls() : QList<QUrl>();
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& aUrl) { return aUrl.isLocalFile(); }))
        aEvent->acceptProposedAction();
}

void TfrDrivesFrame::dropEvent(QDropEvent* aEvent)
{
    std::vector<std::string> files;
    TDriveListItem* scrollTo = nullptr;
    for (const QUrl& url : aEvent->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        // The path's own bytes, as the file system has them.
        const std::string path = QFile::encodeName(url.toLocalFile()).toStdString();
        if (QFileInfo(url.toLocalFile()).isDir())
            scrollTo = AddFolderEntry(path).Widget;
        else
            files.push_back(path);
    }
    aEvent->acceptProposedAction();
    if (scrollTo)
        ScrollToEntry(scrollTo);
    OpenSavedScans(files);
}
