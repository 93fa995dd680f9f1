// SPDX-License-Identifier: GPL-3.0-or-later
// Our own automaton for regular expressions against the C library's regexec under C.UTF-8, which
// it must never contradict: expressions of every construct it reads, on names with what trips a
// reader up (letters whose case forms differ in length, bytes that are not UTF-8, NUL, '\n'),
// with and without case.
#include "engine/files/RegexAutomaton.h"
#include "engine/files/NameMatcher.h"
#include "engine/files/PatternChars.h"
#include "engine/files/RegexSyntax.h"

#include "platform/RegexMatch.h"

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

std::optional<TRegexAutomaton> MakeAutomaton(const std::string& aPattern, bool aIgnoreCase)
{
    const std::optional<TRegexTree> tree = ParseRegexTree(aPattern, aIgnoreCase);
    return tree ? TRegexAutomaton::Build(*tree) : std::nullopt;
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

// Whether aText holds a character whose case form is written with another number of bytes. Case
// ignored, regexec's answer on such a text depends on the texts the same compiled expression read
// before ("[[=a=]]|(.*)" on "\xC9\x90\xC9\x90"), so two of them may disagree; the automaton leaves
// these texts to regexec.
bool HoldsCaseFormOfOtherLength(const std::string& aText)
{
    for (std::size_t pos = 0; pos < aText.size();) {
        const TPatternChar read = DecodePatternChar(aText, pos);
        if (read.Valid && !RegexCaseForm(read.Char))
            return true;
        pos += read.Length;
    }
    return false;
}

// Compares the automaton (where it answers) and the whole matcher with regexec for aPattern on
// every name; returns whether the automaton was made.
bool ExpectAgreement(const std::string& aPattern, const std::vector<std::string>& aNames, bool aIgnoreCase,
                     std::size_t& aMatched)
{
    std::string error;
    const std::unique_ptr<TExtendedRegex> plain = TExtendedRegex::Compile(aPattern, aIgnoreCase, error);
    if (!plain)
        return false; // refused by the system: never reaches the automaton
    const std::optional<TRegexAutomaton> automaton = MakeAutomaton(aPattern, aIgnoreCase);
    const std::optional<TNameMatcher> matcher =
        TNameMatcher::Create({aPattern, TPatternSyntax::psRegex, aIgnoreCase, false}, error);
    EXPECT_TRUE(matcher) << Shown(aPattern) << ": " << error;
    for (const std::string& name : aNames) {
        const bool expected = plain->MatchesWhole(name);
        aMatched += expected ? 1 : 0;
        const std::string shown =
            "'" + Shown(aPattern) + "' on '" + Shown(name) + "' ignore case " + (aIgnoreCase ? "yes" : "no");
        if (automaton && automaton->Run(name) != TRegexAnswer::raUnsure) {
            EXPECT_EQ(automaton->Run(name) == TRegexAnswer::raYes, expected) << "automaton: " << shown;
        }
        if (matcher && !(aIgnoreCase && HoldsCaseFormOfOtherLength(name))) {
            EXPECT_EQ(matcher->Matches(name), expected) << "matcher: " << shown;
        }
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

// The expressions people type take the fast way; what it cannot read is left to regexec.
TEST(RegexAutomaton, readsEverydayExpressionsAndLeavesTheRest)
{
    for (const bool ignoreCase : {false, true}) {
        for (const char* pattern : {".*\\.(jpe?g|png|gif)", "IMG_[0-9]+\\.JPG", ".*(cache|tmp).*",
                                    "[a-z]+_[0-9]+\\.(mp4|mkv)", ".*[0-9]{2}\\.(cpp|h)", "[^/]*/[^/]*\\.txt",
                                    "[[:upper:]][[:alpha:]]*", "(photo|IMG)_[0-9]{4}\\.(jpg|png)", "caf\xC3\xA9.*"})
            EXPECT_TRUE(MakeAutomaton(pattern, ignoreCase)) << pattern << " ignore case " << ignoreCase;
        for (const char* pattern : {"(a+)\\1", "\\w+", "\\<x", "[[=a=]]", "[[.a.]]", "a\xFF", "(a|b)*a(a|b){12}",
                                    "[[:alpha:]][[:digit:]][[:upper:]][[:space:]][[:punct:]][[:alnum:]][[:cntrl:]]"})
            EXPECT_FALSE(MakeAutomaton(pattern, ignoreCase)) << Shown(pattern) << " ignore case " << ignoreCase;
    }
    // Stacks deeper than the reading recurses into.
    EXPECT_FALSE(MakeAutomaton("a" + std::string(1000, '*'), false));
    EXPECT_FALSE(MakeAutomaton(std::string(100, '(') + "a" + std::string(100, ')'), false));
    EXPECT_FALSE(MakeAutomaton("\xC4\xB1", true)); // the dotless i, raised to 'I'
    EXPECT_TRUE(MakeAutomaton("\xC4\xB1", false));
}

} // namespace
