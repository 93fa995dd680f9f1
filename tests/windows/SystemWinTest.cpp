// SPDX-License-Identifier: GPL-3.0-or-later
// Drives, the firmware table and the system's descriptions, known folders, the administrator test
// and the shell's argument checks, as the Windows backend reads them from a wine prefix. The
// firmware table in the registry is the fixture's (fixtures/smbios.sh), its bare bytes in
// T:\winsys\smbios-table.bin.
#include "platform/Drives.h"
#include "platform/KnownFolderFacts.h"
#include "platform/Shell.h"
#include "platform/SystemFacts.h"
#include "platform/windows/WinString.h"
#include "windows/WinTestFiles.h"

#if QUARVEL_WINDOWS_ENGINE
#include "engine/drives/SmBiosInfo.h"
#include "engine/drives/SystemInfo.h"
#endif

#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace {

const std::string kFixture = QUARVEL_FIXTURE_DRIVE;
constexpr const char* kDocumentsId = "{FDD39AD0-238F-46AF-ADB4-6C85480369C7}";
constexpr const char* kMusicId = "{4BD8D571-6D19-48D3-BE97-422220080E43}";
constexpr const wchar_t* kSmBiosKey = L"SYSTEM\\CurrentControlSet\\Services\\mssmbios\\Data";

// This suite's own place on the fixture drive (made by fixtures/smbios.sh).
const std::string kOwnRoot = kFixture + "\\winsys";

// A folder of its own on the fixture drive, made afresh.
std::string FreshFolder(const std::string& aName)
{
    const std::string path = kOwnRoot + "\\" + aName;
    ::SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(Widen(path).c_str());
    ::CreateDirectoryW(Widen(path).c_str(), nullptr);
    return path;
}

// Runs aFn on a new thread (so that its COM state starts clean) and waits for it.
template <typename TFn>
void OnFreshThread(TFn aFn)
{
    std::thread(aFn).join();
}

const TKnownFolderCandidate* FindCandidate(const std::vector<TKnownFolderCandidate>& aList, const std::string& aGuid)
{
    const auto it = std::find_if(aList.begin(), aList.end(),
                                 [&](const TKnownFolderCandidate& c) { return c.Folder.GUID == aGuid; });
    return it == aList.end() ? nullptr : &*it;
}

std::string CurrentPathOf(const std::string& aGuid)
{
    std::string error;
    const auto candidates = ReadKnownFolderCandidates(error);
    const TKnownFolderCandidate* c = FindCandidate(candidates, aGuid);
    return c != nullptr && c->PathRead ? c->Folder.CurrentPath : std::string();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Drives

TEST(Drives, ListsThePrefixAndTheFixtureDriveInLetterOrder)
{
    std::string error = "stale";
    const std::vector<TDriveInfo> drives = ListDrives(error);
    EXPECT_EQ(error, "");
    std::vector<std::string> paths;
    for (const TDriveInfo& d : drives) {
        paths.push_back(d.Path);
        SCOPED_TRACE(d.Path);
        EXPECT_GT(d.TotalSpace, 0);
        EXPECT_GE(d.FreeSpace, 0);
        EXPECT_LE(d.FreeSpace, d.TotalSpace);
        EXPECT_LE(d.UsedSpace, d.TotalSpace);
        EXPECT_TRUE(d.Details.empty()); // the engine puts the kind in words
        ASSERT_EQ(d.Path.size(), 3u);
        // "label (X:)": wine's volumes have no label, so the caption is the letter alone.
        EXPECT_EQ(d.Caption, "(" + d.Path.substr(0, 2) + ")");
    }
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    EXPECT_NE(std::find(paths.begin(), paths.end(), "C:\\"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), kFixture + "\\"), paths.end());
    EXPECT_EQ(std::find(paths.begin(), paths.end(), "Z:\\"), paths.end());
    for (const TDriveInfo& d : drives)
        EXPECT_EQ(d.Kind, TDriveKind::dkFixed) << d.Path;
}

