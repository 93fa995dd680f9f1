// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexNfa.h"

#include <algorithm>

namespace {

// Builds from the end backwards: each node is made in front of the states that follow it, so a
// node needs to know only where it goes on to.
class TNfaBuilder {
public:
    TNfaBuilder(const TRegexTree& aTree, std::size_t aMaxStates) : FTree(aTree), FMaxStates(aMaxStates) {}

    std::optional<TRegexNfa> Build()
    {
        FNfa.Sets = FTree.Sets;
        FNfa.IgnoreCase = FTree.IgnoreCase;
        const std::uint32_t match = Add({.Kind = TNfaKind::nkMatch});
        FNfa.Start = Node(FTree.Root, match);
        if (FNfa.States.size() > FMaxStates)
            return std::nullopt;
        return std::move(FNfa);
    }

private:
    std::uint32_t Add(TNfaState aState)
    {
        FNfa.States.push_back(aState);
        return static_cast<std::uint32_t>(FNfa.States.size() - 1);
    }

    // The entry of aNode's states, which go on to aNext.
    std::uint32_t Node(std::uint32_t aNode, std::uint32_t aNext)
    {
        if (FNfa.States.size() > FMaxStates) // too big already: the result is thrown away
            return aNext;
        const TRegexNode& node = FTree.Nodes[aNode];
        switch (node.Kind) {
        case TRegexNodeKind::rnEmpty: return aNext;
        case TRegexNodeKind::rnSet: return Add({.Kind = TNfaKind::nkTake, .Set = node.Set, .Next = aNext});
        case TRegexNodeKind::rnStart: return Add({.Kind = TNfaKind::nkStart, .Next = aNext});
        case TRegexNodeKind::rnEnd: return Add({.Kind = TNfaKind::nkEnd, .Next = aNext});
        case TRegexNodeKind::rnSequence:
            for (auto child = node.Children.rbegin(); child != node.Children.rend(); ++child)
                aNext = Node(*child, aNext);
            return aNext;
        case TRegexNodeKind::rnChoice: {
            std::uint32_t entry = Node(node.Children.back(), aNext);
            for (auto child = node.Children.rbegin() + 1; child != node.Children.rend(); ++child) {
                const std::uint32_t branch = Node(*child, aNext);
                entry = Add({.Kind = TNfaKind::nkFork, .Next = branch, .Other = entry});
            }
            return entry;
        }
        case TRegexNodeKind::rnRepeat: return Repeat(node, aNext);
        }
        return aNext;
    }

    // x{m,n} as m copies of x followed by n - m optional ones, each inside the one before
    // ("x(x(x)?)?"); x{m,} as m copies followed by a loop.
    std::uint32_t Repeat(const TRegexNode& aNode, std::uint32_t aNext)
    {
        const std::uint32_t child = aNode.Children.front();
        if (aNode.Max == TRegexNode::kUnbounded) {
            const std::uint32_t loop = Add({.Kind = TNfaKind::nkFork});
            const std::uint32_t body = Node(child, loop);
            FNfa.States[loop].Next = body;
            FNfa.States[loop].Other = aNext;
            aNext = loop;
        } else {
            // Copies stop as soon as there are too many: the bound holds before memory is taken.
            for (std::uint32_t i = aNode.Min; i < aNode.Max && FNfa.States.size() <= FMaxStates; ++i) {
                const std::uint32_t body = Node(child, aNext);
                aNext = Add({.Kind = TNfaKind::nkFork, .Next = body, .Other = aNext});
            }
        }
        for (std::uint32_t i = 0; i < aNode.Min && FNfa.States.size() <= FMaxStates; ++i)
            aNext = Node(child, aNext);
        return aNext;
    }

    const TRegexTree& FTree;
    std::size_t FMaxStates;
    TRegexNfa FNfa;
};

} // namespace

std::optional<TRegexNfa> BuildRegexNfa(const TRegexTree& aTree, std::size_t aMaxStates)
{
    return TNfaBuilder(aTree, aMaxStates).Build();
}

