// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/AppRuntime.h"

#include "platform/LogFile.h"
#include "platform/Platform.h"

std::string GetAppPath()
{
    std::string exe = ExecutablePath();
    const auto slash = exe.rfind(kPathDelim);
    return slash == std::string::npos ? std::string(1, kPathDelim) : exe.substr(0, slash + 1);
}

std::string GetUserDataPath(const std::string& aName)
{
    // Asked each time: it may change while we run. Without it the program keeps no files of its
    // own rather than putting them at the root of the file system.
    const std::string base = RoamingAppDataPath();
    return base.empty() ? std::string() : base + kPathDelim + aName + kPathDelim;
}

std::string GetLogsPath(const std::string& aName)
{
    const std::string data = GetUserDataPath(aName);
    return data.empty() ? data : data + kLogsFolderName;
}

std::string LanguagesPathFor(const std::string& aAppPath)
{
    std::string beside = aAppPath + kLanguagesFolderName;
    if (IsExistingFolder(beside))
        return beside;
    const std::string installed = aAppPath + kInstalledDataFolder + kLanguagesFolderName;
    return IsExistingFolder(installed) ? installed : beside;
}

std::string GetLanguagesPath() { return LanguagesPathFor(GetAppPath()); }
