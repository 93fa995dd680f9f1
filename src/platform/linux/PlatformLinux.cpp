// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Platform.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

std::string ExecutablePath()
{
    std::vector<char> buf(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<std::size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

namespace {

// aPath without trailing separators; the root becomes empty, so that appending "/name" gives "/name".
std::string WithoutTrailingSlash(std::string aPath)
{
    while (!aPath.empty() && aPath.back() == '/')
        aPath.pop_back();
    return aPath;
}

// $aVariable when it is absolute (a relative one is invalid and ignored, as the XDG base
// directory rules say), else aBelowHome in the home folder.
std::string XdgFolder(const char* aVariable, const char* aBelowHome)
{
    if (const char* xdg = std::getenv(aVariable); xdg && xdg[0] == '/')
        return WithoutTrailingSlash(xdg);
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    if (home.empty())
        return {};
    return WithoutTrailingSlash(home) + aBelowHome;
}

} // namespace

std::string RoamingAppDataPath() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string LocalAppDataPath() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string GetAppVersion()
{
#ifdef QUARVEL_VERSION
    return QUARVEL_VERSION;
#else
    return "0.0.0.0";
#endif
}
