// SPDX-License-Identifier: GPL-3.0-or-later
// Our own reader and automata for regular expressions against the C library's regexec under
// C.UTF-8: they must accept what it accepts (or refuse it as unsupported, with the reason) and
// answer as it answers, on expressions of every construct, with and without case. Where regexec
// follows rules of its own, ours follow the plain ones and the comparison leaves them out: bytes
// that are not UTF-8, '^' and '$' beside a '\n' or inside a group, and (case ignored) characters
// whose case forms are written with another number of bytes.
#include "engine/files/RegexAutomaton.h"
#include "engine/files/NameMatcher.h"
#include "engine/files/PatternChars.h"
#include "engine/files/RegexSyntax.h"

#include "engine/files/RegexNfa.h"
#include "support/ReferenceRegex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// aList split at its spaces.
std::vector<std::string> Words(std::string_view aList)
{
    std::vector<std::string> words;
    for (std::size_t pos = 0; pos <= aList.size();) {
        const std::size_t end = std::min(aList.find(' ', pos), aList.size());
        words.emplace_back(aList.substr(pos, end - pos));
        pos = end + 1;
    }
    return words;
}

std::optional<TRegexNfa> MakeNfa(const std::string& aPattern, bool aIgnoreCase)
{
    std::string error;
    const std::optional<TRegexTree> tree = ParseRegexTree(aPattern, aIgnoreCase, error);
    return tree ? BuildRegexNfa(*tree, kMaxRegexStates) : std::nullopt;
}

std::optional<TRegexAutomaton> MakeAutomaton(const std::string& aPattern, bool aIgnoreCase)
{
    const std::optional<TRegexNfa> nfa = MakeNfa(aPattern, aIgnoreCase);
    return nfa ? TRegexAutomaton::Build(*nfa) : std::nullopt;
}

// A readable pattern or name: bytes outside printable ASCII as \xNN.
std::string Shown(const std::string& aText)
{
    std::string shown;
    for (const char c : aText) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        }
    }
    return shown;
}

// Whether aText holds what regexec reads by rules of its own: a byte that is not UTF-8, a '\n',
// or (case ignored) a character whose case form is written with another number of bytes, where
// regexec's answer depends on the texts the same compiled expression read before.
bool ReadByRulesOfItsOwn(const std::string& aText, bool aIgnoreCase)
{
    for (std::size_t pos = 0; pos < aText.size();) {
        const TPatternChar read = DecodePatternChar(aText, pos);
        if (!read.Valid || read.Char == '\n')
            return true;
        std::string form;
        AppendPatternChar(form, RegexCaseForm(read.Char));
        if (aIgnoreCase && form.size() != read.Length)
            return true;
        pos += read.Length;
    }
    return false;
}

// Whether an anchor stands inside a group of aPattern, where regexec's anchors match more.
bool AnchorInsideGroup(const std::string& aPattern)
{
    int depth = 0;
    for (std::size_t pos = 0; pos < aPattern.size(); ++pos) {
        const char c = aPattern[pos];
        if (c == '\\')
            ++pos;
        else if (c == '[')
            pos = std::min(aPattern.find(']', pos + 2), aPattern.size());
        else if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if ((c == '^' || c == '$') && depth > 0)
            return true;
    }
    return false;
}

// Whether aError says the expression was refused as one that cannot be used here (a back-reference,
// a word boundary, a long collating element) rather than as an invalid one.
bool RefusedAsUnsupported(const std::string& aError) { return aError.find("cannot be used") != std::string::npos; }

// Compares our matcher (and the automaton, where one is made) with regexec for aPattern on every
// name; returns whether the automaton was made. Both must refuse an invalid expression.
bool ExpectAgreement(const std::string& aPattern, const std::vector<std::string>& aNames, bool aIgnoreCase,
                     std::size_t& aMatched)
{
    std::string reason;
    const std::unique_ptr<TReferenceRegex> plain = TReferenceRegex::Compile(aPattern, aIgnoreCase, reason);
    std::string error;
    const std::optional<TNameMatcher> matcher =
        TNameMatcher::Create({aPattern, TPatternSyntax::psRegex, aIgnoreCase, false}, error);
    if (!plain) {
        EXPECT_FALSE(matcher) << Shown(aPattern) << " is refused by regcomp: " << reason;
        return false;
    }
    if (!matcher) {
        EXPECT_TRUE(RefusedAsUnsupported(error)) << Shown(aPattern) << ": " << error;
        return false;
    }
    if (AnchorInsideGroup(aPattern))
        return false;
    const std::optional<TRegexAutomaton> automaton = MakeAutomaton(aPattern, aIgnoreCase);
    const std::optional<TRegexNfa> nfa = MakeNfa(aPattern, aIgnoreCase);
    for (const std::string& name : aNames) {
        if (ReadByRulesOfItsOwn(name, aIgnoreCase))
            continue;
        const bool expected = plain->MatchesWhole(name);
        aMatched += expected ? 1 : 0;
        const std::string shown =
            "'" + Shown(aPattern) + "' on '" + Shown(name) + "' ignore case " + (aIgnoreCase ? "yes" : "no");
        if (automaton) {
            EXPECT_EQ(automaton->Run(name), expected) << "automaton: " << shown;
        }
        EXPECT_EQ(RunRegexNfa(*nfa, name), expected) << "state sets: " << shown;
        EXPECT_EQ(matcher->Matches(name), expected) << "matcher: " << shown;
    }
    return automaton.has_value();
}

