// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers on byte strings.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// aText without the bytes of aChars at either end.
std::string_view Trim(std::string_view aText, std::string_view aChars);
// aText without blanks and control bytes (every byte up to 0x20) at either end.
std::string_view TrimControls(std::string_view aText);

// aText with every aFrom replaced by aTo, left to right, without looking again at what was just put
// in. An empty aFrom replaces nothing.
std::string ReplaceAll(std::string_view aText, std::string_view aFrom, std::string_view aTo);

// aTemplate with each "%s" filled from aValues in order, the values taken literally (a "%s" inside
// a value is not filled again); placeholders beyond the values stay as they are.
std::string FillPlaceholders(std::string aTemplate, std::initializer_list<std::string> aValues);
