// SPDX-License-Identifier: GPL-3.0-or-later
// The application paths that start-up hands to the log, translation and settings.
#include "engine/core/AppRuntime.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// nullptr unsets the variable.
std::optional<std::string> Value(const char* aText) { return aText ? std::optional<std::string>(aText) : std::nullopt; }

TEST(StartupPaths, UserDataAndLogsFollowTheConfigFolder)
{
    const struct {
        const char* Xdg;
        const char* Home;
        std::string UserData;
    } cases[] = {
        {"/tmp/cfg", "/home/ann", "/tmp/cfg/Quarvel/"},
        {"/tmp/cfg/", "/home/ann", "/tmp/cfg/Quarvel/"},
        {"/", "/home/ann", ""}, // never a data folder at the root of the file system
        {nullptr, "/home/ann", "/home/ann/.config/Quarvel/"},
        {"", "/home/ann/", "/home/ann/.config/Quarvel/"},
        {"relative/cfg", "/home/ann", "/home/ann/.config/Quarvel/"}, // not absolute: ignored
        {nullptr, "/", "/.config/Quarvel/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Xdg ? c.Xdg : "(unset)") + " " + c.Home);
        testsupport::TScopedEnv xdg("XDG_CONFIG_HOME", Value(c.Xdg));
        testsupport::TScopedEnv home("HOME", Value(c.Home));
        EXPECT_EQ(GetUserDataPath("Quarvel"), c.UserData);
        EXPECT_EQ(GetLogsPath("Quarvel"), c.UserData.empty() ? "" : c.UserData + "Logs");
    }
}

TEST(StartupPaths, HomeUnsetFallsBackToThePasswordEntry)
{
    testsupport::TScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
    testsupport::TScopedEnv home("HOME", std::nullopt);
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

// A build tree has the language files beside the program; an installed program finds them under
// the prefix's share folder; with neither, the folder beside the program is named.
TEST(StartupPaths, LanguagesBesideTheProgramElseUnderShare)
{
    char tmpl[] = "/tmp/qrvlangpath.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    const std::string bin = root + "/usr/bin/";
    std::filesystem::create_directories(bin);
    EXPECT_EQ(LanguagesPathFor(bin), bin + "Languages");

    std::filesystem::create_directories(root + "/usr/share/quarvel/Languages");
    EXPECT_EQ(LanguagesPathFor(bin), bin + "../share/quarvel/Languages");

    std::filesystem::create_directories(bin + "Languages");
    EXPECT_EQ(LanguagesPathFor(bin), bin + "Languages");
    std::filesystem::remove_all(root);
}

} // namespace