std::vector<std::uint32_t> TNfaClosure::From(std::span<const std::uint32_t> aFrom, bool aAtStart, bool aAtEnd)
{
    ++FWalk;
    std::vector<std::uint32_t> reached;
    FStack.assign(aFrom.begin(), aFrom.end());
    while (!FStack.empty()) {
        const std::uint32_t at = FStack.back();
        FStack.pop_back();
        if (FSeen[at] == FWalk)
            continue;
        FSeen[at] = FWalk;
        const TNfaState& state = FNfa.States[at];
        switch (state.Kind) {
        case TNfaKind::nkTake:
        case TNfaKind::nkMatch: reached.push_back(at); break;
        case TNfaKind::nkFork:
            FStack.push_back(state.Other);
            FStack.push_back(state.Next);
            break;
        case TNfaKind::nkStart:
            if (aAtStart)
                FStack.push_back(state.Next);
            break;
        case TNfaKind::nkEnd:
            if (aAtEnd)
                FStack.push_back(state.Next);
            else
                reached.push_back(at);
            break;
        }
    }
    std::sort(reached.begin(), reached.end());
    return reached;
}

bool RegexSetTakes(const TRegexCharSet& aSet, const TPatternChar& aRead, bool aIgnoreCase)
{
    if (!aRead.Valid)
        return aSet.Negated;
    const char32_t compared = aIgnoreCase ? RegexCaseForm(aRead.Char) : aRead.Char;
    return compared < 0x80 ? aSet.Ascii[compared] : aSet.HoldsBeyondAscii(compared);
}

namespace {

// The states a run can be in, twice (now and after the next character), and the marks of the
// closure; one of each per thread, grown to the biggest automaton the thread has run.
struct TNfaRunScratch {
    std::vector<std::uint32_t> Now;
    std::vector<std::uint32_t> Next;
    std::vector<std::uint32_t> Stack;
    std::vector<std::uint32_t> Seen; // at [state]: the walk that last reached it
    std::uint32_t Walk = 0;

    void Prepare(std::size_t aStates)
    {
        if (Seen.size() < aStates)
            Seen.resize(aStates, 0);
        if (++Walk == 0) { // wrapped: old marks could be mistaken for new ones
            std::fill(Seen.begin(), Seen.end(), 0);
            Walk = 1;
        }
    }
};

// Adds to aInto, each once, the states reached from aFrom without taking a character (see
// TNfaClosure::From); true when the match state is among them.
bool Close(const TRegexNfa& aNfa, TNfaRunScratch& aScratch, const std::vector<std::uint32_t>& aFrom,
           std::vector<std::uint32_t>& aInto, bool aAtStart, bool aAtEnd)
{
    aScratch.Prepare(aNfa.States.size());
    aInto.clear();
    bool matched = false;
    aScratch.Stack.assign(aFrom.begin(), aFrom.end());
    while (!aScratch.Stack.empty()) {
        const std::uint32_t at = aScratch.Stack.back();
        aScratch.Stack.pop_back();
        if (aScratch.Seen[at] == aScratch.Walk)
            continue;
        aScratch.Seen[at] = aScratch.Walk;
        const TNfaState& state = aNfa.States[at];
        switch (state.Kind) {
        case TNfaKind::nkTake: aInto.push_back(at); break;
        case TNfaKind::nkMatch: matched = true; break;
        case TNfaKind::nkFork:
            aScratch.Stack.push_back(state.Other);
            aScratch.Stack.push_back(state.Next);
            break;
        case TNfaKind::nkStart:
            if (aAtStart)
                aScratch.Stack.push_back(state.Next);
            break;
        case TNfaKind::nkEnd:
            if (aAtEnd)
                aScratch.Stack.push_back(state.Next);
            break;
        }
    }
    return matched;
}

} // namespace

bool RunRegexNfa(const TRegexNfa& aNfa, std::string_view aText)
{
    thread_local TNfaRunScratch scratch;
    scratch.Next.assign(1, aNfa.Start);
    bool matched = Close(aNfa, scratch, scratch.Next, scratch.Now, true, aText.empty());
    for (std::size_t pos = 0; pos < aText.size();) {
        const TPatternChar read = DecodePatternChar(aText, pos);
        pos += read.Length;
        scratch.Next.clear();
        for (const std::uint32_t at : scratch.Now) {
            const TNfaState& state = aNfa.States[at];
            if (RegexSetTakes(aNfa.Sets[state.Set], read, aNfa.IgnoreCase))
                scratch.Next.push_back(state.Next);
        }
        if (scratch.Next.empty())
            return false;
        matched = Close(aNfa, scratch, scratch.Next, scratch.Now, false, pos == aText.size());
    }
    return matched;
}
