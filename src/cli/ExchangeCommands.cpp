// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ExchangeCommands.h"

#include "exchange/ExportWalk.h"
#include "exchange/NcduWriter.h"
#include "platform/Platform.h"
#include "platform/SystemName.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

int ExportCommand(const std::string& aPath, const std::string& aFile, bool aQuiet)
{
    const bool toStdout = aFile == "-";
    std::FILE* out = toStdout ? stdout : std::fopen(aFile.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "quarvel-scan: cannot write '%s': %s\n", aFile.c_str(), std::strerror(errno));
        return 1;
    }
    TNcduWriter writer(out);
    writer.Begin("quarvel", GetAppVersion(), static_cast<std::int64_t>(std::time(nullptr)), GetComputerName());
    TExportCounts counts;
    std::string error;
    const bool walked = ExportFolderTree(aPath, writer, counts, error);
    const bool written = walked && writer.Finish();
    const bool closed = toStdout || std::fclose(out) == 0;
    if (!walked) {
        std::fprintf(stderr, "quarvel-scan: cannot read the folder '%s': %s\n", aPath.c_str(), error.c_str());
        if (!toStdout)
            std::remove(aFile.c_str());
        return 1;
    }
    if (!written || !closed) {
        std::fprintf(stderr, "quarvel-scan: cannot write '%s'\n", aFile.c_str());
        return 1;
    }
    if (!aQuiet && counts.Unreadable > 0)
        std::fprintf(stderr, "quarvel-scan: %llu folders could not be read (marked read_error)\n",
                     static_cast<unsigned long long>(counts.Unreadable));
    return 0;
}
