// SPDX-License-Identifier: GPL-3.0-or-later
// Known folders on Windows: the system's known-folder manager lists them, tells what each may
// do and where it is, and relocates one. COM is switched on for the calling thread for the
// length of each call, and the manager is made afresh each time, so no interface outlives the
// apartment it was made in.
#include "platform/KnownFolderFacts.h"
#include "platform/windows/WinCom.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <set>
#include <string_view>

namespace {

// More would be a broken list.
constexpr UINT kMaxFolders = 65536;

std::string TaskText(const wchar_t* aText) { return aText != nullptr ? Narrow(aText) : std::string(); }

// The manager, or the reason it cannot be had.
HRESULT CreateManager(TComPtr<IKnownFolderManager>& aManager)
{
    return ::CoCreateInstance(CLSID_KnownFolderManager, nullptr, CLSCTX_INPROC_SERVER, IID_IKnownFolderManager,
                              aManager.PutVoid());
}

// The definition of aFolder copied into aInfo; false if it cannot be read.
bool ReadDefinition(IKnownFolder& aFolder, TKnownFolderInfo& aInfo)
{
    KNOWNFOLDER_DEFINITION def{};
    if (FAILED(aFolder.GetFolderDefinition(&def)))
        return false;
    TKnownFolderDef& d = aInfo.Definition;
    d.Category = static_cast<std::uint32_t>(def.category);
    d.Name = TaskText(def.pszName);
    d.Description = TaskText(def.pszDescription);
    d.RelativePath = TaskText(def.pszRelativePath);
    d.ParsingName = TaskText(def.pszParsingName);
    d.LocalizedName = TaskText(def.pszLocalizedName);
    d.Icon = TaskText(def.pszIcon);
    d.Attributes = def.dwAttributes;
    d.Flags = static_cast<std::uint32_t>(def.kfdFlags);
    d.TypeID = GuidText(def.ftidType);
    // What FreeKnownFolderDefinitionFields does; written out because not every SDK has it.
    for (wchar_t* text : {def.pszName, def.pszDescription, def.pszRelativePath, def.pszParsingName, def.pszTooltip,
                          def.pszLocalizedName, def.pszIcon, def.pszSecurity})
        ::CoTaskMemFree(text);
    return true;
}

// The identifiers the manager lists, each once (at most kMaxFolders); the call's result.
HRESULT FolderIds(IKnownFolderManager& aManager, std::vector<KNOWNFOLDERID>& aIds)
{
    KNOWNFOLDERID* ids = nullptr;
    UINT count = 0;
    const HRESULT hr = aManager.GetFolderIds(&ids, &count);
    if (SUCCEEDED(hr) && ids != nullptr) {
        // wine lists a few identifiers twice; each folder counts once, where it first appears.
        std::set<std::string> seen;
        for (UINT i = 0; i < count && aIds.size() < kMaxFolders; ++i)
            if (seen.emplace(reinterpret_cast<const char*>(&ids[i]), sizeof(KNOWNFOLDERID)).second)
                aIds.push_back(ids[i]);
    }
    ::CoTaskMemFree(ids);
    return hr;
}

// aPath with the long-path prefix the system's file calls need beyond MAX_PATH.
std::wstring FileCallPath(const std::string& aPath)
{
    std::wstring path = Widen(aPath);
    if (path.size() >= MAX_PATH && path.rfind(L"\\\\", 0) != 0 && path.size() > 2 && path[1] == L':')
        path = L"\\\\?\\" + path;
    return path;
}

// aPath without a "\\?\" prefix, as the shell takes paths.
std::string ShellPath(const std::string& aPath)
{
    if (aPath.rfind("\\\\?\\UNC\\", 0) == 0)
        return "\\\\" + aPath.substr(8);
    if (aPath.rfind("\\\\?\\", 0) == 0)
        return aPath.substr(4);
    return aPath;
}

// aPath made absolute and cleaned by the system, upper case, with a trailing backslash, so that
// "inside" can be told by a prefix; "" when the system cannot clean it.
std::wstring ComparablePath(const std::string& aPath)
{
    std::wstring full = FullPathName(Widen(ShellPath(aPath)));
    if (full.empty())
        return {};
    if (full.back() != L'\\')
        full += L'\\';
    ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    return full;
}

// A failure in the system's own words; the engine adds the translated frame around it.
TRelocateResult Failure(std::string aText, const std::string& aNewPath)
{
    TRelocateResult r;
    r.Outcome = TRelocateOutcome::roSystemError;
    r.SystemText = std::move(aText);
    r.NewPlace = aNewPath;
    return r;
}

TRelocateResult Outcome(TRelocateOutcome aOutcome, const std::string& aOldPlace, const std::string& aNewPath)
{
    TRelocateResult r;
    r.Outcome = aOutcome;
    r.OldPlace = aOldPlace;
    r.NewPlace = aNewPath;
    return r;
}

} // namespace

