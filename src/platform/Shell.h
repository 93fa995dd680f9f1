// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-offs to the desktop. Paths travel as separate arguments, never through a shell.
// None of these reports an error; a failed request is ignored (OpenFile falls back to open-with).
#pragma once

#include <string>

void OpenInExplorer(const std::string& aPath);
void ShowProperties(const std::string& aPath);
void OpenFile(const std::string& aPath);
