// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen's creation, its texts and the size of its content.
#include "ui/drives/DrivesFrame.h"

#include "engine/core/AppMessages.h"
#include "engine/core/TranslationSupport.h"
#include "engine/history/ScanHistory.h"
#include "engine/scan/FormatSize.h"
#include "platform/Platform.h"
#include "platform/Shell.h"
#include "platform/SystemName.h"
#include "ui/drives/ComputerSummaryBand.h"
#include "ui/drives/DrivesFrameLayout.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/drives/ScanExport.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/FolderPicker.h"
#include "ui/kit/ScanFilePicker.h"
#include "ui/kit/ShellFeedback.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiTranslation.h"

#include <QAction>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace drivesframe;

TfrDrivesFrame::TfrDrivesFrame(QWidget* aParent, TDrivesFrameSources aSources)
    : TScreen(aParent),
      FSources(std::move(aSources)),
      FModel({[this](const TScanner& aScanner) { return FSources.ScanProgress(aScanner); },
              [this] { return FSources.Seconds(); },
              [this](const TFileIndex& aRecord) { return FSources.RecordCounts(aRecord); }})
{
    FScanRefreshed = TMessageManager::DefaultManager().Subscribe<TScanRefreshedMessage>(
        [this](const TScanRefreshedMessage& aMessage) { ScanRefreshed(aMessage.Value()); });
    FillMissingSources();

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
    FltScreen->setFocusPolicy(Qt::NoFocus); // the controls inside take the focus, and are scrolled to
    auto* content = new QWidget(FltScreen);
    content->setObjectName(QStringLiteral("ltScreenContent"));
    outer->addWidget(FltScreen);

    auto* root = new QVBoxLayout(content);
    // The screen's minimum is its design size (GetMinSize): a long translation is cut at the
    // right edge rather than making the window grow.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The computer summary on top, the list, the bottom band.
    FSummaryBand =
        new TComputerSummaryBand({FSources.SystemInfo, FSources.ComputerName, FSources.OsDescription}, content);
    root->addWidget(FSummaryBand);
    root->addWidget(BuildDriveList(content), 1);
    root->addWidget(BuildBottomBand(content));
    FltScreenContent = content;
    FltScreen->setWidget(content);
    // The list first, then the screen around it: a control reached with Tab is on show.
    KeepFocusInView(FDriveList);
    KeepFocusInView(FltScreen);
    FltScreen->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    BuildNotice();
    BuildMenus();
    setAcceptDrops(true);
    FProgressTimer = new QTimer(this);
    FProgressTimer->setObjectName(QStringLiteral("ProgressTimer"));
    FProgressTimer->setInterval(kProgressIntervalMs);
    ConnectControls();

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

// The model stops the scans nobody can see any more.
TfrDrivesFrame::~TfrDrivesFrame() = default;

void TfrDrivesFrame::FillMissingSources()
{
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
    if (!FSources.RecordCounts)
        FSources.RecordCounts = [](const TFileIndex& aRecord) { return CountBelowStart(aRecord); };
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
        FSources.SaveScan = SaveScanExport;
}

QWidget* TfrDrivesFrame::BuildDriveList(QWidget* aParent)
{
    FDriveList = new QScrollArea(aParent);
    FDriveList->setObjectName(QStringLiteral("DriveList"));
    FDriveList->setWidgetResizable(true);
    FDriveList->setFrameShape(QFrame::NoFrame);
    FDriveList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FDriveList->viewport()->setAutoFillBackground(false);
    FDriveList->setFocusPolicy(Qt::NoFocus);
    FListContent = new QWidget(FDriveList);
    FListContent->setObjectName(QStringLiteral("DriveListContent"));
    FListLayout = new QVBoxLayout(FListContent);
    FListLayout->setContentsMargins(kListLeftMargin, 0, 0, 0);
    FListLayout->setSpacing(0);
    FListLayout->addStretch(1);
    FDriveList->setWidget(FListContent);
    return FDriveList;
}

QWidget* TfrDrivesFrame::BuildBottomBand(QWidget* aParent)
{
    // Bottom band: the two buttons and the size control in one row where they fit, else the size
    // control in a row above the buttons (LayOutBottomBand).
    FltBottom = new QWidget(aParent);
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
    return FltBottom;
}

void TfrDrivesFrame::BuildNotice()
{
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
}

void TfrDrivesFrame::BuildMenus()
{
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
    FmiScanRules = FPopupMenu->addAction(QStringLiteral("Scan rules..."));
    FmiScanRules->setObjectName(QStringLiteral("miScanRules"));

    FScanFolderMenu = new QMenu(this);
    FScanFolderMenu->setObjectName(QStringLiteral("ScanFolderMenu"));
    QAction* scanFolder = FScanFolderMenu->addAction(QStringLiteral("Scan Folder..."));
    scanFolder->setObjectName(QStringLiteral("miScanFolder"));
    QAction* openSaved = FScanFolderMenu->addAction(QStringLiteral("Open Saved Scan..."));
    openSaved->setObjectName(QStringLiteral("miOpenSavedScan"));
    FScanFolderMenu->addSeparator();
    QAction* rules = FScanFolderMenu->addAction(QStringLiteral("Scan rules..."));
    rules->setObjectName(QStringLiteral("miScanFolderRules"));
    connect(rules, &QAction::triggered, this, &TfrDrivesFrame::miScanRulesClick);
    connect(FScanFolderMenu, &QMenu::aboutToShow, this, [this] { TranslateMenuItems(FScanFolderMenu); });
    connect(scanFolder, &QAction::triggered, this, &TfrDrivesFrame::btnScanFolderClick);
    connect(openSaved, &QAction::triggered, this, &TfrDrivesFrame::miOpenSavedScanClick);
}

void TfrDrivesFrame::ConnectControls()
{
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
    connect(FmiScanRules, &QAction::triggered, this, &TfrDrivesFrame::miScanRulesClick);
    connect(FProgressTimer, &QTimer::timeout, this, &TfrDrivesFrame::ProgressTimerTimer);
}

// ---- Texts and layout -------------------------------------------------------------------------

void TfrDrivesFrame::UpdateTranslation()
{
    FScanFolderCaption = Tr("Scan Folder...");
    FManageFoldersCaption = Tr("Manage Default Folders...");
    // The entries and the size caption change language at once too, not on their next change.
    // A drive's kind was translated when it was read; the translation finds its key again.
    for (const auto& e : FEntries) {
        const TScanItemInfo& info = e->Model->Info;
        if (info.DriveInfo)
            e->Detail = QString::fromStdString(FormatSize(info.DriveInfo->TotalSpace) + " " +
                                               Translate(info.DriveInfo->Details));
        else if (e->Model->IsSaved())
            e->Caption = SavedScanCaption(*e->Model);
        else
            e->Caption = Tr("Folder");
        const TDriveDetailLine* line = e->Widget->DetailLine();
        e->Widget->SetTexts(e->Caption, line->Counts(), line->Warning(), line->Path(), line->WarningShort());
        ApplyItemStyle(*e);
    }
    tbFileSizeChange(); // lays the bottom band out again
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

void TfrDrivesFrame::hideEvent(QHideEvent* aEvent)
{
    // The user went to another screen while a rescan ran: it no longer takes them back to the
    // results. (A minimised window hides its screens too, but the user is still here.)
    if (!aEvent->spontaneous())
        FModel.ForgetReturns();
    TScreen::hideEvent(aEvent);
}
