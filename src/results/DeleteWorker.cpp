// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DeleteWorker.h"

#include "platform/FileDeletion.h"
#include "platform/LongPath.h"

#include <exception>
#include <utility>

namespace {

// The redirection switch is off for the worker's thread exactly while the run goes.
class TRedirectionOff {
public:
    TRedirectionOff() { DisableFsRedirection(); }
    ~TRedirectionOff() { RestoreFsRedirection(); }
    TRedirectionOff(const TRedirectionOff&) = delete;
    TRedirectionOff& operator=(const TRedirectionOff&) = delete;
};

} // namespace

TDeleteWorker::TDeleteWorker(std::vector<std::string> aItems) : FItems(std::move(aItems)) {}

void TDeleteWorker::SetProgress(TProgress aProgress, std::chrono::milliseconds aInterval)
{
    FProgress = std::move(aProgress);
    FInterval = aInterval;
}

void TDeleteWorker::SetBeforeFileHook(TFileHook aHook) { FBeforeFile = std::move(aHook); }

void TDeleteWorker::DeleteItems()
{
    FStart = std::chrono::steady_clock::now();
    FLastUpdate = std::chrono::milliseconds(0);
    FEnd = TDeleteEnd::deNotRun;
    TRedirectionOff redirection;
    try {
        for (const std::string& item : FItems)
            if (!DeleteItem(item))
                return;
        FEnd = TDeleteEnd::deCompleted;
    } catch (const std::exception&) {
        // Out of memory for a huge listing: the run ends where it was, nothing half-counted.
        if (FEnd == TDeleteEnd::deNotRun)
            FEnd = TDeleteEnd::deListingFailed;
    }
}

bool TDeleteWorker::EndRun(TDeleteEnd aEnd)
{
    FEnd = aEnd;
    return false;
}

bool TDeleteWorker::DeleteItem(const std::string& aPath)
{
    if (StopRequested())
        return EndRun(TDeleteEnd::deStopped);
    TDeletionFolder folder;
    TDeletionFolder holder;
    std::string name;
    switch (OpenCollectedItem(aPath, folder, holder, name)) {
    case TCollectedKind::ckMissing: return true; // gone since it was collected: nothing to do, nothing to count
    case TCollectedKind::ckFile: return DeleteOneFile(holder, name);
    case TCollectedKind::ckFolder: return EmptyFolder(folder);
    case TCollectedKind::ckLink:
    case TCollectedKind::ckOtherMount:
    case TCollectedKind::ckUnreachable:
        // Not what was collected (a link or a mount in its place), or out of reach: left alone.
        CountError();
        return true;
    }
    return true;
}

bool TDeleteWorker::EmptyFolder(const TDeletionFolder& aFolder)
{
    std::vector<TDeletionEntry> entries;
    int error = 0;
    if (!aFolder.List(entries, error))
        return EndRun(TDeleteEnd::deListingFailed);
    // Its own files first, then the folders below, each in listing order.
    for (const TDeletionEntry& entry : entries)
        if (!entry.FFolder && !DeleteOneFile(aFolder, entry.FName))
            return false;
    for (const TDeletionEntry& entry : entries) {
        if (!entry.FFolder)
            continue;
        if (StopRequested())
            return EndRun(TDeleteEnd::deStopped);
        if (!aFolder.StillInPlace())
            return EndRun(TDeleteEnd::deFolderMoved);
        TDeletionFolder sub;
        switch (aFolder.OpenSubFolder(entry.FName, sub)) {
        case TSubFolderOpen::soFolder:
            if (!EmptyFolder(sub))
                return false;
            break;
        case TSubFolderOpen::soNotFolder:
            // A file or a link took the folder's place: it is an entry of this folder like any file.
            if (!DeleteOneFile(aFolder, entry.FName))
                return false;
            break;
        case TSubFolderOpen::soOtherMount: break; // another file system: not entered, as the scan did not enter it
        case TSubFolderOpen::soMissing:
        case TSubFolderOpen::soFailed: return EndRun(TDeleteEnd::deListingFailed);
        }
    }
    return true;
}

bool TDeleteWorker::DeleteOneFile(const TDeletionFolder& aFolder, const std::string& aName)
{
    if (FBeforeFile)
        FBeforeFile(aName);
    if (StopRequested())
        return EndRun(TDeleteEnd::deStopped);
    // Between two files the folder must still be where it was collected; once it has been moved
    // away, its files are no longer the collected ones.
    if (!aFolder.StillInPlace())
        return EndRun(TDeleteEnd::deFolderMoved);
    ++FCounters.FTotal;
    if (aFolder.DeleteEntry(aName) == 0)
        ++FCounters.FSuccess;
    else
        ++FCounters.FErrors;
    ReportIfDue();
    return true;
}

void TDeleteWorker::CountError()
{
    ++FCounters.FTotal;
    ++FCounters.FErrors;
    ReportIfDue();
}

void TDeleteWorker::ReportIfDue()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart);
    if (elapsed <= FLastUpdate + FInterval)
        return;
    if (FProgress)
        FProgress(FCounters);
    FLastUpdate = elapsed;
}
