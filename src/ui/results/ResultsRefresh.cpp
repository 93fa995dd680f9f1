// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen: scanning the folder on show again, in place.

#include "ui/results/ResultsFrame.h"

#include "engine/core/AppLog.h"
#include "engine/core/AppMessages.h"
#include "engine/scan/ScanProgressText.h"
#include "engine/scan/Scanner.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "platform/Platform.h"
#include "ui/kit/AppDialog.h"
#include "ui/kit/Tr.h"
#include "ui/results/ResultsFrameShared.h"

#include <QLabel>
#include <QTimer>

using namespace results_frame;

namespace {

constexpr int kRefreshPollMs = 50;

// Whether aPath is aFolder or lies below it (both keys).
bool InOrBelow(const std::string& aPath, const std::string& aFolder)
{
    return aPath == aFolder || KeyLiesBelow(aPath, aFolder);
}

} // namespace

void TfrResultsFrame::RefreshFolder()
{
    if (FRefresh || FElsewhere || !FScanInfo.Scanner || FModel.CurrentPath().empty())
        return;
    FRefreshFolder = ComparableFolderKey(FModel.CurrentPath());
    FRefresh = FScanInfo.Scanner->Refresh(FRefreshFolder);
    if (!FRefresh)
        return;
    AppLog().WriteLog("Rescanning the folder " + RemoveLongPathPrefix(FRefreshFolder), TLogLevel::All);
    FtxtUsed->setText(Tr("Rescanning..."));
    if (!FRefreshTimer) {
        FRefreshTimer = new QTimer(this);
        FRefreshTimer->setInterval(kRefreshPollMs);
        connect(FRefreshTimer, &QTimer::timeout, this, [this] { RefreshTick(); });
    }
    FRefreshTimer->start();
}

void TfrResultsFrame::RefreshTick()
{
    if (!FRefresh || !FRefresh->Idle())
        return;
    FRefreshTimer->stop();
    const std::shared_ptr<TScanner> refreshed = std::move(FRefresh);
    FRefresh.reset();
    if (!refreshed->ScanDone()) {
        // Out of file descriptors, stopped, or something else on the way to the folder: the old
        // totals stay.
        AppLog().WriteLog("The folder could not be scanned again: " + RemoveLongPathPrefix(FRefreshFolder),
                          TLogLevel::Errors);
        DisplayFolder(FModel.CurrentPath());
        if (refreshed->Failure() == TScanner::TFailure::sfWayBarred) {
            TAppDialogCheckState check = TAppDialogCheckState::dcsHidden;
            TAppDialog::ShowDialogEx(TMsgDlgType::mtWarning, ScanFailedText(refreshed->Failure()),
                                     WayBarredText(refreshed->WayBarred()), {"OK"}, 1, "", check, false);
        }
        return;
    }
    // Items collected in the refreshed folder may have changed or gone: they come back to the lists.
    std::vector<std::string> giveBack;
    for (const TCollectedItem& item : FModel.Collected())
        if (InOrBelow(ComparableFolderKey(item.Path), FRefreshFolder))
            giveBack.push_back(item.Path);
    for (const std::string& path : giveBack)
        FModel.Uncollect(path);
    FScanInfo.Scanner = refreshed;
    FModel.SetScanner(Weighed(refreshed));
    ForgetDiskChangesIn(FRefreshFolder); // scanned again: what was seen changed there is in the totals now
    RebuildComparison();
    SendAppMessage<TScanRefreshedMessage>(this, FScanInfo);
    UpdateCollected(); // shows the folder on show again, or its nearest ancestor with a total
    if (!FModel.FolderSize(FModel.CurrentPath()))
        ShowFolder(FModel.NearestCountedFolder(FModel.CurrentPath()));
}
