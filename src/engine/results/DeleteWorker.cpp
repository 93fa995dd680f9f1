// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/results/DeleteWorker.h"

#include "engine/results/DeleteReport.h"
#include "engine/results/ResultsModel.h"
#include "platform/FileDeletion.h"
#include "platform/FsRedirectionGuard.h"
#include "platform/PathUtil.h"
#include "platform/Trash.h"

#include <cerrno>
#include <exception>
#include <utility>

TDeleteWorker::TDeleteWorker(std::vector<TDeleteItem> aItems, TDeleteMode aMode)
    : FItems(std::move(aItems)),
      FMode(aMode)
{}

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
    Log([this] { LogDeleteRequest(FItems, FMode); });
    {
        const TFsRedirectionOff redirection; // off for the worker's thread exactly while the run goes
        try {
            FEnd = TDeleteEnd::deCompleted;
            for (const TDeleteItem& item : FItems) {
                if (StopRequested() ||
                    (FMode == TDeleteMode::dmTrash ? TrashItem(item) : DeleteItem(item)) == TStep::Stop) {
                    FEnd = TDeleteEnd::deStopped;
                    break;
                }
            }
        } catch (const std::exception&) {
            // Out of memory for a huge listing: the run ends where it was, nothing half-counted.
            FEnd = TDeleteEnd::deAborted;
        }
    }
    Log([this] { LogDeleteResult(FMode, FEnd, FCounters, FFailures, FDroppedFailures); });
}

template <typename TWrite>
void TDeleteWorker::Log(const TWrite& aWrite) const
{
    if (!FLogging)
        return;
    try {
        aWrite();
    } catch (const std::exception&) {
        // No memory for the entry: the run itself is not touched by its log.
    }
}

TDeleteWorker::TStep TDeleteWorker::DeleteItem(const TDeleteItem& aItem)
{
    TDeletionFolder folder;
    TDeletionFolder holder;
    std::string name;
    errno = 0; // what an unreachable path leaves here is its reason (0: none known)
    switch (OpenCollectedItem(aItem.Path, folder, holder, name)) {
    case TCollectedKind::ckMissing: return TStep::Next; // gone since it was collected: nothing to do or count
    case TCollectedKind::ckFile:
        if (aItem.IsFolder) {
            CountError(aItem.Path, TDeleteFailureKind::dfBecameFile);
            return TStep::Next;
        }
        return DeleteOneFile(holder, {}, name, aItem.Path) == TStep::Stop ? TStep::Stop : TStep::Next;
    case TCollectedKind::ckFolder:
        if (!aItem.IsFolder) {
            CountError(aItem.Path, TDeleteFailureKind::dfBecameFolder);
            return TStep::Next;
        }
        return EmptyFolder(folder, aItem.Path) == TStep::Stop ? TStep::Stop : TStep::Next;
    case TCollectedKind::ckLink: CountError(aItem.Path, TDeleteFailureKind::dfLink); return TStep::Next;
    case TCollectedKind::ckOtherMount: CountError(aItem.Path, TDeleteFailureKind::dfOtherMount); return TStep::Next;
    case TCollectedKind::ckUnreachable:
        CountError(aItem.Path, TDeleteFailureKind::dfUnreachable, errno);
        return TStep::Next;
    }
    return TStep::Next;
}

TDeleteWorker::TStep TDeleteWorker::TrashItem(const TDeleteItem& aItem)
{
    if (FBeforeFile)
        FBeforeFile(aItem.Path);
    if (StopRequested())
        return TStep::Stop;
    const TTrashResult result = MoveToTrash(aItem.Path, aItem.IsFolder);
    switch (result.Outcome) {
    case TTrashOutcome::toTrashed:
        ++FCounters.FTotal;
        ++FCounters.FSuccess;
        FCounters.FBytes += aItem.Size;
        ReportIfDue();
        break;
    case TTrashOutcome::toMissing: break; // gone already, perhaps with a collected folder above it
    case TTrashOutcome::toKindChanged:
        CountError(aItem.Path, aItem.IsFolder ? TDeleteFailureKind::dfBecameFile : TDeleteFailureKind::dfBecameFolder);
        break;
    case TTrashOutcome::toLink: CountError(aItem.Path, TDeleteFailureKind::dfLink); break;
    case TTrashOutcome::toOtherMount: CountError(aItem.Path, TDeleteFailureKind::dfOtherMount); break;
    case TTrashOutcome::toNoTrash: CountError(aItem.Path, TDeleteFailureKind::dfNoTrash, result.Code); break;
    case TTrashOutcome::toFailed: CountError(aItem.Path, TDeleteFailureKind::dfTrash, result.Code); break;
    }
    return TStep::Next;
}

