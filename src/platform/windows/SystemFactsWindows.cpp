// SPDX-License-Identifier: GPL-3.0-or-later
// System facts on Windows. The firmware's SMBIOS table comes from the registry value that the
// SMBIOS driver fills at start-up, else from the firmware-table service; the descriptions come
// from WMI (ROOT\CIMV2) and are handed up in the form the Linux backend reads them in (DMI file
// names, cpuinfo and meminfo lines), so the engine decodes both alike. aRoot has no meaning for
// the registry or WMI and is not used here.
#include "platform/SystemFacts.h"
#include "platform/windows/WinCom.h"
#include "platform/windows/WinFsUtil.h"
#include "platform/windows/WinString.h"

#include <windows.h>
#include <oleauto.h>
#include <wbemidl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const wchar_t* kSmBiosKey = L"SYSTEM\\CurrentControlSet\\Services\\mssmbios\\Data";
constexpr const wchar_t* kSmBiosValue = L"SMBiosData";
// Far beyond any real table.
constexpr DWORD kTableLimit = 1U << 24;
// The RawSMBIOSData header before the structure table: calling method, major and minor version,
// DMI revision (one byte each), then the table's length (little-endian double word).
constexpr std::size_t kRawHeader = 8;
// How long one WMI query may take to answer before its facts are given up.
constexpr long kWmiTimeoutMs = 10000;

// The structure table inside a RawSMBIOSData block; "" when the block is shorter than its header.
// A length beyond the block's end is cut at the end.
std::string TableOfRawData(const std::vector<std::uint8_t>& aRaw)
{
    if (aRaw.size() <= kRawHeader)
        return {};
    const std::uint32_t length = std::uint32_t(aRaw[4]) | std::uint32_t(aRaw[5]) << 8 | std::uint32_t(aRaw[6]) << 16 |
        std::uint32_t(aRaw[7]) << 24;
    const std::size_t n = std::min<std::size_t>(length, aRaw.size() - kRawHeader);
    return std::string(reinterpret_cast<const char*>(aRaw.data() + kRawHeader), n);
}

// The registry's copy; the error code of the first step that failed, or 0.
LONG ReadRegistryTable(std::string& aBytes)
{
    HKEY key = nullptr;
    LONG rc = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSmBiosKey, 0, KEY_READ | KEY_WOW64_64KEY, &key);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::uint8_t> raw;
    DWORD size = 0;
    rc = ::RegQueryValueExW(key, kSmBiosValue, nullptr, nullptr, nullptr, &size);
    // The value may grow between the two calls: ask again while it does.
    for (int attempt = 0; attempt < 4 && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA); ++attempt) {
        if (size > kTableLimit) {
            rc = ERROR_FILE_TOO_LARGE;
            break;
        }
        raw.resize(size);
        rc = ::RegQueryValueExW(key, kSmBiosValue, nullptr, nullptr, raw.data(), &size);
        if (rc == ERROR_SUCCESS) {
            raw.resize(size);
            break;
        }
    }
    ::RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return rc;
    aBytes = TableOfRawData(raw);
    return aBytes.empty() ? ERROR_INVALID_DATA : ERROR_SUCCESS;
}

// The firmware-table service's copy ('RSMB'); an error code, or 0.
DWORD ReadServiceTable(std::string& aBytes)
{
    constexpr DWORD kRsmb = 'R' << 24 | 'S' << 16 | 'M' << 8 | 'B';
    const UINT size = ::GetSystemFirmwareTable(kRsmb, 0, nullptr, 0);
    if (size == 0)
        return ::GetLastError() != 0 ? ::GetLastError() : ERROR_NOT_FOUND;
    if (size > kTableLimit)
        return ERROR_FILE_TOO_LARGE;
    std::vector<std::uint8_t> raw(size);
    const UINT got = ::GetSystemFirmwareTable(kRsmb, 0, raw.data(), size);
    if (got == 0 || got > size)
        return got > size ? ERROR_MORE_DATA : ::GetLastError();
    raw.resize(got);
    aBytes = TableOfRawData(raw);
    return aBytes.empty() ? ERROR_INVALID_DATA : ERROR_SUCCESS;
}

std::string VariantText(const VARIANT& aValue, CIMTYPE aCimType = CIM_EMPTY);

