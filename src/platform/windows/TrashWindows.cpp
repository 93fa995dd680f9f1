// SPDX-License-Identifier: GPL-3.0-or-later
// Move to Trash on Windows: the collected path is first reached the way the permanent deletion
// reaches it (platform/FileDeletion.h: one name at a time, no reparse point followed), and only a
// file or plain folder of the collected kind goes on. It is then handed to the shell's
// IFileOperation, which moves it into the Recycle Bin of its own volume. The shell destroys an
// item it cannot recycle (a drive without a Recycle Bin, an item too large for it) without asking
// when no confirmation is wanted, so a progress sink refuses every deletion that the shell does
// not announce as a recycling one: such an item stays where it is (toNoTrash, Code ENOSYS). The
// shell finds the item again by its path (its ordinary form, else the long one); the check before
// is what keeps links and mount points out.
#include "platform/Trash.h"

#include "platform/FileDeletion.h"
#include "platform/LongPath.h"
#include "platform/windows/WinCom.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <windows.h>

#include <shellapi.h>
#include <sherrors.h>
#include <shobjidl.h>

#include <cerrno>

namespace {

// The errno-style number closest to a failed shell call.
int ErrnoFromHResult(HRESULT aResult)
{
    switch (aResult) {
    case E_NOTIMPL: return ENOSYS;
    case E_OUTOFMEMORY: return ENOMEM;
    case E_ACCESSDENIED:
    case COPYENGINE_E_ACCESS_DENIED_SRC: return EACCES;
    case COPYENGINE_E_SHARING_VIOLATION_SRC: return EBUSY;
    case COPYENGINE_E_PATH_TOO_DEEP_SRC: return ENAMETOOLONG;
    case E_ABORT:
    case COPYENGINE_E_USER_CANCELLED:
    case COPYENGINE_E_CANCELLED: return ECANCELED;
    default: break;
    }
    if (HRESULT_FACILITY(aResult) == FACILITY_WIN32)
        return ErrnoFromWin32(HRESULT_CODE(aResult));
    return EIO;
}

// Watches the one deletion: refuses it unless the shell recycles it, and keeps what became of it.
// It lives on the stack of MoveToTrash, longer than the operation that holds it. (COM interfaces
// have no virtual destructor: an object is freed by its own Release, never through the interface.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class TRecycleSink final : public IFileOperationProgressSink {
public:
    bool FRefused = false;     // the shell meant to destroy the item: stopped
    bool FDone = false;        // the shell reported the deletion's end
    HRESULT FResult = S_OK;    // that end's result
    std::string FRecycledPath; // where the item lies in the Recycle Bin, when the shell tells it

    // IUnknown. Not counted: the object is not freed through Release.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID aId, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        if (IsEqualIID(aId, IID_IUnknown) || IsEqualIID(aId, IID_IFileOperationProgressSink)) {
            *aObject = static_cast<IFileOperationProgressSink*>(this);
            return S_OK;
        }
        *aObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD aFlags, IShellItem*) override
    {
        if (aFlags & TSF_DELETE_RECYCLE_IF_POSSIBLE)
            return S_OK;
        FRefused = true;
        return E_ABORT; // cancels this deletion and everything after it
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT aResult, IShellItem* aRecycled) override
    {
        FDone = true;
        FResult = aResult;
        TTaskString path;
        if (aRecycled != nullptr && SUCCEEDED(aRecycled->GetDisplayName(SIGDN_FILESYSPATH, path.Put())) && path)
            FRecycledPath = AddLongPathPrefix(Narrow(path.Get()));
        return S_OK;
    }

    // The rest of the operation is of no interest.
    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};
#pragma GCC diagnostic pop

TTrashResult Result(TTrashOutcome aOutcome, int aCode = 0) { return {aOutcome, aCode, {}}; }

TTrashResult Failed(HRESULT aResult) { return Result(TTrashOutcome::toFailed, ErrnoFromHResult(aResult)); }