std::vector<TKnownFolderInfo> GetAllKnownFolders()
{
    std::vector<TKnownFolderInfo> all;
    try {
        TComScope com;
        TComPtr<IKnownFolderManager> manager;
        if (!com.Usable() || FAILED(CreateManager(manager)))
            return all;
        std::vector<KNOWNFOLDERID> ids;
        if (FAILED(FolderIds(*manager.Get(), ids)))
            return all;
        for (const KNOWNFOLDERID& id : ids) {
            TComPtr<IKnownFolder> folder;
            if (FAILED(manager->GetFolder(id, folder.Put())) || !folder)
                continue;
            TKnownFolderInfo info;
            if (!ReadDefinition(*folder.Get(), info))
                continue;
            info.GUID = GuidText(id);
            all.push_back(std::move(info));
        }
    } catch (const std::exception&) {
        all.clear();
    }
    return all;
}

bool IsUserAdmin()
{
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                    &administrators))
        return false;
    // No token: the calling thread's, else the process's.
    BOOL member = FALSE;
    const bool checked = ::CheckTokenMembership(nullptr, administrators, &member) != 0;
    ::FreeSid(administrators);
    return checked && member != FALSE;
}

std::vector<TKnownFolderCandidate> ReadKnownFolderCandidates(std::string& aError)
{
    aError.clear();
    std::vector<TKnownFolderCandidate> candidates;
    try {
        TComScope com;
        if (!com.Usable()) {
            aError = ComErrorText(com.Result());
            return candidates;
        }
        TComPtr<IKnownFolderManager> manager;
        if (const HRESULT hr = CreateManager(manager); FAILED(hr)) {
            aError = ComErrorText(hr);
            return candidates;
        }
        std::vector<KNOWNFOLDERID> ids;
        if (const HRESULT hr = FolderIds(*manager.Get(), ids); FAILED(hr)) {
            aError = ComErrorText(hr);
            return candidates;
        }
        for (const KNOWNFOLDERID& id : ids) {
            TKnownFolderCandidate c;
            c.Folder.GUID = GuidText(id);
            TComPtr<IKnownFolder> folder;
            if (FAILED(manager->GetFolder(id, folder.Put())) || !folder || !ReadDefinition(*folder.Get(), c.Folder)) {
                c.Opens = false;
                candidates.push_back(std::move(c));
                continue;
            }
            KF_REDIRECTION_CAPABILITIES caps = 0;
            if (SUCCEEDED(folder->GetRedirectionCapabilities(&caps)))
                c.RedirectionCapabilities = static_cast<std::uint32_t>(caps);
            TTaskString path;
            if (SUCCEEDED(folder->GetPath(KF_FLAG_DONT_UNEXPAND, path.Put())) && path) {
                c.Folder.CurrentPath = Narrow(path.Get());
                c.PathRead = true;
            }
            candidates.push_back(std::move(c));
        }
    } catch (const std::exception& e) {
        aError = e.what();
        candidates.clear();
    }
    return candidates;
}