// Element aIndex of a one-dimensional array of element type aType as text; "" when it cannot be
// read. aCimType is the array property's type in WMI's terms.
std::string ElementText(SAFEARRAY* aArray, LONG aIndex, VARTYPE aType, CIMTYPE aCimType)
{
    VARIANT element;
    std::memset(&element, 0, sizeof element); // a narrow element read into a wider field reads right
    std::string text;
    if (aType == VT_VARIANT) {
        if (SUCCEEDED(::SafeArrayGetElement(aArray, &aIndex, &element)))
            text = VariantText(element);
    } else if ((aType == VT_I1 || aType == VT_UI1 || aType == VT_I2 || aType == VT_UI2 || aType == VT_I4 ||
                aType == VT_UI4 || aType == VT_I8 || aType == VT_UI8 || aType == VT_INT || aType == VT_UINT ||
                aType == VT_BOOL) &&
               ::SafeArrayGetElemsize(aArray) <= sizeof element.ullVal) {
        // A plain number: read into a variant of its type, its unused bytes zero.
        if (SUCCEEDED(::SafeArrayGetElement(aArray, &aIndex, &element.ullVal))) {
            element.vt = aType;
            // Some providers hand an array of words or bytes in slots of long integers with the
            // upper bytes undefined: only the property's own width counts.
            const CIMTYPE base = aCimType & ~CIM_FLAG_ARRAY;
            if (base == CIM_UINT16 || base == CIM_UINT8) {
                element.ullVal &= base == CIM_UINT16 ? 0xFFFFU : 0xFFU;
                element.vt = VT_UI8;
            }
            text = VariantText(element);
        }
        element.vt = VT_EMPTY;
    } else if (aType == VT_BSTR) {
        BSTR s = nullptr;
        if (SUCCEEDED(::SafeArrayGetElement(aArray, &aIndex, &s)) && s != nullptr) {
            text = Narrow(std::wstring_view(s, ::SysStringLen(s)));
            ::SysFreeString(s);
        }
    }
    ::VariantClear(&element);
    return text;
}

// A WMI property's value as text: strings as they are, numbers in decimal, the elements of an
// array separated by blanks (at most 64 of them); "" for null, empty or anything else.
// aCimType is the property's type in WMI's terms.
std::string VariantText(const VARIANT& aValue, CIMTYPE aCimType)
{
    if (aValue.vt == VT_BSTR)
        return aValue.bstrVal != nullptr ? Narrow(std::wstring_view(aValue.bstrVal, ::SysStringLen(aValue.bstrVal)))
                                         : std::string();
    if ((aValue.vt & VT_ARRAY) != 0) {
        SAFEARRAY* array = aValue.parray;
        LONG lower = 0, upper = -1;
        if (array == nullptr || ::SafeArrayGetDim(array) != 1 || FAILED(::SafeArrayGetLBound(array, 1, &lower)) ||
            FAILED(::SafeArrayGetUBound(array, 1, &upper)) || upper < lower)
            return {};
        // The array's own element type: a provider may label an array of words as one of longs.
        VARTYPE type = static_cast<VARTYPE>(aValue.vt & ~VT_ARRAY);
        if (VARTYPE stored = VT_EMPTY; SUCCEEDED(::SafeArrayGetVartype(array, &stored)) && stored != VT_EMPTY)
            type = stored;
        std::string text;
        for (LONG i = lower; i <= upper && i - lower < 64; ++i)
            text += (i == lower ? "" : " ") + ElementText(array, i, type, aCimType);
        return text;
    }
    if (aValue.vt == VT_EMPTY || aValue.vt == VT_NULL)
        return {};
    VARIANT converted;
    ::VariantInit(&converted);
    std::string text;
    // Locale 0x409 (invariant in effect for numbers): no digit grouping, "." as the point.
    if (SUCCEEDED(::VariantChangeTypeEx(&converted, const_cast<VARIANT*>(&aValue), 0x409, 0, VT_BSTR)) &&
        converted.bstrVal != nullptr)
        text = Narrow(std::wstring_view(converted.bstrVal, ::SysStringLen(converted.bstrVal)));
    ::VariantClear(&converted);
    return text;
}

