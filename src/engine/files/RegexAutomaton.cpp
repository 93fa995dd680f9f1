// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/RegexAutomaton.h"

#include "engine/files/PatternChars.h"
#include "engine/files/RegexNfa.h"

#include <algorithm>
#include <map>

namespace {

// Bounds on the work and memory of one expression (at most 2000 x (128 + 65) steps of four bytes,
// and some 20 million states visited while making them); beyond them the expression is run by
// RunRegexNfa. Everyday expressions need a few dozen states.
constexpr std::size_t kMaxStates = 2000;
constexpr std::size_t kMaxWork = 20'000'000;
constexpr std::size_t kMaxVaryingSets = 6;
constexpr std::uint32_t kTooMany = UINT32_MAX;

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
    explicit TBuilder(const TRegexNfa& aNfa) : FNfa(aNfa), FClosure(aNfa) {}

    std::optional<TRegexAutomaton> Build()
    {
        FAutomaton.FIgnoreCase = FNfa.IgnoreCase;
        if (!MakeSymbols())
            return std::nullopt;
        MakeLastAscii();
        const std::uint32_t start[] = {FNfa.Start};
        StateOf({}); // state 0: nothing matches any more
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
        for (std::size_t set = 0; set < FNfa.Sets.size(); ++set)
            if (FNfa.Sets[set].VariesBeyondAscii())
                varying.push_back(set);
        if (varying.size() > kMaxVaryingSets)
            return false;
        // Beyond ASCII, a set that does not look at the character takes all or none of them; a
        // byte that is not UTF-8 has a symbol of its own after them.
        const std::uint32_t first = FAutomaton.FFirstBeyondAscii;
        FAutomaton.FNotUtf8Symbol = first + (1U << varying.size());
        FAutomaton.FSymbolCount = FAutomaton.FNotUtf8Symbol + 1;
        for (std::size_t set = 0; set < FNfa.Sets.size(); ++set)
            FTakes[set].resize(FAutomaton.FSymbolCount, FNfa.Sets[set].Negated);
        for (std::size_t i = 0; i < varying.size(); ++i) {
            FAutomaton.FVaryingSets.push_back(FNfa.Sets[varying[i]]);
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
            const char32_t compared = FNfa.IgnoreCase ? RegexCaseForm(c) : c;
            std::vector<bool> takenBy(FNfa.Sets.size());
            for (std::size_t set = 0; set < FNfa.Sets.size(); ++set)
                takenBy[set] = FNfa.Sets[set].Ascii[compared];
            const auto next = static_cast<std::uint8_t>(symbols.size());
            FAutomaton.FAsciiSymbol[c] = symbols.emplace(std::move(takenBy), next).first->second;
        }
        FAutomaton.FFirstBeyondAscii = static_cast<std::uint32_t>(symbols.size());
        FTakes.assign(FNfa.Sets.size(), std::vector<bool>(symbols.size()));
        for (const auto& [takenBy, symbol] : symbols)
            for (std::size_t set = 0; set < FNfa.Sets.size(); ++set)
                FTakes[set][symbol] = takenBy[set];
    }

    // Adds aState's row of steps; false when that makes too many states.
    bool StepAll(std::uint32_t aState)
    {
        const std::vector<std::uint32_t> from = FStates[aState];
        for (std::uint32_t symbol = 0; symbol < FAutomaton.FSymbolCount; ++symbol) {
            const std::uint32_t next = StateOf(Step(from, symbol));
            if (next == kTooMany || FWork > kMaxWork)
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
            FAutomaton.FAccepts[state * width] = HasMatch(FNfa, FClosure.From(FStates[state], false, true));
        FAutomaton.FStart *= width;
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
        FWork += aStates.size() + 1;
        for (const std::uint32_t at : aStates) {
            const TNfaState& state = FNfa.States[at];
            if (state.Kind == TNfaKind::nkTake && FTakes[state.Set][aSymbol])
                FTargets.push_back(state.Next);
        }
        std::vector<std::uint32_t> reached = FClosure.From(FTargets, false, false);
        FWork += reached.size();
        return reached;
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

    const TRegexNfa& FNfa;
    TNfaClosure FClosure;
    TRegexAutomaton FAutomaton;
    std::vector<std::vector<bool>> FTakes; // [set][symbol]: whether the set takes the symbol
    std::vector<std::vector<std::uint32_t>> FStates;
    std::map<std::vector<std::uint32_t>, std::uint32_t> FNumbers;
    std::vector<std::uint32_t> FTargets;
    std::vector<std::uint32_t> FSteps; // the state after each state and symbol, row by row
    std::size_t FWork = 0;             // NFA states visited so far, bounded by kMaxWork
};

std::optional<TRegexAutomaton> TRegexAutomaton::Build(const TRegexNfa& aNfa) { return TBuilder(aNfa).Build(); }

bool TRegexAutomaton::Run(std::string_view aText) const
{
    if (aText.empty())
        return FMatchesEmpty;
    // Most names are turned away by their last character alone (".*\\.(jpe?g|png)").
    const auto last = static_cast<unsigned char>(aText.back());
    if (last < 0x80 && !FLastAscii[last])
        return false;
    std::uint32_t state = FStart; // the offset of the state's row in FNext
    for (std::size_t pos = 0; pos < aText.size();) {
        const auto byte = static_cast<unsigned char>(aText[pos]);
        std::uint32_t symbol = 0;
        if (byte < 0x80) {
            symbol = FAsciiSymbol[byte];
            ++pos;
        } else {
            symbol = SymbolBeyondAscii(aText, pos);
        }
        state = FNext[state + symbol];
        if (state == 0)
            return false;
    }
    return FAccepts[state];
}

std::uint32_t TRegexAutomaton::SymbolBeyondAscii(std::string_view aText, std::size_t& aPos) const
{
    const TPatternChar read = DecodePatternChar(aText, aPos);
    aPos += read.Length;
    if (!read.Valid)
        return FNotUtf8Symbol;
    const char32_t compared = FIgnoreCase ? RegexCaseForm(read.Char) : read.Char;
    if (compared < 0x80) // the dotless i and the long s, raised to 'I' and 'S'
        return FAsciiSymbol[compared];
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < FVaryingSets.size(); ++i)
        bits |= FVaryingSets[i].HoldsBeyondAscii(compared) ? 1U << i : 0U;
    return FFirstBeyondAscii + bits;
}