TEST(Drives, FindDriveTakesTheLetterOfAnyPathForm)
{
    const std::string letter = kFixture.substr(0, 1);
    const std::string lower(1, static_cast<char>(letter[0] - 'A' + 'a'));
    for (const std::string& path : {kFixture, kFixture + "\\", lower + ":\\sub\\folder", "\\\\?\\" + kFixture + "\\sub",
                                    "\\\\?\\" + lower + ":"}) {
        SCOPED_TRACE(path);
        const TDriveInfo d = FindDrive(path);
        EXPECT_EQ(d.Path, kFixture + "\\");
        EXPECT_EQ(d.Kind, TDriveKind::dkFixed);
        EXPECT_GT(d.TotalSpace, 0);
    }
    EXPECT_EQ(FindDrive("\\\\?\\c:\\windows").Path, "C:\\");
}

TEST(Drives, FindDriveGivesAnEmptyRecordForWhatIsNoDrive)
{
    // Q: is not mapped in the test prefix.
    for (const std::string& path :
         {std::string(), std::string("relative\\folder"), std::string("\\\\server\\share"),
          std::string("\\\\?\\UNC\\server\\share"), std::string("1:\\"), std::string("Q:\\"), std::string(":\\")}) {
        SCOPED_TRACE(path);
        const TDriveInfo d = FindDrive(path);
        EXPECT_EQ(d.Path, "");
        EXPECT_EQ(d.Caption, "");
        EXPECT_EQ(d.TotalSpace, 0);
        EXPECT_EQ(d.Kind, TDriveKind::dkUnknown);
    }
}

