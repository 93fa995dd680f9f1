// SPDX-License-Identifier: GPL-3.0-or-later
// Small fixtures for the settings and translation tests: a temporary folder removed afterwards,
// file writing and reading, an environment variable set for one scope, a message counter.
#pragma once

#include "common/AppMessages.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace i18ntest {

// Makes a new, uniquely named folder under the system's temporary folder and removes it with
// everything in it when the object goes out of scope. Copying is deleted, so only one owner ever
// removes the folder.
class TTempDir {
public:
    TTempDir()
    {
        const auto base = std::filesystem::temp_directory_path();
        std::random_device rd;
        do {
            // The name joins two random numbers. create_directory returns false when the folder
            // already exists, so a name that is taken makes the loop draw a new one.
            FPath = base / ("quarvel-i18n-" + std::to_string(rd()) + std::to_string(rd()));
        } while (!std::filesystem::create_directory(FPath));
    }
    ~TTempDir()
    {
        std::error_code ec;
        // Owner permissions are given back first, so that a test that made the folder unreadable
        // or unwritable does not stop remove_all. The error_code overloads keep the destructor
        // from throwing.
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    // Returns a plain string path, for helpers that take std::string.
    std::string operator/(std::string_view aName) const { return (FPath / aName).string(); }

private:
    std::filesystem::path FPath;
};

inline void WriteFile(const std::string& aPath, std::string_view aBytes)
{
    // Parent folders are made first, so a nested path can be written in one call. trunc replaces
    // any older content, and binary writes the bytes unchanged.
    std::filesystem::create_directories(std::filesystem::path(aPath).parent_path());
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
}

inline std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    // If the file cannot be opened, the stream yields nothing and the result is an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets (or with nullopt unsets) an environment variable until the end of the scope.
class TScopedEnv {
public:
    TScopedEnv(const char* aName, std::optional<std::string> aValue) : FName(aName)
    {
        // Stays nullopt when the variable was unset, so the destructor unsets it again instead of
        // leaving it behind.
        if (const char* old = std::getenv(aName))
            FOld = old;
        Apply(aValue);
    }
    ~TScopedEnv() { Apply(FOld); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    void Apply(const std::optional<std::string>& aValue)
    {
        // The third argument, 1, makes setenv overwrite any existing value.
        if (aValue)
            ::setenv(FName.c_str(), aValue->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }
    std::string FName;
    std::optional<std::string> FOld;
};

// Counts the messages of one class sent through the default manager while it lives.
template <typename TMsg>
class TMessageCounter {
public:
    TMessageCounter()
    {
        // The listener captures this, which is why copying is deleted below. The cast makes sure
        // the delivered message is a TMsg before it is counted, and the sender is kept for
        // LastSender.
        FId = TMessageManager::DefaultManager().SubscribeToMessage<TMsg>([this](const void* aSender, const TMessageBase& aMsg) {
            if (dynamic_cast<const TMsg*>(&aMsg) != nullptr) {
                ++FCount;
                FLastSender = aSender;
            }
        });
    }
    // Unsubscribing with the stored id keeps the manager from calling a listener whose object is
    // gone.
    ~TMessageCounter() { TMessageManager::DefaultManager().Unsubscribe<TMsg>(FId); }
    TMessageCounter(const TMessageCounter&) = delete;
    TMessageCounter& operator=(const TMessageCounter&) = delete;

    int Count() const { return FCount; }
    const void* LastSender() const { return FLastSender; }

private:
    int FId = 0;
    int FCount = 0;
    const void* FLastSender = nullptr;
};

// The UTF-8 byte-order mark, for tests that write files starting with it.
inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

} // namespace i18ntest
