// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers on byte strings.
#pragma once

#include <string>
#include <string_view>

// aText without the bytes of aChars at either end.
std::string_view Trim(std::string_view aText, std::string_view aChars);
// aText without blanks and control bytes (every byte up to 0x20) at either end.
std::string_view TrimControls(std::string_view aText);

// aText with every aFrom replaced by aTo, left to right, without looking again at what was just put
// in. An empty aFrom replaces nothing.
std::string ReplaceAll(std::string_view aText, std::string_view aFrom, std::string_view aTo);
