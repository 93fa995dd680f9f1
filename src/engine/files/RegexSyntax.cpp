// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexSyntax.h"

#include "engine/files/PatternChars.h"

#include "platform/RegexMatch.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::uint32_t kFailed = UINT32_MAX;
// Groups within groups deeper than this are left to regexec, which keeps the reading's recursion
// bounded.
constexpr int kMaxDepth = 64;
// Repetitions of one atom ("a*+?") beyond this are left to regexec, which bounds the tree's depth
// together with kMaxDepth.
constexpr int kMaxRepetitions = 8;
// A count larger than any the system accepts; larger ones are read as this.
constexpr std::uint32_t kCountCeiling = 100000;

// The number of bytes of aChar's UTF-8 form (up to six, as the C library reads it).
std::size_t Utf8Length(char32_t aChar)
{
    std::size_t length = 1;
    for (const char32_t limit : {0x80U, 0x800U, 0x10000U, 0x200000U, 0x4000000U})
        length += aChar >= limit ? 1 : 0;
    return length;
}

void Include(TRegexCharSet& aSet, char32_t aLow, char32_t aHigh)
{
    for (char32_t c = aLow; c <= aHigh && c < 0x80; ++c)
        aSet.Ascii.set(c);
    if (aHigh >= 0x80)
        aSet.Ranges.emplace_back(std::max<char32_t>(aLow, 0x80), aHigh);
}

// Reads the expression by recursive descent, as regcomp's grammar goes: choices of sequences of
// repeated atoms.
class TTreeReader {
public:
    TTreeReader(std::string_view aPattern, bool aIgnoreCase) : FPattern(aPattern) { FTree.IgnoreCase = aIgnoreCase; }

    std::optional<TRegexTree> Read()
    {
        const std::uint32_t root = Choice(0);
        if (root == kFailed || !AtEnd())
            return std::nullopt;
        FTree.Root = root;
        return std::move(FTree);
    }

private:
    bool AtEnd() const { return FPos >= FPattern.size(); }
    // The byte aAhead bytes on, or '\0' beyond the end (the expression holds none: see ParseRegexTree).
    char Peek(std::size_t aAhead = 0) const { return FPos + aAhead < FPattern.size() ? FPattern[FPos + aAhead] : '\0'; }

    std::uint32_t Add(TRegexNode aNode)
    {
        FTree.Nodes.push_back(std::move(aNode));
        return static_cast<std::uint32_t>(FTree.Nodes.size() - 1);
    }

    std::uint32_t Add(TRegexNodeKind aKind)
    {
        TRegexNode node;
        node.Kind = aKind;
        return Add(std::move(node));
    }

    std::uint32_t AddSet(TRegexCharSet aSet)
    {
        FTree.Sets.push_back(std::move(aSet));
        TRegexNode node;
        node.Kind = TRegexNodeKind::rnSet;
        node.Set = static_cast<std::uint32_t>(FTree.Sets.size() - 1);
        return Add(std::move(node));
    }

    // Sequences separated by '|', up to the end or (inside a group) the group's ')'.
    std::uint32_t Choice(int aDepth)
    {
        if (aDepth > kMaxDepth)
            return kFailed;
        TRegexNode choice;
        choice.Kind = TRegexNodeKind::rnChoice;
        for (;;) {
            const std::uint32_t branch = Sequence(aDepth);
            if (branch == kFailed)
                return kFailed;
            choice.Children.push_back(branch);
            if (AtEnd() || Peek() != '|')
                break;
            ++FPos;
        }
        return choice.Children.size() == 1 ? choice.Children.front() : Add(std::move(choice));
    }

    // Repeated atoms up to a '|', the end or (inside a group) a ')'; outside a group a ')' is an
    // ordinary character.
    std::uint32_t Sequence(int aDepth)
    {
        TRegexNode sequence;
        sequence.Kind = TRegexNodeKind::rnSequence;
        while (!AtEnd() && Peek() != '|' && (aDepth == 0 || Peek() != ')')) {
            const std::uint32_t item = Repeated(aDepth);
            if (item == kFailed)
                return kFailed;
            sequence.Children.push_back(item);
        }
        if (sequence.Children.empty())
            return Add(TRegexNodeKind::rnEmpty);
        return sequence.Children.size() == 1 ? sequence.Children.front() : Add(std::move(sequence));
    }

