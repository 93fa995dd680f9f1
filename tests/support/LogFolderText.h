// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of every log file in a folder, for tests that look for an entry (UTF-16 as the log
// writes it: compare with applog_detail::Utf8ToUtf16Le).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::string LogFolderText(const std::string& aFolder)
{
    std::string text;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(aFolder, error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text += bytes.str();
    }
    return text;
}

} // namespace testsupport
