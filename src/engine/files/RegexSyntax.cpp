// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexSyntax.h"

#include "engine/core/TranslationSupport.h"
#include "engine/files/PatternChars.h"

#include "platform/StringUtil.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kFailed = UINT32_MAX;

void Include(TRegexCharSet& aSet, char32_t aLow, char32_t aHigh)
{
    for (char32_t c = aLow; c <= aHigh && c < 0x80; ++c)
        aSet.Ascii.set(c);
    if (aHigh >= 0x80)
        aSet.Ranges.emplace_back(std::max<char32_t>(aLow, 0x80), aHigh);
}

void IncludeClass(TRegexCharSet& aSet, TCharClass aClass)
{
    aSet.Classes |= static_cast<std::uint16_t>(1U << static_cast<unsigned>(aClass));
    for (char32_t c = 0; c < 0x80; ++c)
        if (IsInClass(c, aClass, true))
            aSet.Ascii.set(c);
}

// Whether a repetition may be folded into the one it repeats: both are '*', '+' or '?' (or the
// same counts), where "x+*", "x?+", "x**" and the like mean "x*", "x++" means "x+", "x??" "x?".
bool Simple(const TRegexNode& aRepeat)
{
    return aRepeat.Min <= 1 && (aRepeat.Max == 1 || aRepeat.Max == TRegexNode::kUnbounded);
}

// Reads the expression by recursive descent, as regcomp's grammar goes: choices of sequences of
// repeated atoms. The first fault found ends the reading, its reason in FError.
class TTreeReader {
public:
    TTreeReader(std::string_view aPattern, bool aIgnoreCase) : FPattern(aPattern) { FTree.IgnoreCase = aIgnoreCase; }

    std::optional<TRegexTree> Read(std::string& aError)
    {
        const std::uint32_t root = Choice(0);
        if (root == kFailed) {
            aError = std::move(FError);
            return std::nullopt;
        }
        FTree.Root = root;
        return std::move(FTree);
    }

private:
    bool AtEnd() const { return FPos >= FPattern.size(); }
    // The byte aAhead bytes on, or '\0' beyond the end (the expression holds none: see ParseRegexTree).
    char Peek(std::size_t aAhead = 0) const { return FPos + aAhead < FPattern.size() ? FPattern[FPos + aAhead] : '\0'; }

    // The expression is not valid: aReason says why.
    std::uint32_t Invalid(const std::string& aReason)
    {
        FError = FillPlaceholders(Translate("The regular expression is not valid: %s"), {aReason});
        return kFailed;
    }
    // For the readers that answer true or false: the reason is kept and the reading stops.
    static bool Fail(std::uint32_t /*aFailed*/) { return false; }
    // The expression is valid but asks for what is not matched here: aReason says what.
    std::uint32_t Refused(const std::string& aReason)
    {
        FError = FillPlaceholders(Translate("The regular expression cannot be used: %s"), {aReason});
        return kFailed;
    }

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
        if (aDepth > kMaxRegexNesting)
            return Refused(
                FillPlaceholders(Translate("groups are nested more than %s deep"), {std::to_string(kMaxRegexNesting)}));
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