// The item as the collected path now names it, checked against the kind that was collected.
TTrashOutcome CheckItem(const std::string& aPath, bool aIsFolder)
{
    // The handles are closed again at once: the shell moves the item by its path.
    TDeletionFolder folder;
    TDeletionFolder holder;
    std::string name;
    switch (OpenCollectedItem(aPath, folder, holder, name)) {
    case TCollectedKind::ckMissing: return TTrashOutcome::toMissing;
    case TCollectedKind::ckLink: return TTrashOutcome::toLink;
    case TCollectedKind::ckOtherMount: return TTrashOutcome::toOtherMount;
    case TCollectedKind::ckUnreachable: return TTrashOutcome::toFailed;
    case TCollectedKind::ckFile: return aIsFolder ? TTrashOutcome::toKindChanged : TTrashOutcome::toTrashed;
    case TCollectedKind::ckFolder: return aIsFolder ? TTrashOutcome::toTrashed : TTrashOutcome::toKindChanged;
    }
    return TTrashOutcome::toFailed;
}

// The shell's item for aPath: by its ordinary form, which the shell understands best, else by
// its long form.
HRESULT ShellItemOf(const std::string& aPath, TComPtr<IShellItem>& aItem)
{
    HRESULT result = ::SHCreateItemFromParsingName(Widen(RemoveLongPathPrefix(aPath)).c_str(), nullptr, IID_IShellItem,
                                                   aItem.PutVoid());
    if (FAILED(result))
        result = ::SHCreateItemFromParsingName(Widen(AddLongPathPrefix(aPath)).c_str(), nullptr, IID_IShellItem,
                                               aItem.PutVoid());
    return result;
}

bool StillThere(const std::string& aPath)
{
    return ::GetFileAttributesW(Widen(AddLongPathPrefix(aPath)).c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TTrashResult MoveToTrash(const std::string& aPath, bool aIsFolder)
{
    const TTrashOutcome checked = CheckItem(aPath, aIsFolder);
    if (checked == TTrashOutcome::toFailed)
        return Result(checked, EACCES);
    if (checked != TTrashOutcome::toTrashed)
        return Result(checked);

    const TComScope com(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    if (!com.Usable())
        return Failed(com.Result());
    TRecycleSink sink; // outlives the operation below
    TComPtr<IFileOperation> operation;
    HRESULT result =
        ::CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation, operation.PutVoid());
    if (FAILED(result))
        return Failed(result);
    // No window, no question; only the item itself (not the files the shell sees as belonging to
    // it); recycled where the volume allows it, and the sink stops it where it does not.
    result = operation->SetOperationFlags(FOF_NO_UI | FOF_ALLOWUNDO | FOF_NO_CONNECTED_ELEMENTS | FOFX_RECYCLEONDELETE |
                                          FOFX_EARLYFAILURE);
    if (FAILED(result))
        return Failed(result);
    TComPtr<IShellItem> item;
    result = ShellItemOf(aPath, item);
    if (FAILED(result))
        return !StillThere(aPath) ? Result(TTrashOutcome::toMissing) : Failed(result);
    // Without the sink nothing could stop the shell from destroying the item: no sink, no trashing.
    DWORD cookie = 0;
    result = operation->Advise(&sink, &cookie);
    if (FAILED(result))
        return Failed(result);
    result = operation->DeleteItem(item.Get(), nullptr);
    if (SUCCEEDED(result))
        result = operation->PerformOperations();
    BOOL aborted = FALSE;
    if (FAILED(operation->GetAnyOperationsAborted(&aborted)))
        aborted = FALSE;
    operation->Unadvise(cookie);
    operation.Reset();

    if (sink.FRefused || result == COPYENGINE_E_RECYCLE_BIN_NOT_FOUND ||
        (sink.FDone && sink.FResult == COPYENGINE_E_RECYCLE_BIN_NOT_FOUND))
        return Result(TTrashOutcome::toNoTrash, ENOSYS);
    if (sink.FDone && FAILED(sink.FResult))
        return Failed(sink.FResult);
    if (FAILED(result))
        return Failed(result);
    if (aborted)
        return Result(TTrashOutcome::toFailed, ECANCELED);
    if (StillThere(aPath))
        return Result(TTrashOutcome::toFailed, EIO);
    return {TTrashOutcome::toTrashed, 0, sink.FRecycledPath};
}
