// SPDX-License-Identifier: GPL-3.0-or-later
// The compilers of what a user types or a rules file holds, on any bytes: the input's first byte
// picks the reading (a regular expression or a shell pattern, with or without case, or scan rules
// one a line), the rest is the text. Each compiles, or refuses with a reason, in time and memory
// bounded by the text's length, and then answers for a few names without crashing.
#include "engine/files/NameMatcher.h"
#include "engine/scan/ExcludePatterns.h"
#include "engine/scan/ScanRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::vector<std::string> kNames = {"", "a", "a.txt", "caf\xC3\xA9", "x\xFFy", "ab/cd/ef.o", "\xE2\x84\xAA"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    if (aSize == 0 || aSize > 8192)
        return 0;
    const unsigned char pick = aData[0];
    const std::string text(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
    if (pick % 3 == 2) {
        std::vector<std::string> lines;
        for (std::size_t from = 0; from <= text.size();) {
            const std::size_t end = std::min(text.find('\n', from), text.size());
            lines.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        TScanRules rules;
        for (const std::string& line : lines)
            rules.Add({TScanRuleKind::rkPattern, line, true});
        if (rules.Problem())
            return 0;
        const TExcludePatterns patterns(lines);
        auto state = patterns.StartState("/");
        for (const std::string& name : kNames) {
            (void)patterns.Excludes(state, name);
            state = patterns.Enter(state, name);
        }
        return 0;
    }
    std::string error;
    const std::optional<TNameMatcher> matcher = TNameMatcher::Create(
        {text, pick % 3 == 0 ? TPatternSyntax::psRegex : TPatternSyntax::psShell, (pick & 4) != 0, false}, error);
    if (!matcher && error.empty())
        std::abort(); // a refusal always says why
    if (matcher)
        for (const std::string& name : kNames)
            (void)matcher->Matches(name);
    return 0;
}
