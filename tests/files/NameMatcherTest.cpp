// SPDX-License-Identifier: GPL-3.0-or-later
// TNameMatcher against the tools it promises to agree with: the C library's fnmatch and regexec
// under C.UTF-8 for many patterns and names, and the real find on a small tree.
#include "engine/files/NameMatcher.h"
#include "engine/files/PatternChars.h"
#include "engine/files/RegexText.h"
#include "support/TempFolder.h"

#include "support/ReferenceRegex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fnmatch.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::TTempFolder;

// Names with what patterns trip on: a leading dot, brackets, a backslash, case, letters beyond
// ASCII (é, Cyrillic, the Kelvin sign that folds onto 'k'), bytes that are not UTF-8, a slash.
const std::vector<std::string> kNames = {
    "a.jpg",
    "photo.JPG",
    ".hidden",
    ".",
    "..x",
    "IMG_0001.JPG",
    "img_12.jpg",
    "[x].txt",
    "x]",
    "a[b",
    "back\\slash",
    "-",
    "!",
    "^",
    "caf\xC3\xA9",
    "\xC3\xA9",
    "\xC3\x89T\xC3\x89",
    "\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E",
    "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE",
    "a\377b",
    "\xFF",
    "x\xC3\xA9\xFF",
    "\xC3",
    "\xE2\x84\252elvin",
    "kelvin",
    "sub/dir/a.jpg",
    "\xC4\xB0stanbul",
    "\xC4\xB0stanbul\xFF",
    "\xE2\x84\xAA\xFF",
    // What the C library's UTF-8 takes beyond Unicode (a code point past U+10FFFF, the old forms
    // of five and six bytes) and what it does not (a surrogate, overlong forms, a lone lead).
    "\xF4\x90\x80\x80",
    "\xF7\xBF\xBF\xBF",
    "\xF8\x88\x80\x80\x80",
    "\xFC\x84\x80\x80\x80\x80",
    "\xFD\xBF\xBF\xBF\xBF\xBF",
    "\xED\xA0\x80",
    "\xC0\xAF",
    "\xE0\x80\xAF",
    "\xF8\x80\x80\x80\x80",
    "\xFE",
    "x\xF4\x90\x80\x80y",
    "a/b",
    "cache.db",
    "MyCache",
    "A5",
    "z",
    "",
    "tab\there",
};

// Patterns over every construct: stars, '?', sets with ranges, negation, classes, escapes,
// collating and equivalence forms, a '[' left open, non-ASCII and non-UTF-8 bytes.
const std::vector<std::string> kPatterns = {
    "*",
    "?",
    "??",
    "*.jpg",
    "*.JPG",
    "IMG_????.JPG",
    "*cache*",
    ".*",
    "[.]*",
    "[!.]*",
    "[^.]*",
    "*[[:digit:]]*",
    "[[:upper:]]*",
    "[[:lower:]]*",
    "[[:alpha:]]",
    "[[:alpha:]][[:alpha:]]",
    "[a-c]*",
    "[A-Z]*",
    "[Z-a]",
    "[z-a]",
    "[]x]*",
    "[!]x]*",
    "*]",
    "[x",
    "a[b",
    "[[:alpha:]",
    "[a-]",
    "[-]",
    "[!",
    "\\[x\\].txt",
    "*\\\\*",
    "back\\slash",
    "[\\]]",
    "[[.-.]]",
    "[[=a=]]*",
    "[[.a.]-c]*",
    "caf?",
    "caf??",
    "caf\xC3\xA9",
    "?\xC3\xA9?",
    "[\xC3\xA9]",
    "[!\xC3\xA9]",
    "[a-\xC3\xBF]*",
    "\xC3\x89*",
    "\xD1\x84*",
    "\xD0\xA4*",
    "*\xFF*",
    "a?b",
    "x??",
    "x???",
    "[\xFF]",
    "\xC3",
    "k*",
    "K*",
    "\xE2\x84\xAA*",
    "*/a.jpg",
    "sub*jpg",
    "a/b",
    "*[[:space:]]*",
    "[[:punct:]]",
    "[!a-z]*",
    "",
    "**",
    "????",
    "?????",
    "??????",
    "x?y",
    "\xF4\x90\x80\x80",
    "[\xF4\x90\x80\x80]",
    "*\xF8\x88\x80\x80\x80",
    "istanbul*",
    "*stanbul",
    "i*l",
    "\xC4\xB0*",
    "*k*",
    "k?",
    "\xE2\x84\xAA?",
};

