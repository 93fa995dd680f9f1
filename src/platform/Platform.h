// SPDX-License-Identifier: GPL-3.0-or-later
// The small facts of the running system that the engine needs. Backends: linux/, windows/.
#pragma once

#include <string>

// The separator between folder names of this platform ("/" on Linux, "\" on Windows).
inline constexpr char kPathDelim =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// Full path of the running program file; empty if the system cannot tell.
std::string ExecutablePath();

// The user's roaming application-data folder (Linux: $XDG_CONFIG_HOME, else ~/.config; Windows: the
// roaming AppData folder), without a trailing separator; empty if it cannot be determined.
std::string RoamingAppDataPath();

// The user's local (not roaming) application-data folder, for data the program keeps for itself
// on this computer (Linux: $XDG_DATA_HOME, else ~/.local/share; Windows: the local AppData
// folder), without a trailing separator; empty if it cannot be determined.
std::string LocalAppDataPath();

// The project version compiled in ("0.0.0.0" if none was).
std::string GetAppVersion();
