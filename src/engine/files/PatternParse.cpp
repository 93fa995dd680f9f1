// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a shell pattern as the C library's fnmatch reads it (without FNM_PATHNAME, FNM_PERIOD
// and FNM_NOESCAPE): '*', '?', '\' escapes, and bracket expressions with '!' or '^', ranges,
// "[:class:]", "[=c=]" and "[.c.]". A '[' without its closing ']' is an ordinary character.
#include "engine/core/TranslationSupport.h"
#include "engine/files/PatternChars.h"
#include "engine/files/PatternProgram.h"

#include "platform/StringUtil.h"

namespace {

// The pattern read one character (or byte) at a time. Every character that means something to a
// pattern is ASCII, and ASCII bytes are whole characters in UTF-8, so looking ahead by bytes is safe.
class TPatternReader {
public:
    TPatternReader(std::string_view aText, bool aByChars) : FText(aText), FByChars(aByChars) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    std::size_t Pos() const { return FPos; }
    void Seek(std::size_t aPos) { FPos = aPos; }
    // The byte aAhead bytes on, or 0 past the end.
    unsigned char Peek(std::size_t aAhead = 0) const
    {
        return FPos + aAhead < FText.size() ? static_cast<unsigned char>(FText[FPos + aAhead]) : 0;
    }
    void Skip(std::size_t aBytes) { FPos += aBytes; }
    // The next character, taken.
    char32_t Take()
    {
        const auto lead = static_cast<unsigned char>(FText[FPos]);
        if (lead < 0x80 || !FByChars) {
            ++FPos;
            return lead;
        }
        const TPatternChar read = DecodePatternChar(FText, FPos);
        FPos += read.Length;
        return read.Char;
    }
    std::string_view From(std::size_t aPos) const { return FText.substr(aPos, FPos - aPos); }
    std::string_view Rest() const { return FText.substr(FPos); }

private:
    std::string_view FText;
    std::size_t FPos = 0;
    bool FByChars;
};

enum class TMemberKind : unsigned char {
    mkChar,      // a character, which may start a range
    mkCollating, // "[.c.]": the same, but compared as it is unless it starts a range
    mkExact,     // "[=c=]": compared as it is, and never the start of a range
    mkClass,     // "[:name:]"
    mkOpen,      // the pattern ended inside the bracket expression
    mkError,     // a member no name can match (aError says why)
};

struct TMember {
    TMemberKind Kind = TMemberKind::mkChar;
    char32_t Char = 0;
    TCharClass Class = TCharClass::ccAlpha;
};

// "[.c.]" (aMark '.') or "[=c=]" (aMark '='), the reader on its '['. Its one character, or
// nothing when the text there is not of that form (the reader is then left where it was).
std::optional<char32_t> ReadBracketedChar(TPatternReader& aReader, unsigned char aMark)
{
    const std::size_t start = aReader.Pos();
    aReader.Skip(2);
    if (!aReader.AtEnd()) {
        const char32_t c = aReader.Take();
        if (aReader.Peek() == aMark && aReader.Peek(1) == ']') {
            aReader.Skip(2);
            return c;
        }
    }
    aReader.Seek(start);
    return std::nullopt;
}

// "[.c.]", the reader on its '['. Anything but one character is an element no pattern can match.
TMember ReadCollatingElement(TPatternReader& aReader, std::string& aError)
{
    if (const std::optional<char32_t> c = ReadBracketedChar(aReader, '.'))
        return {TMemberKind::mkCollating, *c};
    const std::string_view rest = aReader.Rest();
    const std::size_t close = rest.find(".]", 2);
    const std::string_view element = close == std::string_view::npos ? rest : rest.substr(0, close + 2);
    aError = FillPlaceholders(Translate("The pattern names a collating element that is not one character: %s"),
                              {std::string(element)});
    return {TMemberKind::mkError};
}

// "[:name:]", the reader on its '['. A name of lower-case letters must be a class; anything else
// leaves the '[' an ordinary character.
TMember ReadClass(TPatternReader& aReader, std::string& aError)
{
    std::size_t end = 2;
    while (aReader.Peek(end) >= 'a' && aReader.Peek(end) <= 'z')
        ++end;
    if (aReader.Peek(end) != ':' || aReader.Peek(end + 1) != ']') {
        aReader.Skip(1);
        return {TMemberKind::mkChar, '['};
    }
    const std::size_t start = aReader.Pos();
    aReader.Skip(end + 2);
    const std::string_view name = aReader.From(start).substr(2, end - 2);
    if (const std::optional<TCharClass> found = CharClassNamed(name))
        return {TMemberKind::mkClass, 0, *found};
    aError = FillPlaceholders(Translate("The pattern names an unknown character class: %s"),
                              {std::string(aReader.From(start))});
    return {TMemberKind::mkError};
}

// One member of a bracket expression: a class, or a character (which may start a range).
TMember ReadMember(TPatternReader& aReader, std::string& aError)
{
    const unsigned char c = aReader.Peek();
    if (c == '[' && aReader.Peek(1) == ':')
        return ReadClass(aReader, aError);
    if (c == '[' && aReader.Peek(1) == '.')
        return ReadCollatingElement(aReader, aError);
    if (c == '[' && aReader.Peek(1) == '=') {
        if (const std::optional<char32_t> same = ReadBracketedChar(aReader, '='))
            return {TMemberKind::mkExact, *same};
    }
    if (c == '\\') {
        aReader.Skip(1);
        if (aReader.AtEnd())
            return {TMemberKind::mkOpen};
    }
    return {TMemberKind::mkChar, aReader.Take()};
}

// The end of a range: a character, escaped or not, or "[.c.]"; a '[' is itself here.
TMember ReadRangeEnd(TPatternReader& aReader, std::string& aError)
{
    if (aReader.Peek() == '[' && aReader.Peek(1) == '.')
        return ReadCollatingElement(aReader, aError);
    if (aReader.Peek() == '\\')
        aReader.Skip(1);
    if (aReader.AtEnd())
        return {TMemberKind::mkOpen};
    return {TMemberKind::mkChar, aReader.Take()};
}

// Whether a range follows at the reader: a '-' that is not the last member.
bool RangeFollows(const TPatternReader& aReader)
{
    return aReader.Peek() == '-' && aReader.Peek(1) != ']' && aReader.Peek(1) != 0;
}

enum class TBracketEnd : unsigned char {
    beClosed, // read up to its ']'
    beOpen,   // the pattern ended first: the '[' is an ordinary character
    beError,  // a member no name can match (aError says why)
};

TBracketEnd BracketEndOf(TMemberKind aKind)
{
    return aKind == TMemberKind::mkOpen ? TBracketEnd::beOpen : TBracketEnd::beError;
}

// Reads a bracket expression after its '[' into aSet. aDeadEnds marks the places where a member
// starts in a reading that ran to the end of the pattern unclosed: a later reading that comes to
// one reads on exactly as that one did, so it is open too. Each place is read past once, which keeps
// a pattern of many unclosed '[' linear instead of quadratic.
TBracketEnd ReadBracket(TPatternReader& aReader, const TPatternProgram& aProgram, TCharSet& aSet, std::string& aError,
                        std::vector<bool>& aDeadEnds)
{
    std::vector<std::size_t> passed; // the places where members started, not the first
    const auto open = [&] {
        for (const std::size_t place : passed)
            aDeadEnds[place] = true;
        return TBracketEnd::beOpen;
    };
    const auto fold = [&](char32_t c) { return aProgram.IgnoreCase ? FoldCase(c, aProgram.ByChars) : c; };
    if (aReader.Peek() == '!' || aReader.Peek() == '^') {
        aSet.Negated = true;
        aReader.Skip(1);
    }
    for (bool first = true;; first = false) {
        if (aReader.AtEnd())
            return open();
        if (aReader.Peek() == ']' && !first) {
            aReader.Skip(1);
            return TBracketEnd::beClosed;
        }
        if (!first) {
            if (aDeadEnds[aReader.Pos()])
                return open();
            passed.push_back(aReader.Pos());
        }
        const TMember low = ReadMember(aReader, aError);
        if (low.Kind == TMemberKind::mkOpen)
            return open();
        if (low.Kind == TMemberKind::mkError)
            return BracketEndOf(low.Kind);
        if (low.Kind == TMemberKind::mkClass) {
            aSet.Classes |= static_cast<std::uint16_t>(1U << static_cast<unsigned>(low.Class));
        } else if (low.Kind == TMemberKind::mkExact ||
                   (low.Kind == TMemberKind::mkCollating && !RangeFollows(aReader))) {
            aSet.Exact.push_back(low.Char);
        } else if (!RangeFollows(aReader)) {
            aSet.Ranges.emplace_back(fold(low.Char), fold(low.Char));
        } else {
            aReader.Skip(1);
            const TMember high = ReadRangeEnd(aReader, aError);
            if (high.Kind == TMemberKind::mkOpen)
                return open();
            if (high.Kind == TMemberKind::mkError)
                return BracketEndOf(high.Kind);
            aSet.Ranges.emplace_back(fold(low.Char), fold(high.Char));
        }
    }
}

void FillSmallAnswers(TCharSet& aSet, const TPatternProgram& aProgram)
{
    const char32_t count = aProgram.ByChars ? 0x80 : 0x100;
    for (char32_t c = 0; c < count; ++c)
        aSet.Small[c] = CharSetHolds(aSet, c, aProgram.ByChars, aProgram.IgnoreCase);
}

// A '[' at the reader: a set token, or an ordinary '[' when it has no closing ']'. False on error.
bool AddBracket(TPatternReader& aReader, TPatternProgram& aProgram, std::string& aError, std::vector<bool>& aDeadEnds)
{
    const std::size_t start = aReader.Pos();
    aReader.Skip(1);
    TCharSet set;
    const TBracketEnd end = ReadBracket(aReader, aProgram, set, aError, aDeadEnds);
    if (end == TBracketEnd::beError)
        return false;
    if (end == TBracketEnd::beOpen) {
        aReader.Seek(start + 1);
        aProgram.Tokens.push_back({TTokenKind::tkChar, '['});
        return true;
    }
    FillSmallAnswers(set, aProgram);
    if (!aProgram.ByChars) { // read by bytes, the table answers for every byte: the members are done with
        std::vector<std::pair<char32_t, char32_t>>().swap(set.Ranges);
        std::vector<char32_t>().swap(set.Exact);
    }
    aProgram.Tokens.push_back({TTokenKind::tkSet, 0, static_cast<std::uint32_t>(aProgram.Sets.size())});
    aProgram.Sets.push_back(std::move(set));
    return true;
}

} // namespace