// The C library's answer under C.UTF-8, the locale find is compared under.
bool SystemFnmatch(const std::string& aPattern, const std::string& aName, bool aIgnoreCase)
{
    static const locale_t kUtf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    const locale_t previous = ::uselocale(kUtf8);
    const bool match = ::fnmatch(aPattern.c_str(), aName.c_str(), aIgnoreCase ? FNM_CASEFOLD : 0) == 0;
    ::uselocale(previous);
    return match;
}

TNameMatcher MakeMatcher(const std::string& aPattern, TPatternSyntax aSyntax, bool aIgnoreCase, bool aWholePath = false)
{
    std::string error;
    std::optional<TNameMatcher> matcher = TNameMatcher::Create({aPattern, aSyntax, aIgnoreCase, aWholePath}, error);
    EXPECT_TRUE(matcher) << aPattern << ": " << error;
    if (!matcher) // a pattern that matches nothing keeps the test going
        matcher = TNameMatcher::Create({"[]", TPatternSyntax::psShell, false, false}, error);
    return std::move(*matcher);
}

// A readable pattern or name: bytes beyond ASCII as \xNN.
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

TEST(ShellPattern, agreesWithFnmatchOnEveryPatternAndName)
{
    for (const bool ignoreCase : {false, true}) {
        for (const std::string& pattern : kPatterns) {
            const TNameMatcher matcher = MakeMatcher(pattern, TPatternSyntax::psShell, ignoreCase);
            for (const std::string& name : kNames)
                EXPECT_EQ(matcher.Matches(name), SystemFnmatch(pattern, name, ignoreCase))
                    << "pattern '" << Shown(pattern) << "' name '" << Shown(name) << "' ignore case " << ignoreCase;
        }
    }
}

// Random patterns from pieces that interact (stars next to sets, ranges ending in escapes,
// multi-byte characters inside sets) against random names, seeded so a failure repeats.
TEST(ShellPattern, agreesWithFnmatchOnRandomPatterns)
{
    const std::vector<std::string> pieces = {
        "*",  "?",       "a",         "B",           ".",        "[",        "]",    "-",    "!",
        "\\", "[a-c]",   "[!b]",      "[[:upper:]]", "\xC3\xA9", "\xC3\x89", "\xFF", "\xC3", "[\xC3\xA9-\xC3\xBF]",
        "^",  "[[=a=]]", "[[.b.]-c]", "[[:alpha:]",  "[]",       "[!"};
    const std::vector<std::string> letters = {"a", "b",  "B",        "c",        ".",    "[",    "]",    "-",
                                              "!", "\\", "\xC3\xA9", "\xC3\x89", "\xFF", "\xC3", "\xA9", "^"};
    std::mt19937 random(20240611);
    const auto pick = [&random](const std::vector<std::string>& aFrom, std::size_t aMax) {
        std::string text;
        const std::size_t count = random() % (aMax + 1);
        for (std::size_t i = 0; i < count; ++i)
            text += aFrom[random() % aFrom.size()];
        return text;
    };
    for (int round = 0; round < 5000; ++round) {
        const std::string pattern = pick(pieces, 5);
        const bool ignoreCase = round % 2 == 1;
        std::string error;
        const std::optional<TNameMatcher> matcher =
            TNameMatcher::Create({pattern, TPatternSyntax::psShell, ignoreCase, false}, error);
        for (int i = 0; i < 20; ++i) {
            const std::string name = pick(letters, 5);
            const bool expected = SystemFnmatch(pattern, name, ignoreCase);
            // A pattern refused as one that can never match must indeed match nothing.
            EXPECT_EQ(matcher && matcher->Matches(name), expected)
                << "pattern '" << Shown(pattern) << "' name '" << Shown(name) << "' ignore case " << ignoreCase
                << (matcher ? "" : " refused: " + error);
        }
    }
}

