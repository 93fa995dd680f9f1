// SPDX-License-Identifier: GPL-3.0-or-later
// Long paths and the file-system redirection switch. On Linux a path has no long form (the
// prefix function returns its input) and there is no redirection. Backends: linux/, windows/.
#pragma once

#include <string>
#include <string_view>

std::string AddLongPathPrefix(std::string_view aPath);
// The path without its long-path prefix, as it is shown and handed to the shell.
std::string RemoveLongPathPrefix(std::string_view aPath);

// Per-thread switch; always used in pairs around file-system work on worker threads.
void DisableFsRedirection();
void RestoreFsRedirection();