TEST(Drives, ProbesLeaveTheThreadsErrorModeAsTheyFoundIt)
{
    DWORD previous = 0;
    ASSERT_TRUE(::SetThreadErrorMode(0, &previous));
    std::string error;
    ListDrives(error);
    FindDrive("Q:\\");
    EXPECT_EQ(::GetThreadErrorMode(), 0u);
    ::SetThreadErrorMode(SEM_NOGPFAULTERRORBOX, nullptr);
    FindDrive(kFixture);
    EXPECT_EQ(::GetThreadErrorMode(), static_cast<DWORD>(SEM_NOGPFAULTERRORBOX));
    ::SetThreadErrorMode(previous, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The firmware table. One test, because it takes the registry value away for a while.

TEST(FirmwareTable, RegistryValueWithoutItsHeaderThenTheFirmwareService)
{
    const std::string expected = ReadAll(kOwnRoot + "\\smbios-table.bin");
    ASSERT_GT(expected.size(), 100u) << "fixtures/smbios.sh did not run";

    std::string bytes = "stale";
    EXPECT_FALSE(ReadFirmwareTable(bytes, "ignored root"));
    EXPECT_EQ(bytes, expected);

#if QUARVEL_WINDOWS_ENGINE
    TSmBiosInfo info;
    ReadSmBiosFromFirmware(info);
    ASSERT_TRUE(info.Valid);
    ASSERT_EQ(info.Bios.size(), 1u);
    EXPECT_EQ(info.Bios[0].Vendor, "Example Firmware");
    EXPECT_EQ(info.Bios[0].Version, "1.2.3");
    EXPECT_EQ(info.Bios[0].RomSize, 16 * 65536);
    EXPECT_TRUE(info.Bios[0].PCI_Bus && info.Bios[0].ISA_Bus && info.Bios[0].Socketed);
    const std::vector<std::pair<std::string, std::string>> sys = {{"uuid", "00112233445566778899AABBCCDDEEFF"},
                                                                  {"manufacturer", "Example Maker"},
                                                                  {"product", "Model 7"},
                                                                  {"version", "Rev A"},
                                                                  {"serial", "SN12345"},
                                                                  {"basemanufacturer", "Board Maker"},
                                                                  {"baseproduct", "Board X"},
                                                                  {"baseversion", "v2"},
                                                                  {"baseserial", "BSN-9"}};
    EXPECT_EQ(info.SysInfos, sys);
    ASSERT_EQ(info.Processors.CPUs.size(), 1u);
    EXPECT_EQ(info.Processors.CPUs[0].Manufacturer, "Example CPUs Inc");
    EXPECT_EQ(info.Processors.CPUs[0].Model, "Example CPU 9000");
    EXPECT_EQ(info.Processors.CPUs[0].Speed, 3000);
    EXPECT_EQ(info.Processors.MaxSupportedCPU, 4000);
    EXPECT_EQ(info.Memory.TotalMem, 8192u);
    ASSERT_EQ(info.MemoryBanks.size(), 1u);
    EXPECT_EQ(info.MemoryBanks[0].Locator, "DIMM A1");
    EXPECT_EQ(info.MemoryBanks[0].Model, "PN-8G");
    EXPECT_EQ(info.MemoryBanks[0].Speed, 3200);
    EXPECT_FALSE(info.IsLaptop);
#endif

    // The value's header tells the table's length; without a usable value the firmware-table
    // service answers (wine makes up a table of its own there, which starts with a BIOS
    // structure). The fixture's value is put back at the end.
    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSmBiosKey, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &key),
              ERROR_SUCCESS);
    std::vector<BYTE> saved(expected.size() + 64);
    DWORD size = static_cast<DWORD>(saved.size());
    ASSERT_EQ(::RegQueryValueExW(key, L"SMBiosData", nullptr, nullptr, saved.data(), &size), ERROR_SUCCESS);
    ASSERT_EQ(size, expected.size() + 8); // the RawSMBIOSData header and the table
    saved.resize(size);

    const auto withLength = [&](std::uint32_t aLength, std::size_t aTableBytes) {
        std::vector<BYTE> value(saved.begin(), saved.begin() + 8 + std::min(aTableBytes, expected.size()));
        for (int b = 0; b < 4; ++b)
            value[4 + b] = static_cast<BYTE>(aLength >> (8 * b));
        return value;
    };
    const std::uint32_t n = static_cast<std::uint32_t>(expected.size());
    struct TCase {
        const char* What;
        std::optional<std::vector<BYTE>> Value; // none: no value at all
        std::optional<std::string> Table;       // none: the firmware-table service's
    };
    const TCase cases[] = {
        {"a length short of the data", withLength(20, n), expected.substr(0, 20)},
        {"a length beyond the data", withLength(n + 1000, n - 6), expected.substr(0, n - 6)},
        {"a header alone", withLength(n, 0), std::nullopt},
        {"less than a header", std::vector<BYTE>(saved.begin(), saved.begin() + 5), std::nullopt},
        {"no value", std::nullopt, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Value)
            ASSERT_EQ(::RegSetValueExW(key, L"SMBiosData", 0, REG_BINARY, c.Value->data(),
                                       static_cast<DWORD>(c.Value->size())),
                      ERROR_SUCCESS);
        else
            ASSERT_EQ(::RegDeleteValueW(key, L"SMBiosData"), ERROR_SUCCESS);
        bytes = "stale";
        const TFileError e = ReadFirmwareTable(bytes);
        EXPECT_FALSE(e) << e.Code;
        if (c.Table) {
            EXPECT_EQ(bytes, *c.Table);
        } else {
            ASSERT_GE(bytes.size(), 4u);
            EXPECT_NE(bytes, expected);
            EXPECT_EQ(bytes[0], 0); // type 0, BIOS
            EXPECT_GE(static_cast<unsigned char>(bytes[1]), 4u);
        }
    }
    ::RegSetValueExW(key, L"SMBiosData", 0, REG_BINARY, saved.data(), static_cast<DWORD>(saved.size()));
    ::RegCloseKey(key);
    ReadFirmwareTable(bytes);
    EXPECT_EQ(bytes, expected); // the value is back
}