// IsAscii reads whole words, the last overlapping: a high byte must be seen at every position of
// every length.
TEST(PatternChars, isAsciiSeesAHighByteAnywhere)
{
    for (std::size_t length = 0; length <= 40; ++length) {
        std::string text(length, 'a');
        EXPECT_TRUE(IsAscii(text)) << length;
        for (std::size_t pos = 0; pos < length; ++pos) {
            text[pos] = '\x80';
            EXPECT_FALSE(IsAscii(text)) << length << " " << pos;
            text[pos] = 'a';
        }
    }
}

// Characters of every length of form, at the edges of each, written and read back the same.
TEST(PatternChars, charactersOfEveryFormRoundTrip)
{
    for (const char32_t c : {0x7FU, 0x80U, 0x7FFU, 0x800U, 0xD7FFU, 0xE000U, 0xFFFFU, 0x10000U, 0x10FFFFU, 0x110000U,
                             0x1FFFFFU, 0x200000U, 0x3FFFFFFU, 0x4000000U, 0x7FFFFFFFU}) {
        std::string text;
        AppendPatternChar(text, c);
        const TPatternChar read = DecodePatternChar(text, 0);
        EXPECT_TRUE(read.Valid) << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_EQ(static_cast<std::uint32_t>(read.Char), static_cast<std::uint32_t>(c))
            << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_EQ(read.Length, text.size()) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(ShellPattern, refusesPatternsThatCanNeverMatchWithTheReason)
{
    struct TCase {
        std::string Pattern;
        std::string Reason;
    };
    const std::vector<TCase> cases = {
        {"photo\\", "backslash"}, {"[[:foo:]]", "[:foo:]"}, {"[[:digits:]]*", "[:digits:]"},
        {"[[.ab.]]", "[.ab.]"},   {"[[.a]", "[.a]"},
    };
    for (const TCase& c : cases) {
        std::string error;
        EXPECT_FALSE(TNameMatcher::Create({c.Pattern, TPatternSyntax::psShell, false, false}, error)) << c.Pattern;
        EXPECT_NE(error.find(c.Reason), std::string::npos) << c.Pattern << ": " << error;
        for (const std::string& name : kNames)
            EXPECT_FALSE(SystemFnmatch(c.Pattern, name, false)) << c.Pattern << " " << Shown(name);
    }
}

// The regular expression as the C library runs it, whole text, with no short cuts of ours.
bool PlainRegexMatch(const std::string& aPattern, const std::string& aText, bool aIgnoreCase)
{
    std::string error;
    const std::unique_ptr<TReferenceRegex> regex = TReferenceRegex::Compile(aPattern, aIgnoreCase, error);
    return regex && regex->MatchesWhole(aText);
}

TEST(RegexPattern, matchesTheWholeNameOnly)
{
    struct TCase {
        std::string Pattern;
        std::string Name;
        bool IgnoreCase;
        bool Match;
    };
    const std::vector<TCase> cases = {
        {".*\\.jpg", "a.jpg", false, true},
        {".*\\.jpg", "a.jpg.bak", false, false}, // a match inside the name is not enough
        {"jpg", "a.jpg", false, false},
        {".*\\.jpg", "A.JPG", false, false},
        {".*\\.jpg", "A.JPG", true, true},
        {"IMG_[0-9]{4}\\.JPG", "IMG_0042.JPG", false, true},
        {"IMG_[0-9]{4}\\.JPG", "IMG_042.JPG", false, false},
        {"a|b.*", "bcd", false, true}, // the alternatives are anchored together
        {"a|b.*", "abc", false, false},
        {"^a.*$", "abc", false, true},
        {"caf.", "caf\xC3\xA9", false, true}, // '.' is one UTF-8 character
        {"caf..", "caf\xC3\xA9", false, false},
        {"a.b", "a\377b", false, true}, // and a byte that is not UTF-8 (which find -regex leaves out)
        {"a[^x]b", "a\377b", false, true},
        {"a[b]b", "a\377b", false, false},
        {"^a$", "a", false, true},
        {"(^a|b)+", "aa", false, false}, // '^' is the start of the name, in a group too
        {"a$", "a\n", false, false},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true, true},
        {".*cache.*", "MyCACHE.db", true, true},
        {".*cache.*", "MyCACHE.db", false, false},
        {"\xE2\x84\252elvin", "kelvin", true, PlainRegexMatch("\xE2\x84\252elvin", "kelvin", true)},
        {".*k.*", "\xE2\x84\252elvin", true, PlainRegexMatch(".*k.*", "\xE2\x84\252elvin", true)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MakeMatcher(c.Pattern, TPatternSyntax::psRegex, c.IgnoreCase).Matches(c.Name), c.Match)
            << "'" << Shown(c.Pattern) << "' on '" << Shown(c.Name) << "' ignore case " << c.IgnoreCase;
}

// The required text and the added anchors are short cuts: they must never change an answer.
TEST(RegexPattern, shortCutsNeverChangeTheAnswer)
{
    const std::vector<std::string> patterns = {
        ".*\\.jpg",     "ab*c",     "a+bc",   "x{2}yz",   "(abc)+xyz", "[]x]yz.*",
        "caf\xC3\xA9*", "\\.\\*.*", "a)b",    "(a)*b",    "a|bc",      "[[:digit:]]+cache",
        "ABc",          "\\(x\\)",  "a{0}bc", ".*[.]jpg", "x(y|z)w",
    };
    const std::vector<std::string> names = {
        "a.jpg",     "ac",      "abbc", "abc",  "aabc",  "xxyz",
        "abcabcxyz", "xyz",     "]yz",  "xyzq", "caf",   "caf\xC3\xA9\xC3\xA9",
        ".*q",       "a)b",     "aab",  "ab",   "a",     "bc",
        "12cache",   "ABC",     "abc",  "(x)",  "bc",    "b",
        "x.jpg",     "xyw",     "xzw",  "xw",   "a.JPG", "\xC3\xA9",
        "AbC",       "ABC.jpg",
    };
    for (const bool ignoreCase : {false, true})
        for (const std::string& pattern : patterns) {
            const TNameMatcher matcher = MakeMatcher(pattern, TPatternSyntax::psRegex, ignoreCase);
            for (const std::string& name : names)
                EXPECT_EQ(matcher.Matches(name), PlainRegexMatch(pattern, name, ignoreCase))
                    << "'" << Shown(pattern) << "' on '" << Shown(name) << "' ignore case " << ignoreCase;
        }
}

TEST(RegexPattern, findsTheTextEveryMatchContains)
{
    struct TCase {
        std::string Pattern;
        bool AsciiOnly;
        std::string Literal;
    };
    const std::vector<TCase> cases = {
        {".*\\.jpg", false, ".jpg"},
        {"IMG_[0-9]{4}\\.JPG", false, "IMG_"},
        {"ab*c", false, "a"},   // 'b' may be absent
        {"a+bc", false, "abc"}, // 'a' occurs at least once
        {"x{2}yz", false, "yz"},
        {"(abc)+xyz", false, "xyz"}, // groups are not looked into
        {"a|bcd", false, ""},        // alternatives: nothing is sure
        {"[]x]yz", false, "yz"},
        {"caf\xC3\xA9*", false, "caf"}, // the optional character goes whole, not its last byte
        {"\\.\\*x", false, ".*x"},
        {"(a)\\1bc", false, "bc"},
        {"ABc", true, "abc"},
        {"caf\xC3\xA9", true, "caf"},
        {"a)b", false, ""},
        {"ab+*cd", false, "cd"}, // "(b+)*": 'b' may be absent after all
        {"xa++?", false, "x"},
        {"xa+{0,1}", false, "x"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RequiredLiteral(c.Pattern, c.AsciiOnly), c.Literal) << Shown(c.Pattern);
}

// Invalid expressions are refused as regcomp refuses them, with a reason of our own; what cannot be
// matched in linear time, or is not read here, is refused as such.
TEST(RegexPattern, refusesWhatItCannotMatchWithTheReason)
{
    struct TCase {
        std::string Pattern;
        std::string Reason;
        bool Valid; // regcomp accepts it
    };
    const std::vector<TCase> cases = {
        {"a(", "'(' is not closed", false},
        {"[abc", "'[' is not closed", false},
        {"*a", "nothing before it to repeat", false},
        {"a|+b", "nothing before it to repeat", false},
        {"^*", "nothing before it to repeat", false},
        {"a{2,1}", "counts between", false},
        {"a{1", "'{' is not closed", false},
        {"a\\", "backslash", false},
        {"[[:foo:]]", "no character class [:foo:]", false},
        {"[z-a]", "range z-a ends before it starts", false},
        {"a{1,32768}", "more than 32767 repetitions", false},
        {"()(\\1\\1)*", "back-references such as \\1", true},
        {"(.*)(.*)(.*)(.*)\\4\\3\\2\\1[xy]", "back-references such as \\4", true},
        {"\\<word", "word boundaries such as \\<", true},
        {"a\\b", "word boundaries such as \\b", true},
        {"[[.space.]]", "[.space.]", false},
        {"a\xFF", "not UTF-8", true},
        {"a{1,10000}", "more than 10000 steps", true},
        {"((a{1,100}){1,100}){1,100}", "more than 10000 steps", true},
        {std::string(200, '(') + std::string(200, ')'), "nested more than 100 deep", true},
        {std::string("a\0b", 3), "NUL", false},
    };
    for (const TCase& c : cases) {
        std::string error;
        EXPECT_FALSE(TNameMatcher::Create({c.Pattern, TPatternSyntax::psRegex, false, false}, error))
            << Shown(c.Pattern);
        EXPECT_NE(error.find(c.Reason), std::string::npos) << Shown(c.Pattern) << ": " << error;
        std::string reason;
        if (c.Pattern.find('\0') == std::string::npos) {
            EXPECT_EQ(TReferenceRegex::Compile(c.Pattern, false, reason) != nullptr, c.Valid) << Shown(c.Pattern);
        }
    }
}

// ---- Against the real find -------------------------------------------------------------------

// Runs find in aFolder under LC_ALL=C.UTF-8 with "-mindepth 1", aArgs and "-print0"; the paths it
// printed, each as find prints it ("./sub/a.jpg").
std::set<std::string> RunFind(const std::string& aFolder, const std::vector<std::string>& aArgs)
{
    std::vector<std::string> args = {"find", ".", "-mindepth", "1"};
    args.insert(args.end(), aArgs.begin(), aArgs.end());
    args.emplace_back("-print0");
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (::chdir(aFolder.c_str()) != 0)
            ::_exit(120);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execvp("find", argv.data());
        ::_exit(121);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "find failed";
    std::set<std::string> paths;
    for (std::size_t pos = 0, end = 0; (end = out.find('\0', pos)) != std::string::npos; pos = end + 1)
        paths.insert(out.substr(pos, end - pos));
    return paths;
}

class FindComparison : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<std::string> files = {
            ".hidden",
            "a.jpg",
            "B.JPG",
            "[x].txt",
            "x]",
            "caf\xC3\xA9.txt",
            "CAF\xC3\x89.TXT",
            "bad\xFF.bin",
            "IMG_0001.JPG",
            "notes.md",
            "sub/deep/a.jpg",
            "sub/deep/IMG_0002.jpg",
            "sub/.cache/x.db",
            "sub/Note.MD",
            "\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E.png",
            "tar.gz.d/a.tar.gz",
            "star*/q?.txt",
        };
        for (const std::string& file : files)
            testsupport::WriteFile(FTree / file, "x");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(FTree.Path()))
            FPaths.push_back(std::filesystem::relative(entry.path(), FTree.Path()).string());
    }

    // What TNameMatcher picks from the tree, printed as find prints it.
    std::set<std::string> Picked(const TNameMatcher& aMatcher) const
    {
        std::set<std::string> picked;
        for (const std::string& path : FPaths) {
            const std::string name = std::filesystem::path(path).filename().string();
            if (aMatcher.Matches(aMatcher.WholePath() ? path : name))
                picked.insert("./" + path);
        }
        return picked;
    }

    TTempFolder FTree;
    std::vector<std::string> FPaths; // every entry below the tree, relative to it
};

