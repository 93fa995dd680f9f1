// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexAutomaton.h"

#include "engine/files/PatternChars.h"
#include "engine/files/RegexNfa.h"

#include <algorithm>
#include <map>

namespace {

// Bounds on the work and memory of one expression (at most 2000 x (128 + 64) steps of four bytes);
// beyond them it is left to regexec. Everyday expressions need a few dozen states.
constexpr std::size_t kMaxNfaStates = 4000;
constexpr std::size_t kMaxStates = 2000;
constexpr std::size_t kMaxVaryingSets = 6;
constexpr std::uint32_t kTooMany = UINT32_MAX;
// The NFA state list of the unsure state, which no real list equals.
constexpr std::uint32_t kUnsureMark = UINT32_MAX;

bool HasMatch(const TRegexNfa& aNfa, const std::vector<std::uint32_t>& aStates)
{
    return std::any_of(aStates.begin(), aStates.end(),
                       [&](std::uint32_t aAt) { return aNfa.States[aAt].Kind == TNfaKind::nkMatch; });
}

} // namespace

// The subset construction: each state of the automaton is a set of the NFA's states, and every
// state that any text can reach is made, with its step for every symbol.
class TRegexAutomaton::TBuilder {
public:
    TBuilder(const TRegexTree& aTree, const TRegexNfa& aNfa) : FTree(aTree), FNfa(aNfa), FClosure(aNfa) {}

    std::optional<TRegexAutomaton> Build()
    {
        FAutomaton.FIgnoreCase = FTree.IgnoreCase;
        FHasAnchors = std::any_of(FTree.Nodes.begin(), FTree.Nodes.end(), [](const TRegexNode& aNode) {
            return aNode.Kind == TRegexNodeKind::rnStart || aNode.Kind == TRegexNodeKind::rnEnd;
        });
        if (!MakeSymbols())
            return std::nullopt;
        MakeLastAscii();
        const std::uint32_t start[] = {FNfa.Start};
        StateOf({}); // state 0: nothing matches any more
        if (FHasAnchors)
            FAutomaton.FUnsureState = StateOf({kUnsureMark});
        FAutomaton.FStart = StateOf(FClosure.From(start, true, false));
        FAutomaton.FMatchesEmpty = HasMatch(FNfa, FClosure.From(start, true, true));
        // The states found while stepping are added to FStates and stepped in their turn.
        for (std::size_t state = 0; state < FStates.size(); ++state)
            if (!StepAll(static_cast<std::uint32_t>(state)))
                return std::nullopt;
        return Finish();
    }

private:
    bool MakeSymbols()
    {
        MakeAsciiSymbols();
        std::vector<std::size_t> varying;
        for (std::size_t set = 0; set < FTree.Sets.size(); ++set)
            if (FTree.Sets[set].VariesBeyondAscii())
                varying.push_back(set);
        if (varying.size() > kMaxVaryingSets)
            return false;
        // Beyond ASCII, a set that does not look at the character takes all or none of them.
        const std::uint32_t first = FAutomaton.FFirstBeyondAscii;
        FAutomaton.FSymbolCount = first + (1U << varying.size());
        for (std::size_t set = 0; set < FTree.Sets.size(); ++set)
            FTakes[set].resize(FAutomaton.FSymbolCount, FTree.Sets[set].Negated);
        for (std::size_t i = 0; i < varying.size(); ++i) {
            FAutomaton.FVaryingSets.push_back(FTree.Sets[varying[i]]);
            for (std::uint32_t bits = 0; bits < (1U << varying.size()); ++bits)
                FTakes[varying[i]][first + bits] = ((bits >> i) & 1U) != 0;
        }
        return true;
    }