    static bool IsRepetition(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

    std::uint32_t NothingToRepeat()
    {
        return Invalid(FillPlaceholders(Translate("'%s' has nothing before it to repeat"), {std::string(1, Peek())}));
    }

    // An atom and the repetitions after it, each applying to all before it ("a{2}*"). Counted
    // repetitions of counted repetitions nest; the depth they add counts as groups do.
    std::uint32_t Repeated(int aDepth)
    {
        if (IsRepetition(Peek()))
            return NothingToRepeat();
        const char first = Peek();
        std::uint32_t item = Atom(aDepth);
        const bool anchor = first == '^' || first == '$' || FAnchorEscape;
        FAnchorEscape = false;
        for (int depth = aDepth; item != kFailed && !AtEnd() && IsRepetition(Peek());) {
            if (anchor) // regcomp refuses a repeated anchor
                return NothingToRepeat();
            TRegexNode repeat;
            repeat.Kind = TRegexNodeKind::rnRepeat;
            const char mark = FPattern[FPos++];
            repeat.Min = mark == '+' ? 1 : 0;
            repeat.Max = mark == '?' ? 1 : TRegexNode::kUnbounded;
            if (mark == '{' && !Interval(repeat.Min, repeat.Max))
                return kFailed;
            TRegexNode& inner = FTree.Nodes[item];
            if (inner.Kind == TRegexNodeKind::rnRepeat && Simple(inner) && Simple(repeat)) {
                inner.Min = inner.Min * repeat.Min;
                inner.Max = inner.Max == 1 && repeat.Max == 1 ? 1 : TRegexNode::kUnbounded;
                continue;
            }
            if (FTree.Nodes[item].Kind == TRegexNodeKind::rnRepeat && ++depth > kMaxRegexNesting)
                return Refused(FillPlaceholders(Translate("groups are nested more than %s deep"),
                                                {std::to_string(kMaxRegexNesting)}));
            repeat.Children = {item};
            item = Add(std::move(repeat));
        }
        return item;
    }

    // After '{': "m}", "m,}", "m,n}", ",n}" or ",}" (which regcomp reads as "{0,n}" and "{0,}").
    bool Interval(std::uint32_t& aMin, std::uint32_t& aMax)
    {
        const std::size_t open = FPos - 1;
        std::optional<std::uint32_t> low = Number();
        std::optional<std::uint32_t> high = low;
        if (Peek() == ',') {
            ++FPos;
            high = Number();
        }
        if (AtEnd())
            return Fail(Invalid(Translate("a '{' is not closed")));
        if (Peek() != '}' || (low && high && *low > *high))
            return Fail(Invalid(Translate("the counts between '{' and '}' are not valid")));
        ++FPos;
        if (low.value_or(0) > kMaxRegexCount || (high && *high > kMaxRegexCount))
            return Fail(Refused(
                FillPlaceholders(Translate("%s counts more than %s repetitions"),
                                 {std::string(FPattern.substr(open, FPos - open)), std::to_string(kMaxRegexCount)})));
        aMin = low.value_or(0);
        aMax = high.value_or(TRegexNode::kUnbounded);
        return true;
    }

    // Digits, read up to one past the largest count allowed.
    std::optional<std::uint32_t> Number()
    {
        std::optional<std::uint32_t> number;
        for (; Peek() >= '0' && Peek() <= '9'; ++FPos)
            number = std::min(number.value_or(0) * 10 + static_cast<std::uint32_t>(Peek() - '0'), kMaxRegexCount + 1);
        return number;
    }

    std::uint32_t Atom(int aDepth)
    {
        switch (Peek()) {
        case '(': return Group(aDepth);
        case '[': return Bracket();
        case '.': {
            ++FPos;
            TRegexCharSet any; // every character but NUL, and every byte that is not UTF-8
            any.Ascii.set();
            any.Ascii.reset(0);
            any.Negated = true;
            return AddSet(std::move(any));
        }
        case '^': ++FPos; return Add(TRegexNodeKind::rnStart);
        case '$': ++FPos; return Add(TRegexNodeKind::rnEnd);
        case '\\': return Escaped();
        default: return Literal();
        }
    }

    std::uint32_t Group(int aDepth)
    {
        ++FPos;
        const std::uint32_t inner = Choice(aDepth + 1);
        if (inner == kFailed)
            return kFailed;
        if (AtEnd())
            return Invalid(Translate("a '(' is not closed"));
        ++FPos;
        return inner;
    }

    // GNU's escapes: back-references, classes of word characters and spaces, anchors and word
    // boundaries; before anything else a backslash makes the next character ordinary.
    std::uint32_t Escaped()
    {
        if (FPos + 1 >= FPattern.size())
            return Invalid(Translate("it ends with a backslash that escapes nothing"));
        const char next = Peek(1);
        const std::string escape = {'\\', next};
        if (next >= '1' && next <= '9')
            return Refused(FillPlaceholders(Translate("back-references such as %s cannot be matched in a time that "
                                                      "grows only with the length of the name"),
                                            {escape}));
        if (std::string_view("bB<>").find(next) != std::string_view::npos)
            return Refused(FillPlaceholders(Translate("word boundaries such as %s are not supported"), {escape}));
        if (next == '`' || next == '\'') {
            FPos += 2;
            FAnchorEscape = true;
            return Add(next == '`' ? TRegexNodeKind::rnStart : TRegexNodeKind::rnEnd);
        }
        if (next == 'w' || next == 'W' || next == 's' || next == 'S') {
            FPos += 2;
            TRegexCharSet set;
            if (next == 'w' || next == 'W') {
                IncludeClass(set, TCharClass::ccAlnum);
                set.Ascii.set('_');
            } else {
                IncludeClass(set, TCharClass::ccSpace);
            }
            if (next == 'W' || next == 'S') {
                set.Negated = true;
                set.Ascii.flip();
            }
            return AddSet(std::move(set));
        }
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
    // ignored. Nothing, with the reason, for a byte that is not UTF-8.
    std::optional<char32_t> ReadChar()
    {
        const TPatternChar read = DecodePatternChar(FPattern, FPos);
        if (!read.Valid) {
            Refused(Translate("it is not UTF-8 text"));
            return std::nullopt;
        }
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
            if (AtEnd())
                return Invalid(Translate("a '[' is not closed"));
            if (!BracketItem(set, first))
                return kFailed;
        }
        ++FPos;
        if (set.Negated)
            set.Ascii.flip();
        return AddSet(std::move(set));
    }

    std::uint32_t InvalidRange(std::size_t aFrom)
    {
        return Invalid(FillPlaceholders(Translate("the range %s ends before it starts"),
                                        {std::string(FPattern.substr(aFrom, FPos - aFrom))}));
    }

    // A member, a range or a class of a bracket expression.
    bool BracketItem(TRegexCharSet& aSet, bool aFirst)
    {
        if (Peek() == '[' && Peek(1) == ':')
            return BracketClass(aSet);
        const std::size_t from = FPos;
        const std::optional<char32_t> low = BracketChar(aFirst);
        if (!low)
            return false;
        char32_t high = *low;
        if (Peek() == '-' && FPos + 1 < FPattern.size() && Peek(1) != ']') {
            ++FPos;
            if (Peek() == '[' && Peek(1) == ':') {
                FPos += 2;
                return Fail(InvalidRange(from));
            }
            const std::optional<char32_t> end = BracketChar(true);
            if (!end)
                return false;
            if (*end < *low)
                return Fail(InvalidRange(from));
            // Beyond ASCII a range goes by the locale's collation, which C.UTF-8 leaves undefined.
            if (*end >= 0x80)
                return Fail(Invalid(FillPlaceholders(Translate("the range %s reaches beyond ASCII, where ranges are "
                                                               "not defined"),
                                                     {std::string(FPattern.substr(from, FPos - from))})));
            high = *end;
        }
        Include(aSet, *low, high);
        return true;
    }

    // A character of a bracket expression, "[.c.]" or "[=c=]" of one character included. A '-' is
    // one where it can start no range (first, or last before the ']') and where it ends one
    // (aHyphen); anywhere else regcomp refuses it.
    std::optional<char32_t> BracketChar(bool aHyphen)
    {
        if (AtEnd()) {
            Invalid(Translate("a '[' is not closed"));
            return std::nullopt;
        }
        if (Peek() == '[' && (Peek(1) == '.' || Peek(1) == '='))
            return Bracketed(Peek(1));
        if (Peek() == '-' && !aHyphen && Peek(1) != ']') {
            const std::size_t from = FPos - 1;
            ++FPos;
            InvalidRange(from);
            return std::nullopt;
        }
        return ReadChar();
    }

    // "[.c.]" or "[=c=]" (aMark '.' or '='): in the C.UTF-8 locale a character stands for itself
    // alone; longer names of collating elements are not read here.
    std::optional<char32_t> Bracketed(char aMark)
    {
        const std::size_t start = FPos;
        const std::string close = {aMark, ']'};
        const std::size_t end = FPattern.find(close, FPos + 2);
        if (end == std::string_view::npos) {
            Invalid(Translate("a '[' is not closed"));
            return std::nullopt;
        }
        FPos += 2;
        const std::optional<char32_t> c = AtEnd() ? std::nullopt : ReadChar();
        if (c && FPos == end) {
            FPos = end + 2;
            return c;
        }
        if (!FError.empty())
            return std::nullopt;
        Refused(
            FillPlaceholders(Translate("collating elements of more than one character such as %s are not supported"),
                             {std::string(FPattern.substr(start, end + 2 - start))}));
        return std::nullopt;
    }

    // "[:name:]": the class, where ignoring case makes "upper" and "lower" mean every letter (as
    // regcomp reads them then).
    bool BracketClass(TRegexCharSet& aSet)
    {
        const std::size_t close = FPattern.find(":]", FPos + 2);
        if (close == std::string_view::npos)
            return Fail(Invalid(Translate("a '[' is not closed")));
        const std::string_view name = FPattern.substr(FPos + 2, close - FPos - 2);
        std::optional<TCharClass> named = CharClassNamed(name);
        if (!named)
            return Fail(
                Invalid(FillPlaceholders(Translate("there is no character class [:%s:]"), {std::string(name)})));
        if (FTree.IgnoreCase && (*named == TCharClass::ccUpper || *named == TCharClass::ccLower))
            named = TCharClass::ccAlpha;
        FPos = close + 2;
        IncludeClass(aSet, *named);
        return true;
    }

    std::string_view FPattern;
    std::size_t FPos = 0;
    TRegexTree FTree;
    std::string FError;
    bool FAnchorEscape = false; // the atom just read was "\`" or "\'"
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

std::optional<TRegexTree> ParseRegexTree(std::string_view aPattern, bool aIgnoreCase, std::string& aError)
{
    // The expression ends at its first NUL, as regcomp reads it; a text that holds one is refused
    // rather than cut.
    if (aPattern.find('\0') != std::string_view::npos) {
        aError = FillPlaceholders(Translate("The regular expression is not valid: %s"),
                                  {Translate("it holds a NUL character")});
        return std::nullopt;
    }
    return TTreeReader(aPattern, aIgnoreCase).Read(aError);
}

char32_t RegexCaseForm(char32_t aChar)
{
    if (aChar < 0x80)
        return aChar >= 'a' && aChar <= 'z' ? aChar - ('a' - 'A') : aChar;
    return UpperCaseOf(aChar);
}
