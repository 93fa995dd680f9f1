// SPDX-License-Identifier: GPL-3.0-or-later
// Small COM tools for the Windows backend: COM switched on for the calling thread for the length
// of one call, an owning interface pointer, and strings the system hands over in task memory.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>
#include <utility>

// COM for the calling thread while the object lives. A thread that already runs COM in the other
// model keeps it (RPC_E_CHANGED_MODE): COM is usable there, and is not switched off afterwards.
class TComScope {
public:
    explicit TComScope(DWORD aModel = COINIT_APARTMENTTHREADED) : FResult(::CoInitializeEx(nullptr, aModel)) {}
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;
    ~TComScope()
    {
        if (SUCCEEDED(FResult))
            ::CoUninitialize();
    }

    bool Usable() const { return SUCCEEDED(FResult) || FResult == RPC_E_CHANGED_MODE; }
    HRESULT Result() const { return FResult; }

private:
    HRESULT FResult;
};

// An interface pointer that releases what it holds.
template <typename T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    TComPtr(TComPtr&& aOther) noexcept : FPtr(std::exchange(aOther.FPtr, nullptr)) {}
    TComPtr& operator=(TComPtr&& aOther) noexcept
    {
        if (this != &aOther) {
            Reset();
            FPtr = std::exchange(aOther.FPtr, nullptr);
        }
        return *this;
    }
    ~TComPtr() { Reset(); }

    void Reset()
    {
        if (FPtr != nullptr)
            std::exchange(FPtr, nullptr)->Release();
    }
    // The place for an out parameter; what was held is released first.
    T** Put()
    {
        Reset();
        return &FPtr;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

// A string in task memory (CoTaskMemAlloc) that is freed with the object.
class TTaskString {
public:
    TTaskString() = default;
    TTaskString(const TTaskString&) = delete;
    TTaskString& operator=(const TTaskString&) = delete;
    ~TTaskString() { ::CoTaskMemFree(FText); }

    wchar_t** Put()
    {
        ::CoTaskMemFree(std::exchange(FText, nullptr));
        return &FText;
    }
    const wchar_t* Get() const { return FText; }
    explicit operator bool() const { return FText != nullptr; }

private:
    wchar_t* FText = nullptr;
};

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in upper case.
std::string GuidText(const GUID& aGuid);
// The GUID that aText spells in the form above; false if it spells none.
bool ParseGuid(const std::string& aText, GUID& aGuid);
// The system's text for a failed COM call.
std::string ComErrorText(HRESULT aResult);