std::optional<TPatternProgram> ParsePatternProgram(std::string_view aPattern, bool aByChars, bool aIgnoreCase,
                                                   std::string& aError)
{
    TPatternProgram program;
    program.ByChars = aByChars;
    program.IgnoreCase = aIgnoreCase;
    const auto literal = [&](char32_t c) {
        program.Tokens.push_back({TTokenKind::tkChar, aIgnoreCase ? FoldCase(c, aByChars) : c});
    };
    TPatternReader reader(aPattern, aByChars);
    std::vector<bool> deadEnds(aPattern.size());
    while (!reader.AtEnd()) {
        const unsigned char c = reader.Peek();
        if (c == '*') {
            reader.Skip(1);
            if (program.Tokens.empty() || program.Tokens.back().Kind != TTokenKind::tkStar)
                program.Tokens.push_back({TTokenKind::tkStar});
        } else if (c == '?') {
            reader.Skip(1);
            program.Tokens.push_back({TTokenKind::tkAny});
        } else if (c == '[') {
            if (!AddBracket(reader, program, aError, deadEnds))
                return std::nullopt;
        } else if (c == '\\') {
            reader.Skip(1);
            if (reader.AtEnd()) {
                aError = Translate("The pattern ends with a backslash that escapes nothing");
                return std::nullopt;
            }
            literal(reader.Take());
        } else {
            literal(reader.Take());
        }
    }
    return program;
}