// ---------------------------------------------------------------------------------------------
// The system's descriptions through WMI

TEST(SystemFacts, WmiGivesTheFactsInTheLinuxFormAndLeavesComAsItWas)
{
    // A thread whose COM runs in the single-threaded model: WMI is still read, and COM stays on.
    OnFreshThread([] {
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        const TSystemFacts facts = ReadSystemFacts("ignored root");
        EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE); // still on
        ::CoUninitialize();
        ::CoUninitialize();

        // wine's WMI knows the processor, the memory and a few identity strings.
        EXPECT_NE(facts.CpuInfo.find("model name\t: "), std::string::npos) << facts.CpuInfo;
        EXPECT_EQ(facts.MemInfo.rfind("MemTotal:", 0), 0u) << facts.MemInfo;
        EXPECT_GT(std::strtoll(facts.MemInfo.c_str() + 9, nullptr, 10), 0);
        EXPECT_FALSE(facts.Dmi("sys_vendor").empty());
        std::set<std::string> names;
        for (const auto& [name, value] : facts.DmiId) {
            EXPECT_TRUE(names.insert(name).second) << name;
            EXPECT_FALSE(value.empty()) << name;
            EXPECT_EQ(value.find_first_of("\r\n"), value.size() - 1) << name; // one line, as sysfs
        }
        // A number array (the enclosure's types) reads as its first number only.
        if (const std::string type = facts.Dmi("chassis_type"); !type.empty()) {
            EXPECT_LT(std::strtol(type.c_str(), nullptr, 10), 256) << type;
        }
    });
    // A thread without COM has none afterwards.
    OnFreshThread([] {
        ReadSystemFacts();
        EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        ::CoUninitialize();
    });

#if QUARVEL_WINDOWS_ENGINE
    TSmBiosInfo info;
    ReadSmBiosFromSysfs(info);
    EXPECT_TRUE(info.Valid);
    EXPECT_FALSE(info.Processors.CPUs.empty());
    EXPECT_GT(info.Memory.TotalMem, 0u);
#endif
}

// ---------------------------------------------------------------------------------------------
// Known folders

TEST(KnownFolders, ListsTheSystemsFoldersWithDefinitions)
{
    std::vector<TKnownFolderInfo> all;
    OnFreshThread([&] {
        all = GetAllKnownFolders();
        // COM was on for the call only.
        EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ::CoUninitialize();
    });
    EXPECT_GT(all.size(), 50u); // wine defines about 100
    std::set<std::string> ids;
    for (const TKnownFolderInfo& f : all) {
        EXPECT_TRUE(ids.insert(f.GUID).second) << f.GUID;
        EXPECT_EQ(f.GUID.size(), 38u);
        EXPECT_TRUE(f.DisplayName.empty() && f.CurrentPath.empty());
        EXPECT_GE(f.Definition.Category, kfcVirtual);
        EXPECT_LE(f.Definition.Category, kfcPerUser);
    }
    const auto documents = std::find_if(all.begin(), all.end(), [](const auto& f) { return f.GUID == kDocumentsId; });
    ASSERT_NE(documents, all.end());
    EXPECT_EQ(documents->Definition.Name, "Personal");
    EXPECT_EQ(documents->Definition.Category, kfcPerUser);
    EXPECT_EQ(documents->Definition.TypeID.size(), 38u);
}