    // An atom and the repetitions after it, each applying to all before it ("a{2}*").
    std::uint32_t Repeated(int aDepth)
    {
        const char first = Peek();
        if (IsRepetition(first)) // nothing to repeat: regcomp refuses it
            return kFailed;
        std::uint32_t item = Atom(aDepth);
        const bool anchor = first == '^' || first == '$';
        for (int count = 0; item != kFailed && !AtEnd() && IsRepetition(Peek()); ++count) {
            if (anchor || count == kMaxRepetitions) // regcomp refuses a repeated anchor
                return kFailed;
            TRegexNode repeat;
            repeat.Kind = TRegexNodeKind::rnRepeat;
            repeat.Children = {item};
            const char mark = FPattern[FPos++];
            repeat.Min = mark == '+' ? 1 : 0;
            repeat.Max = mark == '?' ? 1 : TRegexNode::kUnbounded;
            if (mark == '{' && !Interval(repeat.Min, repeat.Max))
                return kFailed;
            item = Add(std::move(repeat));
        }
        return item;
    }

    static bool IsRepetition(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

    // After '{': "m}", "m,}", "m,n}", ",n}" or ",}" (which regcomp reads as "{0,n}" and "{0,}").
    bool Interval(std::uint32_t& aMin, std::uint32_t& aMax)
    {
        const std::optional<std::uint32_t> low = Number();
        if (low && Peek() == '}') {
            ++FPos;
            aMin = aMax = *low;
            return true;
        }
        if (Peek() != ',')
            return false;
        ++FPos;
        const std::optional<std::uint32_t> high = Number();
        if (Peek() != '}')
            return false;
        ++FPos;
        aMin = low.value_or(0);
        aMax = high.value_or(TRegexNode::kUnbounded);
        return aMin <= aMax;
    }

    std::optional<std::uint32_t> Number()
    {
        std::optional<std::uint32_t> number;
        for (; Peek() >= '0' && Peek() <= '9'; ++FPos)
            number = std::min(number.value_or(0) * 10 + static_cast<std::uint32_t>(Peek() - '0'), kCountCeiling);
        return number;
    }

    std::uint32_t Atom(int aDepth)
    {
        switch (Peek()) {
        case '(': return Group(aDepth);
        case '[': return Bracket();
        case '.': {
            ++FPos;
            TRegexCharSet any; // every character but NUL
            any.Ascii.set();
            any.Ascii.reset(0);
            any.Negated = true;
            return AddSet(std::move(any));
        }
        case '^':
        case '$': return Anchor(aDepth);
        case '\\': return Escaped();
        default: return Literal();
        }
    }

    // Inside a group regexec's anchors follow rules of their own ("(^a|b)+" matches "aa"): only
    // those outside every group are read.
    std::uint32_t Anchor(int aDepth)
    {
        if (aDepth > 0)
            return kFailed;
        return Add(FPattern[FPos++] == '^' ? TRegexNodeKind::rnStart : TRegexNodeKind::rnEnd);
    }

    std::uint32_t Group(int aDepth)
    {
        ++FPos;
        const std::uint32_t inner = Choice(aDepth + 1);
        if (inner == kFailed || AtEnd() || Peek() != ')')
            return kFailed;
        ++FPos;
        return inner;
    }

    // A backslash makes a punctuation character ordinary. Letters and digits after it are
    // back-references, "\w" and the like; "\<", "\>", "\`" and "\'" are anchors of their own.
    std::uint32_t Escaped()
    {
        const char next = Peek(1);
        if (FPos + 1 >= FPattern.size() || !IsInClass(static_cast<unsigned char>(next), TCharClass::ccPunct, false) ||
            std::string_view("<>`'").find(next) != std::string_view::npos)
            return kFailed;
        ++FPos;
        return Literal();
    }

    std::uint32_t Literal()
    {
        const std::optional<char32_t> c = ReadChar();
        if (!c)
            return kFailed;
        TRegexCharSet set;
        Include(set, *c, *c);
        return AddSet(std::move(set));
    }

    // The character at the reading position, which moves past it; in its case form when case is
    // ignored. Nothing for a byte that is not UTF-8 or a character without a usable case form.
    std::optional<char32_t> ReadChar()
    {
        const TPatternChar read = DecodePatternChar(FPattern, FPos);
        if (!read.Valid)
            return std::nullopt;
        FPos += read.Length;
        return FTree.IgnoreCase ? RegexCaseForm(read.Char) : read.Char;
    }

    std::uint32_t Bracket()
    {
        ++FPos;
        TRegexCharSet set;
        if (Peek() == '^') {
            set.Negated = true;
            ++FPos;
        }
        // A ']' first is a member; after that it closes the expression.
        for (bool first = true; first || Peek() != ']'; first = false) {
            if (AtEnd() || !BracketItem(set, first))
                return kFailed;
        }
        ++FPos;
        if (set.Negated)
            set.Ascii.flip();
        return AddSet(std::move(set));
    }

    // A member, a range or a class of a bracket expression.
    bool BracketItem(TRegexCharSet& aSet, bool aFirst)
    {
        if (Peek() == '[' && Peek(1) == ':')
            return BracketClass(aSet);
        const std::optional<char32_t> low = BracketChar(aFirst);
        if (!low)
            return false;
        char32_t high = *low;
        if (Peek() == '-' && FPos + 1 < FPattern.size() && Peek(1) != ']') {
            ++FPos;
            // A range beyond ASCII goes by the locale's collation, which is not ours to know.
            const std::optional<char32_t> end = BracketChar(true);
            if (!end || *end < *low || *end >= 0x80)
                return false;
            high = *end;
        }
        Include(aSet, *low, high);
        return true;
    }

    // A character of a bracket expression. A '-' is one where it can start no range (first, or
    // last before the ']') and where it ends one (aHyphen); anywhere else regcomp refuses it.
    std::optional<char32_t> BracketChar(bool aHyphen)
    {
        if (Peek() == '[' && (Peek(1) == '.' || Peek(1) == '=' || Peek(1) == ':'))
            return std::nullopt;
        if (Peek() == '-' && !aHyphen && Peek(1) != ']')
            return std::nullopt;
        return ReadChar();
    }

    // "[:name:]": the class, where ignoring case makes "upper" and "lower" mean every letter (as
    // regcomp reads them then).
    bool BracketClass(TRegexCharSet& aSet)
    {
        const std::size_t close = FPattern.find(":]", FPos + 2);
        if (close == std::string_view::npos)
            return false;
        std::optional<TCharClass> named = CharClassNamed(FPattern.substr(FPos + 2, close - FPos - 2));
        if (!named)
            return false;
        if (FTree.IgnoreCase && (*named == TCharClass::ccUpper || *named == TCharClass::ccLower))
            named = TCharClass::ccAlpha;
        FPos = close + 2;
        aSet.Classes |= static_cast<std::uint16_t>(1U << static_cast<unsigned>(*named));
        for (char32_t c = 0; c < 0x80; ++c)
            if (IsInClass(c, *named, true))
                aSet.Ascii.set(c);
        return true;
    }

    std::string_view FPattern;
    std::size_t FPos = 0;
    TRegexTree FTree;
};

} // namespace

bool TRegexCharSet::HoldsBeyondAscii(char32_t aChar) const
{
    bool held = false;
    for (const auto& [low, high] : Ranges)
        held = held || (low <= aChar && aChar <= high);
    for (unsigned bit = 0; !held && (Classes >> bit) != 0; ++bit)
        held = ((Classes >> bit) & 1U) != 0 && IsInClass(aChar, static_cast<TCharClass>(bit), true);
    return held != Negated;
}

std::optional<TRegexTree> ParseRegexTree(std::string_view aPattern, bool aIgnoreCase)
{
    // regcomp reads the expression up to its first NUL.
    if (aPattern.find('\0') != std::string_view::npos)
        return std::nullopt;
    return TTreeReader(aPattern, aIgnoreCase).Read();
}

std::optional<char32_t> RegexCaseForm(char32_t aChar)
{
    if (aChar < 0x80)
        return aChar >= 'a' && aChar <= 'z' ? aChar - ('a' - 'A') : aChar;
    const char32_t form = RegexCaseFormOf(aChar);
    if (Utf8Length(form) != Utf8Length(aChar))
        return std::nullopt;
    return form;
}
