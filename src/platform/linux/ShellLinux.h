// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux hand-offs, run synchronously (the public calls of platform/Shell.h run these on a
// background thread). Every program is started with an argument vector, never through a shell.
#pragma once

#include "platform/Shell.h"

#include <chrono>
#include <string>
#include <vector>

// Exit status of the program, kSpawnFailed when it could not be started, kStillRunning when it
// did not end within aTimeout (it is then reaped in the background, so no zombie remains).
inline constexpr int kSpawnFailed = -1;
inline constexpr int kStillRunning = -2;
int RunProgram(const std::vector<std::string>& aArgv, std::chrono::milliseconds aTimeout);

// "file://" and the absolute path, percent-encoded byte by byte (any bytes, ASCII result).
std::string FileUri(const std::string& aPath);

// The full path of the executable file aName on PATH (aName itself if it holds a slash); "" if
// there is none.
std::string FindProgram(const std::string& aName);

// The hand-offs themselves; they return when the last program tried has answered or timed out,
// with the outcome (the reasons of every helper that failed when none worked).
TShellResult OpenInExplorerNow(const std::string& aPath);
TShellResult ShowPropertiesNow(const std::string& aPath);
TShellResult OpenFileNow(const std::string& aPath);