TEST_F(FindComparison, namePatternsPickWhatFindPicks)
{
    const std::vector<std::string> patterns = {
        "*",        ".*",           "*.jpg",    "*.JPG",         "IMG_????.JPG", "[[]x].txt", "[!a-z]*", "x]",
        "caf?.txt", "caf\xC3\xA9*", "bad?.bin", "*[[:upper:]]*", "\xD0\xA4*",    "*\xFF*",    "*.*.*",   "star\\*",
        "q[?].txt", "[x",           "??",       "[[:punct:]]*",  "*cache*",
    };
    for (const bool ignoreCase : {false, true})
        for (const std::string& pattern : patterns)
            EXPECT_EQ(Picked(MakeMatcher(pattern, TPatternSyntax::psShell, ignoreCase)),
                      RunFind(FTree.Path(), {ignoreCase ? "-iname" : "-name", pattern}))
                << Shown(pattern) << " ignore case " << ignoreCase;
}

TEST_F(FindComparison, wholePathPatternsPickWhatFindPathPicks)
{
    // find -path sees "./" in front; "./" + P matches "./" + path exactly when P matches path.
    const std::vector<std::string> patterns = {
        "*",       "sub/*",     "*/a.jpg", "sub*jpg", "*deep*",  "sub/?ee?/*", "*/.*", "*.[jJ][pP][gG]",
        "sub/.c*", "star\\*/*", "*\xFF*",  "SUB/*",   "[!s]*/*", "*/*/*",
    };
    for (const bool ignoreCase : {false, true})
        for (const std::string& pattern : patterns)
            EXPECT_EQ(Picked(MakeMatcher(pattern, TPatternSyntax::psShell, ignoreCase, true)),
                      RunFind(FTree.Path(), {ignoreCase ? "-ipath" : "-path", "./" + pattern}))
                << Shown(pattern) << " ignore case " << ignoreCase;
}

