// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen's list: an entry widget for each of the model's entries, drives listed at
// creation, folders added by "Scan Folder...", by another screen or by a drop, and the notice
// that says why a folder was not added.
#include "ui/drives/DrivesFrame.h"

#include "engine/core/AppMessages.h"
#include "engine/core/TranslationSupport.h"
#include "engine/scan/FormatSize.h"
#include "platform/Platform.h"
#include "ui/drives/DrivesFrameLayout.h"
#include "ui/drives/DrivesWidgets.h"
#include "ui/kit/PathIcon.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiTranslation.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace drivesframe;

// Finds the entry whose widget is aItem by a linear search of FEntries. It returns null for a null
// item or for a widget no longer listed, so a handler given a stale item does nothing.
TfrDrivesFrame::TEntry* TfrDrivesFrame::FindEntry(const TDriveListItem* aItem) const
{
    if (!aItem)
        return nullptr;
    for (const auto& e : FEntries)
        if (e->Widget == aItem)
            return e.get();
    return nullptr;
}

// Finds the entry that shows aModel, or null if no entry holds it. AddFolderEntry dereferences the
// result for a folder the model reports as already listed, so every model entry needs a view.
TfrDrivesFrame::TEntry* TfrDrivesFrame::ViewOf(const TDriveEntry* aModel) const
{
    for (const auto& e : FEntries)
        if (e->Model == aModel)
            return e.get();
    return nullptr;
}

// aIndex is a position in FEntries, top to bottom. at() throws std::out_of_range for an index
// outside the list.
const TScanItemInfo& TfrDrivesFrame::EntryInfo(int aIndex) const
{
    return FEntries.at(static_cast<std::size_t>(aIndex))->Model->Info;
}

std::int32_t TfrDrivesFrame::EntryBusyIndex(int aIndex) const
{
    return FEntries.at(static_cast<std::size_t>(aIndex))->Model->Busy.Index;
}

TDriveListItem* TfrDrivesFrame::EntryWidget(int aIndex) const
{
    return FEntries.at(static_cast<std::size_t>(aIndex))->Widget;
}

// Builds the widget inside FListContent, wires its buttons to this frame and records the pair.
// FModel owns the model entry and TEntry only points to it. The returned reference stays valid
// until RemoveEntry erases that entry.
TfrDrivesFrame::TEntry& TfrDrivesFrame::AppendEntry(TDriveEntry& aModel, const QString& aCaption,
                                                    const QString& aDetail, const QPixmap& aImage)
{
    auto* item = new TDriveListItem(FListContent);
    item->SetTexts(aCaption, aDetail, QString(), QString::fromStdString(aModel.PathText));
    item->SetImage(aImage);
    connect(item, &TDriveListItem::ScanClicked, this, &TfrDrivesFrame::ScanButtonClick);
    connect(item, &TDriveListItem::CancelClicked, this, &TfrDrivesFrame::CancelButtonClick);
    connect(item, &TDriveListItem::PopupClicked, this, &TfrDrivesFrame::PopupButtonClick);
    // The bar's margins are in pixels of its width, which follows the entry's.
    connect(item, &TDriveListItem::BarResized, this, [this](TDriveListItem* aItem) {
        // FindEntry guards against a resize signal from a widget whose entry is already gone. A
        // busy entry redraws its scan bar, and an idle drive redraws its used-space bar.
        if (TEntry* entry = FindEntry(aItem)) {
            if (GetEntryLook(entry->Model->Info).Busy)
                DrawScanProgress(*entry);
            else if (entry->Model->Info.DriveInfo)
                DrawUsedSpace(*entry);
        }
    });
    // The entry's labels get texts already passed through Tr, or names and paths, so they are
    // marked to be left alone by the translation pass.
    for (QLabel* label : item->findChildren<QLabel*>())
        SetNoTranslate(label, true);
    FListLayout->insertWidget(FListLayout->count() - 1, item); // before the closing stretch
    item->show(); // now, not on the layout's next pass: a new entry is scrolled to at once
    // Each TEntry sits behind a unique_ptr, so pointers and references to it survive the vector
    // growing.
    FEntries.push_back(std::make_unique<TEntry>(TEntry{&aModel, item, aCaption, aDetail}));
    TEntry& entry = *FEntries.back();
    // Styled only after it is in FEntries, and then the tab chain is rebuilt to take in the new
    // buttons.
    ApplyItemStyle(entry);
    UpdateTabOrder();
    return entry;
}

