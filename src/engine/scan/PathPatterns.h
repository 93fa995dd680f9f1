// SPDX-License-Identifier: GPL-3.0-or-later
// Shell patterns matched against a path and against every part of it that follows a '/' (as
// ExcludePatterns.h reads the patterns that can reach across names), one folder at a time: the
// walk carries each folder's state down to its sub-folders, so an entry costs the steps of its own
// name, however deep it lies, instead of a match of its whole path at every '/'.
//
// The patterns run side by side as one automaton whose positions are the places in the patterns
// (a '*' is a place that stays while it takes characters). A folder's state is the set of places
// reached after its path and a '/'; the places where a pattern starts are in every such set, so
// they are left out of it, which keeps most sets empty. Equal sets are one state, numbered as they
// first appear. A valid UTF-8 text is read by characters and, as the C library does, by bytes as
// well; a text that is not read by bytes alone (ShellPattern.h).
#pragma once

#include "engine/files/PatternProgram.h"

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

class TPathPatterns {
public:
    using TState = std::uint32_t;

    // Adds aPattern; false when it can never match (see ParsePatternProgram).
    bool Add(std::string_view aPattern);
    bool Empty() const { return FPrograms.empty(); }
    // The places of the patterns added, in both readings.
    std::size_t Places() const { return FPlaces.size(); }

    // The state of the folder whose path is aPath.
    TState Start(std::string_view aPath) const;
    // The state of the sub-folder aName of a folder in state aFolder.
    TState Enter(TState aFolder, std::string_view aName) const;
    // Whether a pattern matches the path of the entry aName of a folder in state aFolder, or a part
    // of it after a '/'.
    bool Matches(TState aFolder, std::string_view aName) const;

private:
    struct TPlace {
        std::uint32_t Program = 0;
        std::uint32_t Token = 0; // == the program's token count: the end, where the text must end
    };
    // The places reached, each once; FSeen marks them.
    struct TPlaces {
        std::vector<std::uint32_t> Chars; // places of programs read by characters
        std::vector<std::uint32_t> Bytes; // and by bytes
    };

    void AddProgram(TPatternProgram aProgram);
    // Whether aPlace is a '*', which stays while it takes characters.
    bool IsStar(std::uint32_t aPlace) const;
    // aPlaces after the places that start a pattern were added (with what they reach at once).
    void AddStarts(TPlaces& aPlaces) const;
    // aPlaces after aText, each reading by its own units.
    void Take(TPlaces& aPlaces, std::string_view aText) const;
    void TakeUnit(std::vector<std::uint32_t>& aPlaces, char32_t aUnit) const;
    bool AnyEnd(const TPlaces& aPlaces) const;
    TPlaces PlacesOf(TState aState) const;
    TState StateOf(TPlaces aPlaces) const;

    std::vector<TPatternProgram> FPrograms;
    std::vector<TPlace> FPlaces;
    std::vector<std::uint32_t> FFirstPlace; // of each program
    std::vector<std::uint32_t> FStartsChars, FStartsBytes;
    std::vector<std::uint32_t> FImplicit; // the starts and what they reach at once, sorted

    // The states made so far: state 0 is the empty set. Made by any walking thread.
    mutable std::shared_mutex FLock;
    mutable std::vector<std::vector<std::uint32_t>> FStates = {{}};
    mutable std::map<std::vector<std::uint32_t>, TState> FNumbers = {{{}, 0}};
};
