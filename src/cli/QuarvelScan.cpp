// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan: the scanner on the command line.
#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kUsage =
    "Usage: quarvel-scan [--min-size BYTES] [--top N] PATH\n"
    "Prints the total size of PATH and its biggest subfolders.\n";
}

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::fputs(kUsage, stderr);
    return 2;
}