// The enclosure type to hand up from WMI's lists of types (numbers separated by blanks, one list
// per enclosure): the first portable type if any, as one enclosure that is a notebook makes the
// computer one; else the first type.
std::string ChosenChassisType(const std::vector<std::vector<std::string>>& aEnclosures)
{
    std::string first;
    for (const auto& enclosure : aEnclosures) {
        const char* p = enclosure.empty() ? "" : enclosure.front().c_str();
        for (char* end = nullptr;; p = end) {
            const long type = std::strtol(p, &end, 10);
            if (end == p)
                break;
            if (type == 9 || type == 10 || type == 11 || type == 14)
                return std::to_string(type);
            if (first.empty())
                first = std::to_string(type);
        }
    }
    return first;
}

// One line of a value: line breaks, which would end a cpuinfo or DMI line early, become blanks.
std::string OneLine(std::string aText)
{
    for (char& c : aText)
        if (c == '\r' || c == '\n')
            c = ' ';
    return aText;
}

// Result objects of one query to ROOT\CIMV2, each with the named properties as text.
class TWmiSession {
public:
    TWmiSession() : FCom(COINIT_MULTITHREADED)
    {
        if (!FCom.Usable())
            return;
        TComPtr<IWbemLocator> locator;
        if (FAILED(::CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                      locator.PutVoid())))
            return;
        BSTR ns = ::SysAllocString(L"ROOT\\CIMV2");
        const HRESULT hr = ns != nullptr
            ? locator->ConnectServer(ns, nullptr, nullptr, nullptr, 0, nullptr, nullptr, FServices.Put())
            : E_OUTOFMEMORY;
        ::SysFreeString(ns);
        if (FAILED(hr)) {
            FServices.Reset();
            return;
        }
        // The caller's identity for the provider; without it some classes answer nothing.
        ::CoSetProxyBlanket(FServices.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                            RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    }

    bool Connected() const { return static_cast<bool>(FServices); }

    // Every object of aClass (at most aMaxObjects), each as its properties' texts in aNames order.
    std::vector<std::vector<std::string>> Query(const wchar_t* aClass, const std::vector<const wchar_t*>& aNames,
                                                std::size_t aMaxObjects = 64)
    {
        std::vector<std::vector<std::string>> objects;
        if (!FServices)
            return objects;
        std::wstring wql = L"SELECT ";
        for (std::size_t i = 0; i < aNames.size(); ++i)
            wql += (i == 0 ? L"" : L", ") + std::wstring(aNames[i]);
        wql += L" FROM ";
        wql += aClass;
        BSTR language = ::SysAllocString(L"WQL");
        BSTR query = ::SysAllocString(wql.c_str());
        TComPtr<IEnumWbemClassObject> results;
        HRESULT hr = language != nullptr && query != nullptr
            ? FServices->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
                                   results.Put())
            : E_OUTOFMEMORY;
        ::SysFreeString(language);
        ::SysFreeString(query);
        if (FAILED(hr) || !results)
            return objects;
        ::CoSetProxyBlanket(results.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                            RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
        while (objects.size() < aMaxObjects) {
            TComPtr<IWbemClassObject> object;
            ULONG returned = 0;
            hr = results->Next(kWmiTimeoutMs, 1, object.Put(), &returned);
            if (hr != WBEM_S_NO_ERROR || returned == 0 || !object)
                break;
            std::vector<std::string> values;
            for (const wchar_t* name : aNames) {
                VARIANT value;
                ::VariantInit(&value);
                CIMTYPE cimType = CIM_EMPTY;
                values.push_back(SUCCEEDED(object->Get(name, 0, &value, &cimType, nullptr))
                                     ? OneLine(VariantText(value, cimType))
                                     : std::string());
                ::VariantClear(&value);
            }
            objects.push_back(std::move(values));
        }
        return objects;
    }

private:
    TComScope FCom;
    TComPtr<IWbemServices> FServices;
};

// The first object's properties of a query, taken as DMI values under the given file names.
void AddDmi(TSystemFacts& aFacts, TWmiSession& aWmi, const wchar_t* aClass,
            const std::vector<std::pair<const wchar_t*, const char*>>& aProperties)
{
    std::vector<const wchar_t*> names;
    for (const auto& p : aProperties)
        names.push_back(p.first);
    const auto objects = aWmi.Query(aClass, names, 1);
    if (objects.empty())
        return;
    for (std::size_t i = 0; i < aProperties.size(); ++i) {
        const std::string& value = objects.front()[i];
        if (!value.empty() && aFacts.Dmi(aProperties[i].second).empty())
            aFacts.DmiId.emplace_back(aProperties[i].second, value + "\n");
    }
}

} // namespace

