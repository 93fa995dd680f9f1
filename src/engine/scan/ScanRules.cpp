// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/ScanRules.h"

#include "engine/core/TranslationSupport.h"
#include "engine/scan/ExcludePatterns.h"
#include "platform/FolderWalk.h"
#include "platform/LongPath.h"
#include "platform/Platform.h"
#include "platform/StringUtil.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The words that name each kind in the settings file (never translated: the file outlives the
// language).
constexpr std::array<std::pair<TScanRuleKind, std::string_view>, 4> kKindWords{{
    {TScanRuleKind::rkPattern, "pattern"},
    {TScanRuleKind::rkCacheTag, "cachedir"},
    {TScanRuleKind::rkHidden, "hidden"},
    {TScanRuleKind::rkOtherMounts, "otherfs"},
}};

// A search of the four kinds; a kind missing from the table gets an empty word, which FromLines
// would not recognise when reading the line back.
std::string_view WordOf(TScanRuleKind aKind)
{
    for (const auto& [kind, word] : kKindWords)
        if (kind == aKind)
            return word;
    return {};
}

// A pattern in one line of the settings file: '%', line breaks and blanks at its end (which the
// file would lose) as %XX.
std::string EscapePattern(std::string_view aPattern)
{
    // keep is where the trailing blanks start: for "a b \t" it is 3, so the last space and the tab
    // are escaped (%20, %09) while the inner space stays.
    std::size_t keep = aPattern.size();
    while (keep > 0 && (aPattern[keep - 1] == ' ' || aPattern[keep - 1] == '\t'))
        --keep;
    std::string out;
    for (std::size_t i = 0; i < aPattern.size(); ++i) {
        const char c = aPattern[i];
        if (c == '%' || c == '\r' || c == '\n' || i >= keep) {
            // An escaped byte becomes '%' and two uppercase hex digits of its unsigned value, high
            // half first: '%' gives %25, a line feed %0A.
            constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int HexDigit(char aChar)
{
    if (aChar >= '0' && aChar <= '9')
        return aChar - '0';
    if (aChar >= 'A' && aChar <= 'F')
        return aChar - 'A' + 10;
    if (aChar >= 'a' && aChar <= 'f')
        return aChar - 'a' + 10;
    return -1;
}

std::string UnescapePattern(std::string_view aText)
{
    std::string out;
    for (std::size_t i = 0; i < aText.size(); ++i) {
        // A '%' is decoded only when two hex digits follow, in either case; any other '%', at the
        // end or before "zz", is copied as it is.
        const int high = i + 2 < aText.size() && aText[i] == '%' ? HexDigit(aText[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(aText[i + 2]) : -1;
        if (low >= 0) {
            // %2f gives 2 * 16 + 15 = 47, a '/'; i then skips the two digits.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += aText[i];
        }
    }
    return out;
}

// FNV-1a, the same on every platform and in every version.
void HashInto(std::uint64_t& aHash, std::string_view aBytes)
{
    // Each byte is taken unsigned and xored in before the multiply by the 64-bit FNV prime, so
    // bytes above 127 hash the same whatever the sign of char.
    for (const char c : aBytes) {
        aHash ^= static_cast<unsigned char>(c);
        aHash *= 0x100000001b3ULL;
    }
}

// The path of a folder key as the patterns read it: without the long-path prefix, '/' between
// the names.
std::string PatternPathOf(const std::string& aKey)
{
    // Where the platform's delimiter is not '/', every delimiter becomes '/', the separator
    // patterns are written with; if constexpr drops the replace elsewhere.
    std::string path = RemoveLongPathPrefix(aKey);
    if constexpr (kPathDelim != '/')
        std::replace(path.begin(), path.end(), kPathDelim, '/');
    return path;
}

std::string LastNameOf(const std::string& aPath)
{
    // A path without '/' is its own last name; one that ends in '/' gives an empty name.
    const std::size_t slash = aPath.find_last_of('/');
    return slash == std::string::npos ? aPath : aPath.substr(slash + 1);
}

} // namespace

void TScanRules::Append(const TScanRules& aOther)
{
    // aOther's rules follow these in order, repeats kept; Fingerprint ignores repeats anyway.
    FRules.insert(FRules.end(), aOther.FRules.begin(), aOther.FRules.end());
}

bool TScanRules::AnyInForce() const
{
    return std::any_of(FRules.begin(), FRules.end(), [](const TScanRule& aRule) { return aRule.On; });
}

bool TScanRules::EntersOtherMounts() const
{
    return std::any_of(FRules.begin(), FRules.end(),
                       [](const TScanRule& aRule) { return aRule.On && aRule.Kind == TScanRuleKind::rkOtherMounts; });
}

std::uint64_t TScanRules::Fingerprint() const
{
    // Each rule in force as a line of its own, sorted and without repeats.
    std::vector<std::string> lines;
    // Rules that are off take no part; a kind other than a pattern is its word and ':' alone, as
    // "hidden:".
    for (const TScanRule& rule : FRules)
        if (rule.On)
            lines.push_back(std::string(WordOf(rule.Kind)) + ':' +
                            (rule.Kind == TScanRuleKind::rkPattern ? rule.Pattern : std::string()));
    if (lines.empty())
        return kNoRules;
    // Sorting puts repeats side by side for unique, so neither the order nor the repeats of the
    // rules change the hash.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    // Lines ended by NUL stand for one set of lines alone when no line holds a NUL, which no rule
    // applied does (PatternProblem): the numbers saved scans carry stay the same. Should one come
    // anyway, every line is written after its length, behind a NUL no line starts with.
    const bool nul = std::any_of(lines.begin(), lines.end(),
                                 [](const std::string& aLine) { return aLine.find('\0') != std::string::npos; });
    // The FNV-1a starting value.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // With a NUL in some line the hash opens with a NUL, and each line follows its decimal length
    // and ':', so "ab" is hashed as "2:ab".
    if (nul)
        HashInto(hash, std::string_view("\0", 1));
    for (const std::string& line : lines) {
        if (nul)
            HashInto(hash, std::to_string(line.size()) + ':');
        HashInto(hash, line);
        // Without one, each line ends with a NUL: "hidden:" and "otherfs:" hash as
        // "hidden:\0otherfs:\0".
        if (!nul)
            HashInto(hash, std::string_view("\0", 1));
    }
    // A hash that lands on kNoRules becomes 1, so 0 means only that no rule is in force.
    return hash == kNoRules ? 1 : hash;
}

std::optional<std::string> PatternProblem(std::string_view aPattern)
{
    // Length is tested first, so a pattern that is too long and holds a NUL reports its length.
    if (aPattern.size() > kMaxPatternBytes)
        return FillPlaceholders(Translate("A pattern may be at most %s bytes long"),
                                {std::to_string(kMaxPatternBytes)});
    if (aPattern.find('\0') != std::string_view::npos)
        return Translate("A pattern cannot hold a NUL character");
    return std::nullopt;
}

std::optional<std::string> TScanRules::Problem() const
{
    std::size_t patterns = 0;
    std::size_t pathPatterns = 0;
    std::size_t bytes = 0;
    // Only patterns in force count, and the first bound crossed, in rule order, is the one
    // reported.
    for (const TScanRule& rule : FRules) {
        if (!rule.On || rule.Kind != TScanRuleKind::rkPattern)
            continue;
        if (std::optional<std::string> problem = PatternProblem(rule.Pattern))
            return problem;
        // The bytes are added before the test, so the pattern that passes kMaxPatternsBytes is the
        // one refused.
        if ((bytes += rule.Pattern.size()) > kMaxPatternsBytes)
            return FillPlaceholders(Translate("The patterns applied at once may hold at most %s bytes in all"),
                                    {std::to_string(kMaxPatternsBytes)});
        if (++patterns > kMaxScanPatterns)
            return FillPlaceholders(Translate("At most %s patterns can be applied at once"),
                                    {std::to_string(kMaxScanPatterns)});
        // Through &&, pathPatterns grows only for patterns that read paths.
        if (ExcludePatternReadsPaths(rule.Pattern) && ++pathPatterns > kMaxPathPatterns)
            return FillPlaceholders(Translate("At most %s patterns that reach across folders can be applied at once"),
                                    {std::to_string(kMaxPathPatterns)});
    }
    return std::nullopt;
}

TWalkRules TScanRules::ForWalk(const std::string& aStartKey) const
{
    TWalkRules walk;
    std::vector<std::string> patterns;
    std::size_t pathPatterns = 0;
    std::size_t bytes = 0;
    for (const TScanRule& rule : FRules) {
        if (!rule.On)
            continue;
        switch (rule.Kind) {
        case TScanRuleKind::rkPattern:
            // The bounds of Problem, but a pattern beyond them is dropped and the rest still
            // apply; ++pathPatterns runs only when the earlier tests pass and the pattern reads
            // paths.
            if (patterns.size() < kMaxScanPatterns && !PatternProblem(rule.Pattern) &&
                bytes + rule.Pattern.size() <= kMaxPatternsBytes &&
                (!ExcludePatternReadsPaths(rule.Pattern) || ++pathPatterns <= kMaxPathPatterns)) {
                bytes += rule.Pattern.size();
                patterns.push_back(rule.Pattern);
            }
            break;
        case TScanRuleKind::rkCacheTag: walk.CacheTags = true; break;
        case TScanRuleKind::rkHidden: walk.Hidden = true; break;
        case TScanRuleKind::rkOtherMounts: walk.OtherMounts = true; break;
        }
    }
    // Names and StartPath are set only when some pattern survives the bounds.
    auto names = std::make_shared<const TExcludePatterns>(patterns);
    if (!names->Empty()) {
        walk.Names = std::move(names);
        walk.StartPath = PatternPathOf(aStartKey);
    }
    return walk;
}

std::optional<TScanRule> TScanRules::ExcludingStart(const std::string& aStartKey) const
{
    // Patterns see the start by its '/' path, as the walk does; the hidden rule reads only its
    // last name, and the cache tag is looked for under the key itself.
    const std::string path = PatternPathOf(aStartKey);
    const std::string name = LastNameOf(path);
    for (const TScanRule& rule : FRules) {
        if (!rule.On)
            continue;
        // rkOtherMounts never leaves out the start; the first rule in force that does is returned.
        const bool excludes =
            (rule.Kind == TScanRuleKind::rkPattern && TExcludePatterns({rule.Pattern}).ExcludesPath(path)) ||
            (rule.Kind == TScanRuleKind::rkHidden && name.starts_with('.')) ||
            (rule.Kind == TScanRuleKind::rkCacheTag && FolderHoldsCacheDirTag(aStartKey));
        if (excludes)
            return rule;
    }
    return std::nullopt;
}

std::string TScanRules::Describe() const
{
    std::string text;
    for (const TScanRule& rule : FRules) {
        if (!rule.On)
            continue;
        // Lines are joined with a line break between them, none at the end.
        if (!text.empty())
            text += '\n';
        text += ScanRuleText(rule);
    }
    return text;
}

std::vector<std::string> TScanRules::ToLines() const
{
    std::vector<std::string> lines;
    for (const TScanRule& rule : FRules) {
        // Rules that are off are written too, with ":0": "pattern:1:*.o", "hidden:0".
        std::string line = std::string(WordOf(rule.Kind)) + (rule.On ? ":1" : ":0");
        if (rule.Kind == TScanRuleKind::rkPattern)
            line += ':' + EscapePattern(rule.Pattern);
        lines.push_back(std::move(line));
    }
    return lines;
}

TScanRules TScanRules::FromLines(const std::vector<std::string>& aLines)
{
    TScanRules rules;
    std::size_t patterns = 0;
    for (const std::string& line : aLines) {
        const std::size_t colon = line.find(':');
        // A line needs a word, ':' and then '0' or '1'; anything else is passed over without a
        // word.
        if (colon == std::string::npos || line.size() < colon + 2 || (line[colon + 1] != '0' && line[colon + 1] != '1'))
            continue;
        const std::string_view word = std::string_view(line).substr(0, colon);
        const auto kind = std::find_if(kKindWords.begin(), kKindWords.end(),
                                       [word](const auto& aKind) { return aKind.second == word; });
        // The word is looked up in the table ToLines writes from; an unknown one skips the line.
        if (kind == kKindWords.end())
            continue;
        TScanRule rule{.Kind = kind->first, .Pattern = {}, .On = line[colon + 1] == '1'};
        const std::string_view rest = std::string_view(line).substr(colon + 2);
        if (rule.Kind == TScanRuleKind::rkPattern) {
            // A pattern needs a ':' after the flag: "pattern:1" alone is passed over, while
            // "pattern:1:" gives an empty pattern.
            if (!rest.starts_with(':'))
                continue;
            rule.Pattern = UnescapePattern(rest.substr(1));
            // Thanks to ||, patterns counts only pattern lines without a problem, on or off; past
            // kMaxScanPatterns the rest are dropped.
            if (PatternProblem(rule.Pattern) || ++patterns > kMaxScanPatterns)
                continue;
        } else if (!rest.empty()) {
            // Other kinds must end at the flag: "hidden:1:x" is passed over.
            continue;
        }
        rules.Add(std::move(rule));
    }
    return rules;
}

std::string ScanRuleText(const TScanRule& aRule)
{
    switch (aRule.Kind) {
    case TScanRuleKind::rkPattern: return FillPlaceholders(Translate("Leave out “%s”"), {aRule.Pattern});
    case TScanRuleKind::rkCacheTag: return Translate("Leave out folders that hold a CACHEDIR.TAG");
    case TScanRuleKind::rkHidden: return Translate("Leave out hidden files and folders");
    case TScanRuleKind::rkOtherMounts: return Translate("Enter other file systems");
    }
    // A value outside the four kinds gives empty text.
    return {};
}

std::string StartExcludedText(const std::string& aPath, const TScanRule& aRule)
{
    // The rule is named in ScanRuleText's words, so the message matches what the rules list shows.
    return FillPlaceholders(Translate("The folder %s is left out by a scan rule (%s); turn the rule off to scan it."),
                            {aPath, ScanRuleText(aRule)});
}