    // ASCII characters that every set takes or leaves alike share a symbol. Case ignored, a
    // character is asked about in its case form.
    void MakeAsciiSymbols()
    {
        std::map<std::vector<bool>, std::uint8_t> symbols;
        for (char32_t c = 0; c < 0x80; ++c) {
            const char32_t compared = FTree.IgnoreCase ? RegexCaseForm(c).value_or(c) : c;
            std::vector<bool> takenBy(FTree.Sets.size());
            for (std::size_t set = 0; set < FTree.Sets.size(); ++set)
                takenBy[set] = FTree.Sets[set].Ascii[compared];
            takenBy.push_back(c == '\n'); // a symbol of its own, which anchors need
            const auto next = static_cast<std::uint8_t>(symbols.size());
            FAutomaton.FAsciiSymbol[c] = symbols.emplace(std::move(takenBy), next).first->second;
        }
        FNewlineSymbol = FAutomaton.FAsciiSymbol['\n'];
        FAutomaton.FFirstBeyondAscii = static_cast<std::uint32_t>(symbols.size());
        FTakes.assign(FTree.Sets.size(), std::vector<bool>(symbols.size()));
        for (const auto& [takenBy, symbol] : symbols)
            for (std::size_t set = 0; set < FTree.Sets.size(); ++set)
                FTakes[set][symbol] = takenBy[set];
    }

    // Adds aState's row of steps; false when that makes too many states.
    bool StepAll(std::uint32_t aState)
    {
        const std::vector<std::uint32_t> from = FStates[aState];
        for (std::uint32_t symbol = 0; symbol < FAutomaton.FSymbolCount; ++symbol) {
            const bool unsure = aState == FAutomaton.FUnsureState || (FHasAnchors && symbol == FNewlineSymbol);
            const std::uint32_t next = unsure ? FAutomaton.FUnsureState : StateOf(Step(from, symbol));
            if (next == kTooMany)
                return false;
            FSteps.push_back(next);
        }
        return true;
    }

    // States become the offsets of their rows in the table, which saves a multiplication on each
    // character's step.
    TRegexAutomaton Finish()
    {
        const std::uint32_t width = FAutomaton.FSymbolCount;
        for (const std::uint32_t next : FSteps)
            FAutomaton.FNext.push_back(next * width);
        FAutomaton.FAccepts.assign(FSteps.size(), false);
        for (std::uint32_t state = 0; state < FStates.size(); ++state)
            FAutomaton.FAccepts[state * width] =
                state != FAutomaton.FUnsureState && HasMatch(FNfa, FClosure.From(FStates[state], false, true));
        FAutomaton.FStart *= width;
        if (FAutomaton.FUnsureState != UINT32_MAX)
            FAutomaton.FUnsureState *= width;
        return std::move(FAutomaton);
    }

    // The ASCII characters a match can end with: those taken by a state from which the match
    // state is reached without another character, whatever the anchors say.
    void MakeLastAscii()
    {
        for (const TNfaState& state : FNfa.States) {
            const std::uint32_t next[] = {state.Next};
            if (state.Kind != TNfaKind::nkTake || !HasMatch(FNfa, FClosure.From(next, true, true)))
                continue;
            for (char32_t c = 0; c < 0x80; ++c)
                if (FTakes[state.Set][FAutomaton.FAsciiSymbol[c]])
                    FAutomaton.FLastAscii.set(c);
        }
    }

    std::vector<std::uint32_t> Step(const std::vector<std::uint32_t>& aStates, std::uint32_t aSymbol)
    {
        FTargets.clear();
        for (const std::uint32_t at : aStates) {
            const TNfaState& state = FNfa.States[at];
            if (state.Kind == TNfaKind::nkTake && FTakes[state.Set][aSymbol])
                FTargets.push_back(state.Next);
        }
        return FClosure.From(FTargets, false, false);
    }

    // The number of the state made of aStates, a new one when it has none yet; kTooMany when a new
    // one would be one too many.
    std::uint32_t StateOf(std::vector<std::uint32_t> aStates)
    {
        const auto found = FNumbers.find(aStates);
        if (found != FNumbers.end())
            return found->second;
        if (FStates.size() >= kMaxStates)
            return kTooMany;
        const auto number = static_cast<std::uint32_t>(FStates.size());
        FNumbers.emplace(aStates, number);
        FStates.push_back(std::move(aStates));
        return number;
    }

