// SPDX-License-Identifier: GPL-3.0-or-later
// Drives on Windows: the drive letters that hold a removable, fixed, network or RAM disk with a
// medium in it. Every probe runs with the system's critical-error boxes switched off for the
// calling thread, so that an empty card reader or a drive without a disc asks the user nothing.
#include "platform/Drives.h"
#include "platform/windows/WinString.h"

#include <windows.h>

#include <string_view>

namespace {

// The system's "insert a disk" and similar boxes off for the calling thread while the object lives.
class TNoCriticalErrorBoxes {
public:
    TNoCriticalErrorBoxes()
    {
        const DWORD current = ::GetThreadErrorMode();
        FRestore = ::SetThreadErrorMode(current | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &FPrevious) != 0;
    }
    TNoCriticalErrorBoxes(const TNoCriticalErrorBoxes&) = delete;
    TNoCriticalErrorBoxes& operator=(const TNoCriticalErrorBoxes&) = delete;
    ~TNoCriticalErrorBoxes()
    {
        if (FRestore)
            ::SetThreadErrorMode(FPrevious, nullptr);
    }

private:
    DWORD FPrevious = 0;
    bool FRestore = false;
};

// The drive letter that aPath starts with (plain, "\\?\" or "\\.\" form), upper case; 0 if the
// path does not start with a letter and a colon.
char DriveLetterOf(std::string_view aPath)
{
    if (aPath.size() >= 4 && (aPath.substr(0, 4) == "\\\\?\\" || aPath.substr(0, 4) == "\\\\.\\"))
        aPath.remove_prefix(4);
    if (aPath.size() < 2 || aPath[1] != ':')
        return 0;
    const char c = aPath[0];
    if (c >= 'a' && c <= 'z')
        return static_cast<char>(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

TDriveKind KindOf(UINT aType)
{
    switch (aType) {
    case DRIVE_REMOVABLE: return TDriveKind::dkRemovable;
    case DRIVE_FIXED: return TDriveKind::dkFixed;
    case DRIVE_REMOTE: return TDriveKind::dkNetwork;
    case DRIVE_RAMDISK: return TDriveKind::dkRamDisk;
    default: return TDriveKind::dkUnknown; // undetermined, no root directory, optical drive
    }
}

// The drive of letter aLetter, or an empty record when it cannot be described.
TDriveInfo DescribeDrive(char aLetter)
{
    const std::wstring root = {static_cast<wchar_t>(aLetter), L':', L'\\'};
    const TDriveKind kind = KindOf(::GetDriveTypeW(root.c_str()));
    if (kind == TDriveKind::dkUnknown)
        return {};

    TNoCriticalErrorBoxes quiet;
    // The cluster counts of GetDiskFreeSpaceW stop at 2^32 clusters and ignore the user's quota;
    // the byte counts are exact.
    ULARGE_INTEGER available{}, total{}, totalFree{};
    if (!::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree) || total.QuadPart == 0)
        return {};

    TDriveInfo info;
    info.Kind = kind;
    info.Path = std::string{aLetter, ':', '\\'};
    const auto clamp = [](ULONGLONG aValue) {
        return static_cast<std::int64_t>(aValue > 0x7FFFFFFFFFFFFFFFULL ? 0x7FFFFFFFFFFFFFFFULL : aValue);
    };
    info.TotalSpace = clamp(total.QuadPart);
    info.FreeSpace = clamp(available.QuadPart);
    info.UsedSpace = totalFree.QuadPart <= total.QuadPart ? clamp(total.QuadPart - totalFree.QuadPart) : 0;

    info.Caption = std::string{'(', aLetter, ':', ')'};
    wchar_t label[MAX_PATH + 1] = {};
    if (::GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0) &&
        label[0] != L'\0')
        info.Caption = Narrow(label) + " " + info.Caption;
    return info;
}

} // namespace

std::vector<TDriveInfo> ListDrives(std::string& aError)
{
    aError.clear();
    std::vector<TDriveInfo> drives;
    try {
        const DWORD mask = ::GetLogicalDrives();
        if (mask == 0) {
            aError = SystemErrorText(::GetLastError());
            return drives;
        }
        for (int i = 0; i < 26; ++i) {
            if ((mask & (1UL << i)) == 0)
                continue;
            TDriveInfo info = DescribeDrive(static_cast<char>('A' + i));
            if (info.TotalSpace > 0)
                drives.push_back(std::move(info));
        }
    } catch (const std::exception& e) {
        aError = e.what();
        drives.clear();
    }
    return drives;
}

TDriveInfo FindDrive(const std::string& aPath)
{
    try {
        const char letter = DriveLetterOf(aPath);
        return letter == 0 ? TDriveInfo{} : DescribeDrive(letter);
    } catch (const std::exception&) {
        return {};
    }
}
