// SPDX-License-Identifier: GPL-3.0-or-later
// What the text of a POSIX extended regular expression says before it is compiled: a piece of
// text that every match must contain, and whether the expression can be anchored as a whole.
// Both are used for speed only, so both err on the safe side: an expression they do not fully
// understand gets no required text and is not anchored.
#pragma once

#include <string>
#include <string_view>

// The longest run of ordinary characters that every match of aPattern contains, or "" when none is
// sure. aAsciiOnly: only ASCII characters count (for matching without case, where the run is
// compared with ASCII letters folded; the run is then in lower case).
std::string RequiredLiteral(std::string_view aPattern, bool aAsciiOnly);

// Whether "^(" + aPattern + ")$" matches exactly the texts that aPattern matches as a whole: true
// unless the added group would change the meaning of a back-reference ("\1") or pair up with an
// unmatched ')'.
bool CanAnchor(std::string_view aPattern);
