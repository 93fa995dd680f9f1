// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LongPath.h"

// Linux paths take no long-path prefix; both functions return the path unchanged.
std::string AddLongPathPrefix(std::string_view aPath) { return std::string(aPath); }

std::string RemoveLongPathPrefix(std::string_view aPath) { return std::string(aPath); }

// There is no file-system redirection to switch here.
void DisableFsRedirection() {}
void RestoreFsRedirection() {}
