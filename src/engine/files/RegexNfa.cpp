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
