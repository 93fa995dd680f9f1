// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexText.h"

#include <cstddef>

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The position after the bracket expression that starts at aOpen ('['), or kNone when it is not
// closed. A ']' right after "[" or "[^" is a member; "[:", "[." and "[=" run to their own ":]",
// ".]" or "=]"; a backslash is an ordinary member.
std::size_t BracketEnd(std::string_view aPattern, std::size_t aOpen)
{
    std::size_t pos = aOpen + 1;
    if (pos < aPattern.size() && aPattern[pos] == '^')
        ++pos;
    if (pos < aPattern.size() && aPattern[pos] == ']')
        ++pos;
    while (pos < aPattern.size() && aPattern[pos] != ']') {
        const char mark = pos + 1 < aPattern.size() ? aPattern[pos + 1] : '\0';
        if (aPattern[pos] == '[' && (mark == ':' || mark == '.' || mark == '=')) {
            const std::size_t close = aPattern.find(std::string{mark, ']'}, pos + 2);
            if (close == kNone)
                return kNone;
            pos = close + 2;
        } else {
            ++pos;
        }
    }
    return pos < aPattern.size() ? pos + 1 : kNone;
}

// Walks the expression's top level: the parts outside groups, brackets and braces.
class TLiteralScan {
public:
    TLiteralScan(std::string_view aPattern, bool aAsciiOnly) : FPattern(aPattern), FAsciiOnly(aAsciiOnly) {}

    // The longest sure run, or "" when the expression has a top-level '|' or is not understood.
    std::string Run()
    {
        std::size_t pos = 0;
        while (pos < FPattern.size() && pos != kNone)
            pos = Step(pos);
        EndRun();
        return pos == kNone ? std::string() : FBest;
    }

private:
    // Handles the item at aPos and returns the position after it, kNone to give up.
    std::size_t Step(std::size_t aPos)
    {
        const char c = FPattern[aPos];
        switch (c) {
        case '|': // alternatives at the top: nothing is sure
        case ')': return kNone;
        case '(': EndRun(); return GroupEnd(aPos);
        case '[': EndRun(); return BracketEnd(FPattern, aPos);
        case '.':
        case '^':
        case '$': EndRun(); return aPos + 1;
        case '+': return Repeat(aPos);
        case '*':
        case '?': DropLastAtom(); return aPos + 1;
        case '{': {
            DropLastAtom();
            const std::size_t close = FPattern.find('}', aPos);
            return close == kNone ? kNone : close + 1;
        }
        case '\\': return Escape(aPos);
        default: return Ordinary(aPos);
        }
    }

    // A '+' repeats the atom before it, unless a '*', '?' or "{...}" among the repetitions that
    // follow it makes the atom optional after all ("a+*", "a++?").
    std::size_t Repeat(std::size_t aPos)
    {
        std::size_t end = aPos;
        bool optional = false;
        while (end < FPattern.size() && std::string_view("+*?{").find(FPattern[end]) != kNone) {
            optional = optional || FPattern[end] != '+';
            if (FPattern[end] == '{') {
                end = FPattern.find('}', end);
                if (end == kNone)
                    return kNone;
            }
            ++end;
        }
        if (optional)
            DropLastAtom();
        else
            RepeatLastAtom();
        return end;
    }

    // "\c": an ordinary character only for the characters an expression gives a meaning to;
    // back-references, "\w", "\<", "\`" and the like end the run.
    std::size_t Escape(std::size_t aPos)
    {
        if (aPos + 1 >= FPattern.size())
            return kNone;
        const char c = FPattern[aPos + 1];
        if (std::string_view(".[]\\()*+?{}|^$").find(c) != kNone) {
            Add(aPos + 1, 1);
            return aPos + 2;
        }
        EndRun();
        std::size_t next = aPos + 2;
        while (next < FPattern.size() && IsContinuation(FPattern[next]))
            ++next;
        return next;
    }

    std::size_t Ordinary(std::size_t aPos)
    {
        std::size_t length = 1;
        while (aPos + length < FPattern.size() && IsContinuation(FPattern[aPos + length]))
            ++length;
        if (FAsciiOnly && static_cast<unsigned char>(FPattern[aPos]) >= 0x80)
            EndRun();
        else
            Add(aPos, length);
        return aPos + length;
    }

    // The position after the group that opens at aOpen, kNone when it is not closed.
    std::size_t GroupEnd(std::size_t aOpen) const
    {
        int depth = 0;
        for (std::size_t pos = aOpen; pos < FPattern.size(); ++pos) {
            const char c = FPattern[pos];
            if (c == '\\') {
                ++pos;
            } else if (c == '[') {
                pos = BracketEnd(FPattern, pos);
                if (pos == kNone)
                    return kNone;
                --pos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return pos + 1;
            }
        }
        return kNone;
    }

    void Add(std::size_t aPos, std::size_t aLength)
    {
        FLastAtom = FRun.size();
        for (std::size_t i = 0; i < aLength; ++i) {
            const char c = FPattern[aPos + i];
            FRun += FAsciiOnly && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }

    // A '*', '?' or '{' makes the atom before it optional: it leaves the run, which ends there.
    void DropLastAtom()
    {
        if (FLastAtom != kNone)
            FRun.resize(FLastAtom);
        EndRun();
    }

    // A '+' repeats the atom before it: the run up to its first copy is sure, and so is a new run
    // that starts with its last copy.
    void RepeatLastAtom()
    {
        const std::string atom = FLastAtom == kNone ? std::string() : FRun.substr(FLastAtom);
        EndRun();
        FRun = atom;
        FLastAtom = atom.empty() ? kNone : 0;
    }

    void EndRun()
    {
        if (FRun.size() > FBest.size())
            FBest = FRun;
        FRun.clear();
        FLastAtom = kNone;
    }

    std::string_view FPattern;
    bool FAsciiOnly;
    std::string FRun;
    std::string FBest;
    std::size_t FLastAtom = kNone; // where the run's last atom starts, kNone when it has none
};

} // namespace

std::string RequiredLiteral(std::string_view aPattern, bool aAsciiOnly)
{
    return TLiteralScan(aPattern, aAsciiOnly).Run();
}
