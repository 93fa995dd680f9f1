// SPDX-License-Identifier: GPL-3.0-or-later
// The user-dirs.dirs reader and writer on any text: what is written reads back as written.
#include "platform/linux/UserDirs.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string text(reinterpret_cast<const char*>(aData), aSize);
    const std::string home = "/home/ann";
    const auto entries = ParseUserDirs(text, home);
    // Use the first line as a path to write, the rest as the file.
    const std::size_t eol = text.find('\n');
    const std::string path = "/" + text.substr(0, eol == std::string::npos ? text.size() : eol);
    const std::string rewritten = SetUserDirInText(text, "MUSIC", path, home);
    if (!FormatUserDirsLine("MUSIC", path, home).empty()) {
        std::string want = path;
        while (want.size() > 1 && want.back() == '/')
            want.pop_back();
        if (path.find('\r') == std::string::npos && UserDirPath(ParseUserDirs(rewritten, home), "MUSIC") != want)
            std::abort();
    }
    (void)entries;
    return 0;
}