bool IsHiddenDirectory(const std::string& aPath)
{
    if (aPath.empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(FileCallPath(aPath).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

std::string ShellDisplayName(const TKnownFolderInfo& aFolder)
{
    try {
        TComScope com;
        if (!com.Usable())
            return {};
        // The folder's own shell item first: it carries the name the desktop gives the folder.
        GUID id{};
        TComPtr<IKnownFolderManager> manager;
        TComPtr<IKnownFolder> folder;
        if (ParseGuid(aFolder.GUID, id) && SUCCEEDED(CreateManager(manager)) &&
            SUCCEEDED(manager->GetFolder(id, folder.Put())) && folder) {
            PIDLIST_ABSOLUTE list = nullptr;
            if (SUCCEEDED(folder->GetIDList(0, &list)) && list != nullptr) {
                TComPtr<IShellItem> item;
                TTaskString name;
                const bool named = SUCCEEDED(::SHCreateItemFromIDList(list, IID_IShellItem, item.PutVoid())) &&
                    SUCCEEDED(item->GetDisplayName(SIGDN_NORMALDISPLAY, name.Put())) && name;
                ::CoTaskMemFree(list);
                if (named && *name.Get() != L'\0')
                    return Narrow(name.Get());
            }
        }
        if (aFolder.CurrentPath.empty())
            return {};
        SHFILEINFOW info{};
        if (::SHGetFileInfoW(Widen(ShellPath(aFolder.CurrentPath)).c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) !=
            0)
            return Narrow(info.szDisplayName);
    } catch (const std::exception&) {}
    return {};
}

TRelocateResult MoveKnownFolder(const std::string& aGuid, std::uint32_t aFlags, const std::string& aNewPath,
                                const TMoveProgress& /*aProgress*/)
{
    // The system copies the contents itself and, with KF_REDIRECT_WITH_UI, shows its own progress.
    try {
        GUID id{};
        if (!ParseGuid(aGuid, id))
            return Failure(SystemErrorText(ERROR_INVALID_PARAMETER) + ": " + aGuid, aNewPath);
        const std::string target = ShellPath(aNewPath);
        if (target.empty())
            return Failure(SystemErrorText(ERROR_INVALID_PARAMETER), aNewPath);
        TComScope com;
        if (!com.Usable())
            return Failure(ComErrorText(com.Result()), aNewPath);
        TComPtr<IKnownFolderManager> manager;
        if (const HRESULT hr = CreateManager(manager); FAILED(hr))
            return Failure(ComErrorText(hr), aNewPath);

        // Moving the contents into a folder inside them would copy without end; moving a folder
        // onto itself has nothing to do (and must not delete the source contents).
        TComPtr<IKnownFolder> folder;
        TTaskString current;
        std::string oldPlace;
        if (SUCCEEDED(manager->GetFolder(id, folder.Put())) && folder && SUCCEEDED(folder->GetPath(0, current.Put())) &&
            current) {
            oldPlace = Narrow(current.Get());
            const std::wstring from = ComparablePath(oldPlace);
            const std::wstring to = ComparablePath(target);
            if (!from.empty() && from == to)
                return Outcome(TRelocateOutcome::roMoved, oldPlace, aNewPath);
            if ((aFlags & krfCopyContents) != 0 && !from.empty() && to.size() > from.size() && to.rfind(from, 0) == 0) {
                TRelocateResult r = Outcome(TRelocateOutcome::roTargetInside, oldPlace, aNewPath);
                r.Path = aNewPath;
                return r;
            }
        }

        TTaskString error;
        const HRESULT hr = manager->Redirect(id, nullptr, static_cast<KF_REDIRECT_FLAGS>(aFlags), Widen(target).c_str(),
                                             0, nullptr, error.Put());
        if (FAILED(hr)) {
            TRelocateResult r =
                Failure(error && *error.Get() != L'\0' ? Narrow(error.Get()) : ComErrorText(hr), aNewPath);
            r.OldPlace = oldPlace;
            return r;
        }
        return Outcome(TRelocateOutcome::roMoved, oldPlace, aNewPath);
    } catch (const std::exception& e) {
        return Failure(e.what(), aNewPath);
    }
}