// aPaths without those that are not UTF-8, where find -regex takes a byte only by itself and '.'
// of ours takes any byte that is not UTF-8 as well.
std::set<std::string> Utf8Only(std::set<std::string> aPaths)
{
    std::erase_if(aPaths, [](const std::string& aPath) { return !IsValidUtf8(aPath); });
    return aPaths;
}

TEST_F(FindComparison, regexPicksWhatFindRegexPicks)
{
    // find -regex matches the whole path: a path pattern R is "\./(R)" there. A name pattern is
    // ".*/(R)" when R cannot match a '/', so the name patterns use "[^/]" where a path one has '.'.
    const std::vector<std::string> namePatterns = {
        "[^/]*\\.jpg", "IMG_[0-9]{4}\\.(JPG|jpg)", "\\.[^/]*",      "caf.\\.txt", "bad.\\.bin", "[^/]*",
        "[^./]*",      "[[:upper:]][^/]*",         "(a|b)\\.[^/]*", "[^/]*[.]md", "x]",
    };
    const std::vector<std::string> pathPatterns = {
        ".*\\.jpg", "sub/.*", ".*/a\\.jpg", "\\..*", ".*", "[^.]*", "[[:upper:]].*", "sub/[^/]*", "(a|b)\\..*",
    };
    for (const bool ignoreCase : {false, true}) {
        const std::string option = ignoreCase ? "-iregex" : "-regex";
        for (const std::string& pattern : namePatterns)
            EXPECT_EQ(Utf8Only(Picked(MakeMatcher(pattern, TPatternSyntax::psRegex, ignoreCase))),
                      Utf8Only(RunFind(FTree.Path(), {"-regextype", "posix-extended", option, ".*/(" + pattern + ")"})))
                << Shown(pattern) << " ignore case " << ignoreCase;
        for (const std::string& pattern : pathPatterns)
            EXPECT_EQ(
                Utf8Only(Picked(MakeMatcher(pattern, TPatternSyntax::psRegex, ignoreCase, true))),
                Utf8Only(RunFind(FTree.Path(), {"-regextype", "posix-extended", option, "\\./(" + pattern + ")"})))
                << Shown(pattern) << " as a path, ignore case " << ignoreCase;
    }
    // A name that is not UTF-8 is still a name: '.' takes its stray byte.
    EXPECT_EQ(Picked(MakeMatcher("bad.\\.bin", TPatternSyntax::psRegex, false)),
              std::set<std::string>{"./bad\xFF.bin"});
}

} // namespace