TDeleteWorker::TStep TDeleteWorker::EmptyFolder(const TDeletionFolder& aFolder, const std::string& aPath)
{
    std::vector<TDeletionEntry> entries;
    int error = 0;
    if (!aFolder.List(entries, error)) {
        // What was listed before the failure is not trusted to be the whole folder: left as it is.
        CountError(aPath, TDeleteFailureKind::dfFolderUnreadable, error);
        return TStep::LeaveFolder;
    }
    // Its own files first, then the folders below, each in listing order.
    for (const TDeletionEntry& entry : entries) {
        if (entry.FFolder)
            continue;
        if (const TStep step = DeleteOneFile(aFolder, aPath, entry.FName, ChildPath(aPath, entry.FName));
            step != TStep::Next)
            return step;
    }
    for (const TDeletionEntry& entry : entries) {
        if (!entry.FFolder)
            continue;
        if (StopRequested())
            return TStep::Stop;
        if (!aFolder.StillInPlace()) {
            CountError(aPath, TDeleteFailureKind::dfFolderMoved);
            return TStep::LeaveFolder;
        }
        const std::string subPath = ChildPath(aPath, entry.FName);
        TDeletionFolder sub;
        errno = 0;
        switch (aFolder.OpenSubFolder(entry.FName, sub)) {
        case TSubFolderOpen::soFolder:
            if (EmptyFolder(sub, subPath) == TStep::Stop)
                return TStep::Stop;
            break;
        case TSubFolderOpen::soNotFolder:
            // A file or a link took the folder's place: it is an entry of this folder like any file.
            if (const TStep step = DeleteOneFile(aFolder, aPath, entry.FName, subPath); step != TStep::Next)
                return step;
            break;
        case TSubFolderOpen::soOtherMount: break; // another file system: not entered, as the scan did not enter it
        case TSubFolderOpen::soMissing: CountError(subPath, TDeleteFailureKind::dfFolderMoved); break;
        case TSubFolderOpen::soFailed: CountError(subPath, TDeleteFailureKind::dfFolderUnreadable, errno); break;
        }
    }
    return TStep::Next;
}

TDeleteWorker::TStep TDeleteWorker::DeleteOneFile(const TDeletionFolder& aFolder, const std::string& aFolderPath,
                                                  const std::string& aName, const std::string& aPath)
{
    if (FBeforeFile)
        FBeforeFile(aName);
    if (StopRequested())
        return TStep::Stop;
    // Between two files the folder must still be where it was collected; once it has been moved
    // away, its files are no longer the collected ones.
    if (!aFolder.StillInPlace()) {
        CountError(aFolderPath, TDeleteFailureKind::dfFolderMoved);
        return TStep::LeaveFolder;
    }
    ++FCounters.FTotal;
    std::int64_t bytes = 0;
    if (const int error = aFolder.DeleteEntry(aName, bytes); error == 0) {
        ++FCounters.FSuccess;
        FCounters.FBytes += bytes;
    } else {
        ++FCounters.FErrors;
        KeepFailure(aPath, TDeleteFailureKind::dfFile, error);
    }
    ReportIfDue();
    return TStep::Next;
}

void TDeleteWorker::CountError(std::string aPath, TDeleteFailureKind aKind, int aCode)
{
    ++FCounters.FTotal;
    ++FCounters.FErrors;
    KeepFailure(std::move(aPath), aKind, aCode);
    ReportIfDue();
}

void TDeleteWorker::KeepFailure(std::string aPath, TDeleteFailureKind aKind, int aCode)
{
    if (FFailures.size() < kMaxKeptDeleteFailures)
        FFailures.push_back({std::move(aPath), aKind, aCode});
    else
        ++FDroppedFailures;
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