// Each call to setTabOrder puts its second widget after its first. Chaining neighbours builds the
// whole sequence: two entries give 6 entry widgets plus 4 band widgets, so 9 calls.
void TfrDrivesFrame::UpdateTabOrder()
{
    // Tab goes as the eye reads: the entries from the top, then the bottom band.
    std::vector<QWidget*> order;
    for (const auto& e : FEntries)
        for (QWidget* w :
             {static_cast<QWidget*>(e->Widget->ScanButton()), static_cast<QWidget*>(e->Widget->PopupButton()),
              static_cast<QWidget*>(e->Widget->CancelButton())})
            order.push_back(w);
    for (QWidget* w : {static_cast<QWidget*>(FbtnScanFolder), static_cast<QWidget*>(FbtnScanFolderMenu),
                       static_cast<QWidget*>(FbtnManageFolders), static_cast<QWidget*>(FtbFileSize)})
        order.push_back(w);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// A null from AddDrive means the model did not add that drive, and no widget is made for it. The
// detail line is the formatted total size followed by the drive's details.
void TfrDrivesFrame::FillDriveList()
{
    std::vector<TDriveInfo> drives;
    try {
        drives = FSources.Drives();
    } catch (...) {
        drives.clear(); // drives that cannot be read are not listed
    }
    for (const TDriveInfo& d : drives) {
        TDriveEntry* added = FModel.AddDrive(d);
        if (!added)
            continue;
        QPixmap image;
        GetDriveIcon(d.Kind, image);
        AppendEntry(*added, QString::fromStdString(d.Caption),
                    QString::fromStdString(FormatSize(d.TotalSpace) + " " + d.Details), image);
    }
}

// FPopupEntry is cleared so a menu action never looks up a deleted widget. The widget leaves the
// layout and is hidden at once. It is deleted only later, because this can run inside its own
// button's signal. aEntry dangles after erase_if, so the file-size lock is updated last, from the
// remaining entries.
void TfrDrivesFrame::RemoveEntry(TEntry* aEntry)
{
    if (FPopupEntry == aEntry->Widget)
        FPopupEntry = nullptr;
    TDriveListItem* item = aEntry->Widget;
    FListLayout->removeWidget(item);
    item->hide();
    item->deleteLater();
    FModel.Remove(aEntry->Model);
    std::erase_if(FEntries, [aEntry](const auto& e) { return e.get() == aEntry; });
    UpdateFileSizeLock();
}

// Places the notice over the part of the list that is visible in this frame: centred across it and
// kNoticeMargin above its bottom. With 400 visible pixels the cap is 376. A 250-pixel line stays
// one line at 250, while a 500-pixel line is wrapped to 376. Starting the timer again restarts it
// for each new notice.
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
    // heightForWidth gives no positive height for some labels, so the size hint's height is used
    // then.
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
    // sendEvent delivers the request now rather than queueing it, so ensureWidgetVisible already
    // sees the enlarged scroll range.
    QEvent request(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(FDriveList, &request); // sizes the list's content to the entries
    FDriveList->ensureWidgetVisible(aItem, 0, 0);
}

// A false result from PickFolders means no folders were chosen. Empty picks are skipped, and only
// the last entry added or already listed is scrolled to.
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

// A folder already listed gets a notice and returns its existing entry instead of a second one.
// The notice tells a folder that is a listed drive apart from a folder listed as itself.
TfrDrivesFrame::TEntry& TfrDrivesFrame::AddFolderEntry(const std::string& aPicked)
{
    TFolderAdded how = TFolderAdded::faNew;
    TDriveEntry& entry = FModel.AddFolder(aPicked, how);
    if (how != TFolderAdded::faNew) {
        ShowNotice(how == TFolderAdded::faListedAsDrive ? Tr("This folder is a drive that is already in the list.")
                                                        : Tr("This folder is already in the list."));
        return *ViewOf(&entry);
    }
    QPixmap image;
    GetPathIcon(entry.Info.Path, image);
    return AppendEntry(entry, Tr("Folder"), QString(), image);
}

// An entry already mid-scan is left running. Any other entry, new or listed, is scanned from the
// start.
void TfrDrivesFrame::AddAndScanFolders(const std::vector<std::string>& aPaths)
{
    TDriveListItem* scrollTo = nullptr;
    for (const std::string& picked : aPaths) {
        if (picked.empty())
            continue;
        TEntry& entry = AddFolderEntry(picked);
        if (entry.Model->Info.Status != TScanItemStatus::isScanInProgress)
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

// Only a drop whose URLs are all local files is accepted. A mixed or empty drag is refused, so no
// drop event follows.
void TfrDrivesFrame::dragEnterEvent(QDragEnterEvent* aEvent)
{
    const QList<QUrl> urls = aEvent->mimeData()->hasUrls() ? aEvent->mimeData()->urls() : QList<QUrl>();
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& aUrl) { return aUrl.isLocalFile(); }))
        aEvent->acceptProposedAction();
}

// Folders become folder entries. Every other local file is handed to OpenSavedScans to be read as
// a saved scan.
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
    // The drop is accepted even when nothing is added. OpenSavedScans skips empty names and
    // scrolls to its own entries.
    aEvent->acceptProposedAction();
    if (scrollTo)
        ScrollToEntry(scrollTo);
    OpenSavedScans(files);
}