TEST(KnownFolders, CandidatesCarryPathsAndWhatTheSystemSaysOfThem)
{
    std::string error = "stale";
    std::vector<TKnownFolderCandidate> candidates;
    OnFreshThread([&] {
        // On a thread that already runs COM single-threaded, as the UI thread does.
        ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        candidates = ReadKnownFolderCandidates(error);
        EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        ::CoUninitialize();
        ::CoUninitialize();
    });
    EXPECT_EQ(error, "");
    EXPECT_GT(candidates.size(), 50u);
    const TKnownFolderCandidate* documents = FindCandidate(candidates, kDocumentsId);
    ASSERT_NE(documents, nullptr);
    EXPECT_TRUE(documents->Opens);
    ASSERT_TRUE(documents->PathRead);
    const std::string& path = documents->Folder.CurrentPath;
    EXPECT_EQ(path.substr(path.size() - 10), "\\Documents") << path;
    EXPECT_EQ(documents->Folder.Definition.Name, "Personal");
    // wine's GetRedirectionCapabilities is a stub that denies everything (Windows gives 1 for
    // Documents); the value is handed up as the system gave it.
    RecordProperty("DocumentsRedirectionCapabilities", std::to_string(documents->RedirectionCapabilities));
    EXPECT_NE(documents->RedirectionCapabilities, 0u);

    // A virtual folder has no path.
    const TKnownFolderCandidate* internet = FindCandidate(candidates, "{4D9F7874-4E0C-4904-967B-40B0D20C3E4B}");
    ASSERT_NE(internet, nullptr);
    EXPECT_EQ(internet->Folder.Definition.Category, kfcVirtual);
    EXPECT_FALSE(internet->PathRead);
}

TEST(KnownFolders, DisplayNameFromTheShellItemElseThePath)
{
    TKnownFolderInfo documents;
    documents.GUID = kDocumentsId;
    EXPECT_EQ(ShellDisplayName(documents), "Documents");

    // No known folder by that identifier: the shell names the path.
    TKnownFolderInfo folder;
    folder.GUID = "not a guid";
    folder.CurrentPath = FreshFolder("Shell Name");
    EXPECT_EQ(ShellDisplayName(folder), "Shell Name");
    folder.CurrentPath = "\\\\?\\" + folder.CurrentPath;
    EXPECT_EQ(ShellDisplayName(folder), "Shell Name");
    folder.CurrentPath.clear();
    EXPECT_EQ(ShellDisplayName(folder), "");
}

