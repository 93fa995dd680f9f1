// SPDX-License-Identifier: GPL-3.0-or-later
// The application paths that start-up hands to the log, translation and settings.
#include "common/AppRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// Sets or unsets an environment variable for one scope.
class TEnvVar {
public:
    TEnvVar(const char* aName, const char* aValue) : FName(aName)
    {
        if (const char* old = std::getenv(aName))
            FOld = old;
        if (aValue)
            ::setenv(aName, aValue, 1);
        else
            ::unsetenv(aName);
    }
    ~TEnvVar()
    {
        if (FOld)
            ::setenv(FName, FOld->c_str(), 1);
        else
            ::unsetenv(FName);
    }
    TEnvVar(const TEnvVar&) = delete;
    TEnvVar& operator=(const TEnvVar&) = delete;

private:
    const char* FName;
    std::optional<std::string> FOld;
};

TEST(StartupPaths, UserDataAndLogsFollowTheConfigFolder)
{
    const struct {
        const char* Xdg;
        const char* Home;
        std::string UserData;
    } cases[] = {
        {"/tmp/cfg", "/home/ann", "/tmp/cfg/Quarvel/"},
        {"/tmp/cfg/", "/home/ann", "/tmp/cfg/Quarvel/"},
        {"/", "/home/ann", "/Quarvel/"},
        {nullptr, "/home/ann", "/home/ann/.config/Quarvel/"},
        {"", "/home/ann/", "/home/ann/.config/Quarvel/"},
        {"relative/cfg", "/home/ann", "/home/ann/.config/Quarvel/"}, // not absolute: ignored
        {nullptr, "/", "/.config/Quarvel/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Xdg ? c.Xdg : "(unset)") + " " + c.Home);
        TEnvVar xdg("XDG_CONFIG_HOME", c.Xdg);
        TEnvVar home("HOME", c.Home);
        EXPECT_EQ(GetUserDataPath("Quarvel"), c.UserData);
        EXPECT_EQ(GetLogsPath("Quarvel"), c.UserData + "Logs");
    }
}

TEST(StartupPaths, HomeUnsetFallsBackToThePasswordEntry)
{
    TEnvVar xdg("XDG_CONFIG_HOME", nullptr);
    TEnvVar home("HOME", nullptr);
    const passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    std::string dir = pw->pw_dir;
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    EXPECT_EQ(GetUserDataPath("Quarvel"), dir + "/.config/Quarvel/");
}

TEST(StartupPaths, AppPathIsTheProgramFolder)
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string folder(exe, static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/') + 1);
    EXPECT_EQ(GetAppPath(), folder);
    EXPECT_EQ(GetAppPath().back(), '/');
}

} // namespace
