// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SystemName.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// The value of KEY=value or KEY="value" in os-release (shell-style quoting, no expansion).
std::string OsReleaseValue(const std::string& aKey)
{
    // /usr/lib/os-release is read only when /etc/os-release could not be opened, because the loop
    // breaks after the first file that opens, even if the key is absent from it.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind(aKey + "=", 0) != 0)
                continue;
            std::string v = line.substr(aKey.size() + 1);
            // Only one pair of matching outer quotes is removed; escapes inside are not undone.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return v;
        }
        if (in.is_open() || !line.empty())
            break;
    }
    return {};
}

} // namespace

TOsVersion GetOsVersion()
{
    TOsVersion v;
    v.Name = OsReleaseValue("PRETTY_NAME");
    if (v.Name.empty())
        v.Name = "Linux";
    utsname u{};
    if (::uname(&u) == 0) {
        // For example "6.8.0-45-generic" gives 6, 8, 0. Fields sscanf cannot parse keep their
        // defaults.
        std::sscanf(u.release, "%d.%d.%d", &v.Major, &v.Minor, &v.Build);
        const std::string machine = u.machine;
        v.Is64Bit = machine == "x86_64" || machine == "aarch64" || machine == "ppc64le" || machine == "s390x" ||
            machine == "riscv64";
    }
    return v;
}

std::string GetComputerName()
{
    // The buffer is one byte larger than the size passed in, so the name stays terminated even
    // when gethostname truncates it.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