// The names: the letters of the expressions below in both cases, the dotless i and the long s
// (raised to ASCII 'I' and 'S'), letters whose case forms are longer or shorter ("\xC9\x90",
// "\xC8\xBF"), the Kelvin sign, bytes that are not UTF-8, characters beyond Unicode that the C
// library still reads, NUL and '\n'.
const std::vector<std::string> kLetters = [] {
    std::vector<std::string> letters =
        Words("a A b B x i I s _ . - ( ) ] } ^ $ / 0 7 \xC3\xA9 \xC3\x89 \xC3\xBF \xC5\xB8 \xC4\xB1 \xC5\xBF \xC9\x90 "
              "\xE2\xB1\xAF \xC8\xBF \xE2\x84\xAA \xD0\xB6 \xE3\x83\x87 \xFF \xC3 \xA9 \xF4\x90\x80\x80 "
              "\xF8\x88\x80\x80\x80 \xED\xA0\x80");
    letters.insert(letters.end(), {" ", "\n", std::string(1, '\0')});
    return letters;
}();

std::vector<std::string> RandomNames(std::mt19937& aRandom, std::size_t aCount, std::size_t aMaxLength)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < aCount; ++i) {
        std::string name;
        const std::size_t length = aRandom() % (aMaxLength + 1);
        for (std::size_t k = 0; k < length; ++k)
            name += kLetters[aRandom() % kLetters.size()];
        names.push_back(std::move(name));
    }
    return names;
}

// Random expressions over every construct the automaton reads and some it leaves to regexec,
// nested up to three groups deep. Many are invalid; the system refuses those first.
class TExpressionMaker {
public:
    explicit TExpressionMaker(std::mt19937& aRandom) : FRandom(aRandom) {}

    std::string Make(int aDepth = 0)
    {
        std::string expression;
        const std::size_t items = 1 + FRandom() % 3;
        for (std::size_t i = 0; i < items; ++i) {
            if (i > 0 && FRandom() % 6 == 0)
                expression += '|';
            expression += aDepth < 3 && FRandom() % 5 == 0 ? "(" + Make(aDepth + 1) + ")" : Pick(kAtoms);
            if (FRandom() % 3 == 0)
                expression += Pick(kRepeats);
        }
        return expression;
    }

private:
    std::string Pick(const std::vector<std::string>& aFrom) { return aFrom[FRandom() % aFrom.size()]; }

    inline static const std::vector<std::string> kAtoms =
        Words("a A b x i s . . .* \\. \\( \\^ \\- ) } ] ^ $ _ \xC3\xA9 \xC3\x89 \xC4\xB1 \xC5\xBF \xC9\x90 "
              "\xE2\x84\xAA \xD0\xB6 [a-c] [^b] [^/] []a] [^]a] [a-] [-a] [!--] [A-z] [Z-a] [0-9] [.] [[:upper:]] "
              "[[:lower:]] [^[:lower:]] [[:alpha:]_] [[:digit:]x] [[:punct:]] [[:space:]] [[:alnum:]] "
              "[\xC3\xA9\xD0\xB6] [^\xC3\xA9] [a-\xC3\xA9] [^\xC3\x89\xC5\xBF] [[:alpha:]\xC3\xA9] [^a[:digit:]] "
              "[[.a.]] [[=a=]] \\w \\<a () (|a) (^a) (a$) a{0} [\xFF] \xFF");
    inline static const std::vector<std::string> kRepeats =
        Words("* + ? {2} {1,3} {,2} {2,} {0} {,} {0,1} *? +* {1}{2}");

    std::mt19937& FRandom;
};

// The pieces that surprised: regexec raises the expression's letters, so "[A-z]" with case
// ignored leaves out '_'; '.' takes no NUL while a bracket does; a byte that is not UTF-8 is taken
// by nothing but itself; a ')' alone is an ordinary character; "{,n}" counts from nought; '^' and
// '$' also match after and before a '\n'; inside a repeated group '^' matches more ("(^a|b)+" on
// "aa"). Then the everyday expressions.
const std::vector<std::string> kChosen = Words(
    "[A-z] [a-z]+ [[:upper:]]x [^[:upper:]] . [^a] a.b a[^x]b .* a)b a{,2} a{0}b ()a a||b $^ ^$ $.* .^. (^a|b)+ (a|^)b "
    "a$|b x(y|$) (a*)* (a|)+b a{2}{3} []-a]+ .. ... i [^i] s.* [[:alpha:]]+ .*\\.(jpe?g|png|gif) "
    "IMG_[0-9]+\\.JPG .*(cache|tmp).* [a-z]+_[0-9]+\\.(mp4|mkv) .*[0-9]{2}\\.(cpp|h) \xC3\xA9+ "
    "[\xC3\xA9\xC3\x89]x \xE2\x84\xAA.* [^\xC3\xA9]*");