    const TRegexTree& FTree;
    const TRegexNfa& FNfa;
    TNfaClosure FClosure;
    TRegexAutomaton FAutomaton;
    std::vector<std::vector<bool>> FTakes; // [set][symbol]: whether the set takes the symbol
    std::vector<std::vector<std::uint32_t>> FStates;
    std::map<std::vector<std::uint32_t>, std::uint32_t> FNumbers;
    std::vector<std::uint32_t> FTargets;
    std::vector<std::uint32_t> FSteps; // the state after each state and symbol, row by row
    bool FHasAnchors = false;
    std::uint32_t FNewlineSymbol = 0;
};

std::optional<TRegexAutomaton> TRegexAutomaton::Build(const TRegexTree& aTree)
{
    const std::optional<TRegexNfa> nfa = BuildRegexNfa(aTree, kMaxNfaStates);
    if (!nfa)
        return std::nullopt;
    return TBuilder(aTree, *nfa).Build();
}

TRegexAnswer TRegexAutomaton::Run(std::string_view aText) const
{
    if (aText.empty())
        return FMatchesEmpty ? TRegexAnswer::raYes : TRegexAnswer::raNo;
    // Most names are turned away by their last character alone (".*\\.(jpe?g|png)"). Case ignored,
    // only an ASCII name: on some others regexec's answers follow rules of their own.
    const auto last = static_cast<unsigned char>(aText.back());
    if (last < 0x80 && !FLastAscii[last] && (!FIgnoreCase || IsAscii(aText)))
        return TRegexAnswer::raNo;
    std::uint32_t state = FStart; // the offset of the state's row in FNext
    for (std::size_t pos = 0; pos < aText.size();) {
        const auto byte = static_cast<unsigned char>(aText[pos]);
        std::uint32_t symbol = 0;
        if (byte < 0x80) {
            symbol = FAsciiSymbol[byte];
            ++pos;
        } else {
            symbol = SymbolBeyondAscii(aText, pos);
            if (symbol == kUnsure)
                return TRegexAnswer::raUnsure;
        }
        state = FNext[state + symbol];
        if (state == 0)
            return NoUnlessUnsure(aText, pos);
    }
    if (state == FUnsureState)
        return TRegexAnswer::raUnsure;
    return FAccepts[state] ? TRegexAnswer::raYes : TRegexAnswer::raNo;
}

std::uint32_t TRegexAutomaton::SymbolBeyondAscii(std::string_view aText, std::size_t& aPos) const
{
    const TPatternChar read = DecodePatternChar(aText, aPos);
    if (!read.Valid)
        return kUnsure;
    aPos += read.Length;
    char32_t compared = read.Char;
    if (FIgnoreCase) {
        const std::optional<char32_t> form = RegexCaseForm(read.Char);
        if (!form)
            return kUnsure;
        compared = *form;
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < FVaryingSets.size(); ++i)
        bits |= FVaryingSets[i].HoldsBeyondAscii(compared) ? 1U << i : 0U;
    return FFirstBeyondAscii + bits;
}

// Without case regexec reads each character on its own, so a text that cannot match on its way
// cannot match at all. With case ignored, a character whose case form has another length changes
// how regexec reads the whole text.
TRegexAnswer TRegexAutomaton::NoUnlessUnsure(std::string_view aText, std::size_t aPos) const
{
    if (!FIgnoreCase || IsAscii(aText.substr(aPos)))
        return TRegexAnswer::raNo;
    while (aPos < aText.size()) {
        if (static_cast<unsigned char>(aText[aPos]) < 0x80)
            ++aPos;
        else if (SymbolBeyondAscii(aText, aPos) == kUnsure)
            return TRegexAnswer::raUnsure;
    }
    return TRegexAnswer::raNo;
}