TFileError ReadFirmwareTable(std::string& aBytes, const std::string& /*aRoot*/)
{
    aBytes.clear();
    try {
        const LONG registry = ReadRegistryTable(aBytes);
        if (registry == ERROR_SUCCESS)
            return {};
        aBytes.clear();
        if (ReadServiceTable(aBytes) != ERROR_SUCCESS) {
            aBytes.clear();
            // The registry's reason: the firmware-table service is the stand-in.
            return TFileError{ErrnoFromWin32(static_cast<DWORD>(registry)),
                              "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\mssmbios\\Data\\SMBiosData"};
        }
        return {};
    } catch (const std::bad_alloc&) {
        aBytes.clear();
        return TFileError{ENOMEM, "SMBiosData"};
    }
}

TSystemFacts ReadSystemFacts(const std::string& /*aRoot*/)
{
    TSystemFacts facts;
    try {
        TWmiSession wmi;
        if (!wmi.Connected())
            return facts;
        AddDmi(facts, wmi, L"Win32_ComputerSystemProduct",
               {{L"UUID", "product_uuid"}, {L"Version", "product_version"}, {L"IdentifyingNumber", "product_serial"}});
        AddDmi(facts, wmi, L"Win32_ComputerSystem", {{L"Manufacturer", "sys_vendor"}, {L"Model", "product_name"}});
        AddDmi(facts, wmi, L"Win32_BaseBoard",
               {{L"Manufacturer", "board_vendor"},
                {L"Product", "board_name"},
                {L"Version", "board_version"},
                {L"SerialNumber", "board_serial"}});
        AddDmi(facts, wmi, L"Win32_BIOS", {{L"Manufacturer", "bios_vendor"}, {L"SMBIOSBIOSVersion", "bios_version"}});
        if (const std::string type = ChosenChassisType(wmi.Query(L"Win32_SystemEnclosure", {L"ChassisTypes"}));
            !type.empty())
            facts.DmiId.emplace_back("chassis_type", type + "\n");
        AddDmi(facts, wmi, L"Win32_SystemEnclosure",
               {{L"Manufacturer", "chassis_vendor"},
                {L"Version", "chassis_version"},
                {L"SerialNumber", "chassis_serial"},
                {L"SMBIOSAssetTag", "chassis_asset_tag"}});

        // One cpuinfo block per processor package, as /proc/cpuinfo would tell them apart.
        const auto cpus = wmi.Query(L"Win32_Processor",
                                    {L"DeviceID", L"Manufacturer", L"Name", L"CurrentClockSpeed", L"MaxClockSpeed"});
        for (std::size_t i = 0; i < cpus.size(); ++i) {
            const auto& c = cpus[i];
            facts.CpuInfo += "processor\t: " + std::to_string(i) + "\n";
            if (!c[1].empty())
                facts.CpuInfo += "vendor_id\t: " + c[1] + "\n";
            if (!c[2].empty())
                facts.CpuInfo += "model name\t: " + c[2] + "\n";
            if (!c[3].empty())
                facts.CpuInfo += "cpu MHz\t\t: " + c[3] + "\n";
            facts.CpuInfo += "physical id\t: " + (c[0].empty() ? std::to_string(i) : c[0]) + "\n\n";
        }
        if (!cpus.empty() && !cpus.front()[4].empty())
            if (const long long mhz = std::strtoll(cpus.front()[4].c_str(), nullptr, 10); mhz > 0 && mhz < 1000000)
                facts.CpuMaxFreqKhz = std::to_string(mhz * 1000) + "\n";

        // Installed memory in bytes; the memory the system can use (in KB) where that is missing.
        long long kb = 0;
        if (const auto cs = wmi.Query(L"Win32_ComputerSystem", {L"TotalPhysicalMemory"}, 1); !cs.empty())
            kb = std::strtoll(cs.front()[0].c_str(), nullptr, 10) / 1024;
        if (kb <= 0)
            if (const auto os = wmi.Query(L"Win32_OperatingSystem", {L"TotalVisibleMemorySize"}, 1); !os.empty())
                kb = std::strtoll(os.front()[0].c_str(), nullptr, 10);
        if (kb > 0)
            facts.MemInfo = "MemTotal:       " + std::to_string(kb) + " kB\n";
    } catch (const std::exception&) {
        // What was read so far stays; the rest is missing, as an unreadable file would be.
    }
    return facts;
}