TEST(RegexAutomaton, agreesWithRegexecOnChosenExpressions)
{
    std::mt19937 random(7);
    std::vector<std::string> names = RandomNames(random, 300, 4);
    for (const std::string& letter : kLetters) {
        names.push_back(letter);
        names.push_back(letter + letter);
        names.push_back("a" + letter + "b");
    }
    for (const bool ignoreCase : {false, true}) {
        std::size_t matched = 0;
        for (const std::string& pattern : kChosen)
            ExpectAgreement(pattern, names, ignoreCase, matched);
        EXPECT_GT(matched, 200U) << "ignore case " << ignoreCase; // the comparisons include matches
    }
}

// Seeded, so that a failure repeats. Most expressions must reach the automaton, or the comparison
// would prove little.
TEST(RegexAutomaton, agreesWithRegexecOnRandomExpressions)
{
    std::mt19937 random(20250611);
    TExpressionMaker maker(random);
    constexpr int kRounds = 3000;
    int made = 0;
    std::size_t matched = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string pattern = maker.Make();
        const std::vector<std::string> names = RandomNames(random, 40, 5);
        made += ExpectAgreement(pattern, names, round % 2 == 1, matched) ? 1 : 0;
    }
    EXPECT_GT(made, kRounds / 3);
    EXPECT_GT(matched, 2000U);
}

// Every character up to U+3000 and a sample beyond, alone and between ASCII letters: the case
// forms and classes the automaton uses must be the ones regexec uses.
TEST(RegexAutomaton, readsEveryCharacterAsRegexecDoes)
{
    const std::vector<std::string> patterns = {".",           "[^a]",          "[[:alpha:]]",          "[[:upper:]]",
                                               "[[:punct:]]", "a[[:space:]]b", "[^\xC3\xA9[:digit:]]", "\xC3\xA9"};
    std::vector<std::string> names;
    for (char32_t c = 0x80; c < 0x110000; c += c < 0x3000 ? 1 : 97) {
        std::string name;
        AppendPatternChar(name, c);
        names.push_back(name);
        names.push_back("a" + name + "b");
    }
    for (const bool ignoreCase : {false, true}) {
        std::size_t matched = 0;
        for (const std::string& pattern : patterns)
            EXPECT_TRUE(ExpectAgreement(pattern, names, ignoreCase, matched)) << Shown(pattern);
        EXPECT_GT(matched, 1000U);
    }
}

// The expressions people type take the fast way; bigger ones are followed as state sets, and what
// no automaton answers in linear time is refused with the reason.
TEST(RegexAutomaton, readsEverydayExpressionsAndFollowsTheRestAsSets)
{
    for (const bool ignoreCase : {false, true}) {
        for (const char* pattern :
             {".*\\.(jpe?g|png|gif)", "IMG_[0-9]+\\.JPG", ".*(cache|tmp).*", "[a-z]+_[0-9]+\\.(mp4|mkv)",
              ".*[0-9]{2}\\.(cpp|h)", "[^/]*/[^/]*\\.txt", "[[:upper:]][[:alpha:]]*",
              "(photo|IMG)_[0-9]{4}\\.(jpg|png)", "caf\xC3\xA9.*", "\\w+", "[[=a=]]", "[[.a.]]", "\xC4\xB1"})
            EXPECT_TRUE(MakeAutomaton(pattern, ignoreCase)) << pattern << " ignore case " << ignoreCase;
        for (const char* pattern :
             {"(a|b)*a(a|b){12}", "[[:alpha:]][[:digit:]][[:upper:]][[:space:]][[:punct:]][[:alnum:]][[:cntrl:]]"}) {
            EXPECT_FALSE(MakeAutomaton(pattern, ignoreCase)) << Shown(pattern) << " ignore case " << ignoreCase;
            EXPECT_TRUE(MakeNfa(pattern, ignoreCase)) << Shown(pattern);
        }
    }
    // Stacks of repetitions fold into one; groups nest up to the bound.
    EXPECT_TRUE(MakeAutomaton("a" + std::string(1000, '*'), false));
    EXPECT_TRUE(MakeAutomaton(std::string(kMaxRegexNesting, '(') + "a" + std::string(kMaxRegexNesting, ')'), false));
    EXPECT_FALSE(MakeNfa(std::string(kMaxRegexNesting + 1, '(') + "a" + std::string(kMaxRegexNesting + 1, ')'), false));
}

} // namespace
