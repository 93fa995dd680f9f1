// SPDX-License-Identifier: GPL-3.0-or-later
// What the text of a POSIX extended regular expression says before it is compiled: a piece of
// text that every match must contain. It is used for speed only, so it errs on the safe side: an
// expression it does not fully understand gets no required text.
#pragma once

#include <string>
#include <string_view>

// The longest run of ordinary characters that every match of aPattern contains, or "" when none is
// sure. aAsciiOnly: only ASCII characters count (for matching without case, where the run is
// compared with ASCII letters folded; the run is then in lower case).
std::string RequiredLiteral(std::string_view aPattern, bool aAsciiOnly);
