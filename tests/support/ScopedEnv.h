// SPDX-License-Identifier: GPL-3.0-or-later
// An environment variable set (or with nullopt unset) until the end of the scope, then restored.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

class TScopedEnv {
public:
    TScopedEnv(const char* aName, const std::optional<std::string>& aValue) : FName(aName)
    {
        if (const char* old = std::getenv(aName))
            FOld = old;
        Set(aValue);
    }
    ~TScopedEnv() { Set(FOld); }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

    // Changes the value again within the scope; the one from before the scope still comes back.
    void Set(const std::optional<std::string>& aValue)
    {
        if (aValue)
            ::setenv(FName.c_str(), aValue->c_str(), 1);
        else
            ::unsetenv(FName.c_str());
    }

private:
    std::string FName;
    std::optional<std::string> FOld;
};

} // namespace testsupport