TEST(KnownFolders, HiddenDirectoryMeansAnExistingDirectoryWithTheHiddenBit)
{
    const std::string plain = FreshFolder("visible dir");
    const std::string hidden = FreshFolder("hidden dir");
    ASSERT_TRUE(::SetFileAttributesW(Widen(hidden).c_str(), FILE_ATTRIBUTE_HIDDEN));
    const std::string file = plain + "\\hidden file";
    HANDLE h =
        ::CreateFileW(Widen(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);

    EXPECT_TRUE(IsHiddenDirectory(hidden));
    EXPECT_FALSE(IsHiddenDirectory(plain));
    EXPECT_FALSE(IsHiddenDirectory(file));
    EXPECT_FALSE(IsHiddenDirectory(plain + "\\missing"));
    EXPECT_FALSE(IsHiddenDirectory(""));
    ::SetFileAttributesW(Widen(hidden).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(KnownFolders, UserIsAnAdministratorUnderWine) { EXPECT_TRUE(IsUserAdmin()); }

TEST(KnownFolders, MoveRefusesWhatCannotBeRightBeforeAskingTheSystem)
{
    const TRelocateResult badId = MoveKnownFolder("Documents", krfWithUi, kOwnRoot + "\\x");
    EXPECT_EQ(badId.Outcome, TRelocateOutcome::roSystemError);
    EXPECT_FALSE(badId.SystemText.empty());

    const std::string documents = CurrentPathOf(kDocumentsId);
    ASSERT_FALSE(documents.empty());
    // Contents moved into a folder inside themselves: refused, nothing asked.
    const TRelocateResult inside =
        MoveKnownFolder(kDocumentsId, krfWithUi | krfCopyContents | krfDeleteSourceContents, documents + "\\Sub");
    EXPECT_EQ(inside.Outcome, TRelocateOutcome::roTargetInside);
    // Onto itself (letter case and a trailing separator aside): nothing to do.
    std::string same = documents + "\\";
    std::transform(same.begin(), same.end(), same.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
    const TRelocateResult itself =
        MoveKnownFolder(kDocumentsId, krfWithUi | krfCopyContents | krfDeleteSourceContents, same);
    EXPECT_EQ(itself.Outcome, TRelocateOutcome::roMoved) << itself.SystemText;
    EXPECT_EQ(CurrentPathOf(kDocumentsId), documents);
}

TEST(KnownFolders, RedirectIsReportedWithTheSystemsOutcome)
{
    // An identifier the system does not know: the system's failure and its text.
    const TRelocateResult unknown =
        MoveKnownFolder("{00000000-0000-0000-0000-0000000000AB}", krfWithUi, FreshFolder("unknown target"));
    EXPECT_EQ(unknown.Outcome, TRelocateOutcome::roSystemError);
    EXPECT_FALSE(unknown.SystemText.empty());

    // Music to a folder on the fixture drive and back. wine's Redirect answers S_OK; whether its
    // GetPath follows depends on the folder, so the path is recorded, not required.
    const std::string original = CurrentPathOf(kMusicId);
    ASSERT_FALSE(original.empty());
    const std::string target = FreshFolder("music moved");
    const TRelocateResult moved = MoveKnownFolder(kMusicId, krfWithUi, target);
    RecordProperty("MusicAfterRedirect", CurrentPathOf(kMusicId));
    const TRelocateResult back = MoveKnownFolder(kMusicId, krfWithUi, original);
    EXPECT_TRUE(moved.Succeeded()) << moved.SystemText;
    EXPECT_TRUE(back.Succeeded()) << back.SystemText;
    EXPECT_EQ(CurrentPathOf(kMusicId), original);
}

// ---------------------------------------------------------------------------------------------
// Shell hand-offs: only what is decided before anything is started (an Explorer window would
// stay behind in the prefix).

TEST(Shell, AnEmptyPathFailsAtOnceAndTheCallbackIsNeverCalled)
{
    std::atomic<int> calls{0};
    const TShellDone count = [&](const TShellResult&) { ++calls; };
    for (const TShellResult& r : {OpenInExplorer("", count), ShowProperties("", count), OpenFile("", count)}) {
        EXPECT_FALSE(r.Ok);
        EXPECT_FALSE(r.Reason.empty());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(calls.load(), 0);
}

TEST(Shell, AMissingItemIsAFinalOutcomeToldOnceOnAnotherThread)
{
    struct TOutcomes {
        std::atomic<int> Calls{0};
        std::atomic<bool> AnyOk{false};
        std::atomic<bool> AnyWithoutReason{false};
        std::atomic<bool> OnCallingThread{false};
    };
    auto outcomes = std::make_shared<TOutcomes>();
    const std::thread::id caller = std::this_thread::get_id();
    const TShellDone done = [outcomes, caller](const TShellResult& r) {
        outcomes->AnyOk = outcomes->AnyOk || r.Ok;
        outcomes->AnyWithoutReason = outcomes->AnyWithoutReason || r.Reason.empty();
        outcomes->OnCallingThread = outcomes->OnCallingThread || std::this_thread::get_id() == caller;
        ++outcomes->Calls;
    };
    // No Explorer window can come of these: the item is not there (the open-with chooser is
    // offered only for a file without a program, not for a missing one).
    const std::string missing = "\\\\?\\" + kOwnRoot + "\\no such folder\\nothing.txt";
    EXPECT_TRUE(ShowProperties(missing, done).Ok);
    EXPECT_TRUE(OpenFile(missing, done).Ok);
    for (int i = 0; i < 300 && outcomes->Calls < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // a second call would come now
    EXPECT_EQ(outcomes->Calls.load(), 2);
    EXPECT_FALSE(outcomes->AnyOk);
    EXPECT_FALSE(outcomes->AnyWithoutReason);
    EXPECT_FALSE(outcomes->OnCallingThread);
}
