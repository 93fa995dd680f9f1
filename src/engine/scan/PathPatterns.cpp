// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scan/PathPatterns.h"

#include "engine/files/PatternChars.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace {

// Marks of the places a step has reached, one set per thread: a place is marked when its entry
// equals the current round.
struct TMarks {
    // Round[p] == Now means place p is marked in the current round, so each Begin clears every
    // mark at once just by advancing Now.
    std::vector<std::uint32_t> Round;
    std::uint32_t Now = 0;

    void Begin(std::size_t aPlaces)
    {
        if (Round.size() < aPlaces)
            Round.resize(aPlaces, 0);
        // When Now wraps to 0, old entries could equal new round numbers, so the table is zeroed
        // and counting starts again at 1.
        if (++Now == 0) {
            std::fill(Round.begin(), Round.end(), 0);
            Now = 1;
        }
    }
    // Marks aPlace; false when it was marked already in this round.
    bool Mark(std::uint32_t aPlace)
    {
        if (Round[aPlace] == Now)
            return false;
        Round[aPlace] = Now;
        return true;
    }
};

// One set per thread, so steps taken at once on different threads never share marks.
thread_local TMarks tMarks;

} // namespace

// An ASCII pattern whose byte program reads the same as a character program is compiled once, by
// bytes. Valid UTF-8 is compiled by characters and, when that parses, also by bytes. Other text is
// compiled by bytes alone. The result is false when the character program fails for valid UTF-8,
// or the byte program fails for other text.
bool TPathPatterns::Add(std::string_view aPattern)
{
    std::string error;
    if (IsAscii(aPattern)) {
        std::optional<TPatternProgram> byBytes = ParsePatternProgram(aPattern, false, false, error);
        if (byBytes && ReadsAlikeByBytes(*byBytes)) {
            AddProgram(std::move(*byBytes));
            return true;
        }
    }
    if (IsValidUtf8(aPattern)) {
        std::optional<TPatternProgram> byChars = ParsePatternProgram(aPattern, true, false, error);
        if (!byChars)
            return false;
        AddProgram(std::move(*byChars));
    }
    if (std::optional<TPatternProgram> byBytes = ParsePatternProgram(aPattern, false, false, error))
        AddProgram(std::move(*byBytes));
    else if (!IsValidUtf8(aPattern))
        return false;
    return true;
}

void TPathPatterns::AddProgram(TPatternProgram aProgram)
{
    const auto program = static_cast<std::uint32_t>(FPrograms.size());
    const auto first = static_cast<std::uint32_t>(FPlaces.size());
    // A program gets one place per token plus one for its end, all in a row, so place + 1 is
    // always the next token of the same program.
    for (std::uint32_t token = 0; token <= aProgram.Tokens.size(); ++token)
        FPlaces.push_back({program, token});
    FFirstPlace.push_back(first);
    (aProgram.ByChars ? FStartsChars : FStartsBytes).push_back(first);
    // Pushed in rising order, as FImplicit must be for the set_difference in StateOf.
    FImplicit.push_back(first);
    if (!aProgram.Tokens.empty() && aProgram.Tokens.front().Kind == TTokenKind::tkStar)
        FImplicit.push_back(first + 1); // runs of '*' are one token: nothing further is reached at once
    FPrograms.push_back(std::move(aProgram));
}

namespace {

// Closes aPlaces: a '*' may take nothing, so the place after it is reached with it. The places
// already in aPlaces from aFrom on must be marked.
template <typename TIsStar>
void CloseStars(std::vector<std::uint32_t>& aPlaces, std::size_t aFrom, TIsStar aIsStar)
{
    // The loop reads the size each time, so places pushed during it are closed as well.
    for (std::size_t i = aFrom; i < aPlaces.size(); ++i)
        if (aIsStar(aPlaces[i]) && tMarks.Mark(aPlaces[i] + 1))
            aPlaces.push_back(aPlaces[i] + 1);
}
} // namespace

bool TPathPatterns::IsStar(std::uint32_t aPlace) const
{
    const TPlace& place = FPlaces[aPlace];
    const std::vector<TPatternToken>& tokens = FPrograms[place.Program].Tokens;
    // A program's end place has no token and is never a star.
    return place.Token < tokens.size() && tokens[place.Token].Kind == TTokenKind::tkStar;
}

void TPathPatterns::AddStarts(TPlaces& aPlaces) const
{
    // Character and byte places are handled apart, each in its own round. The places already held
    // are marked first, so a start already present is not added twice, and only the places added
    // from this point on need closing.
    for (auto [places, starts] : {std::pair{&aPlaces.Chars, &FStartsChars}, std::pair{&aPlaces.Bytes, &FStartsBytes}}) {
        tMarks.Begin(FPlaces.size());
        for (const std::uint32_t place : *places)
            tMarks.Mark(place);
        const std::size_t from = places->size();
        for (const std::uint32_t start : *starts)
            if (tMarks.Mark(start))
                places->push_back(start);
        CloseStars(*places, from, [this](std::uint32_t aPlace) { return IsStar(aPlace); });
    }
}

void TPathPatterns::TakeUnit(std::vector<std::uint32_t>& aPlaces, char32_t aUnit) const
{
    // A star keeps its place, since it takes any unit including '/'; any other token moves on when
    // it accepts the unit; end places fall out.
    tMarks.Begin(FPlaces.size());
    std::vector<std::uint32_t> next;
    next.reserve(aPlaces.size());
    for (const std::uint32_t at : aPlaces) {
        const TPlace& place = FPlaces[at];
        const TPatternProgram& program = FPrograms[place.Program];
        if (place.Token == program.Tokens.size())
            continue; // the end takes nothing more
        const TPatternToken& token = program.Tokens[place.Token];
        if (token.Kind == TTokenKind::tkStar) {
            if (tMarks.Mark(at))
                next.push_back(at);
        } else if (PatternTokenAccepts(program, token, aUnit) && tMarks.Mark(at + 1)) {
            next.push_back(at + 1);
        }
    }
    // For "a*b" (places 0 a, 1 *, 2 b, 3 end), reading 'a' from {0} gives {1}, which closes to {1,
    // 2}; reading 'b' then gives {1, 3}, and 3 is an end.
    CloseStars(next, 0, [this](std::uint32_t aPlace) { return IsStar(aPlace); });
    aPlaces.swap(next);
}

void TPathPatterns::Take(TPlaces& aPlaces, std::string_view aText) const
{
    for (const char c : aText) {
        // Stops early once no byte-read pattern can go on.
        if (aPlaces.Bytes.empty())
            break;
        TakeUnit(aPlaces.Bytes, static_cast<unsigned char>(c));
    }
    for (std::size_t pos = 0; pos < aText.size() && !aPlaces.Chars.empty();) {
        const TPatternChar read = DecodePatternChar(aText, pos);
        if (!read.Valid) {
            aPlaces.Chars.clear(); // no text that holds this byte is read by characters
            break;
        }
        TakeUnit(aPlaces.Chars, read.Char);
        pos += read.Length;
    }
}

bool TPathPatterns::AnyEnd(const TPlaces& aPlaces) const
{
    const auto atEnd = [this](std::uint32_t aPlace) {
        const TPlace& place = FPlaces[aPlace];
        return place.Token == FPrograms[place.Program].Tokens.size();
    };
    return std::any_of(aPlaces.Chars.begin(), aPlaces.Chars.end(), atEnd) ||
        std::any_of(aPlaces.Bytes.begin(), aPlaces.Bytes.end(), atEnd);
}

TPathPatterns::TPlaces TPathPatterns::PlacesOf(TState aState) const
{
    TPlaces places;
    if (aState == 0)
        return places;
    // State 0 stands for no places of its own. The shared lock guards against StateOf appending to
    // FStates at the same time.
    const std::shared_lock lock(FLock);
    for (const std::uint32_t place : FStates[aState])
        (FPrograms[FPlaces[place].Program].ByChars ? places.Chars : places.Bytes).push_back(place);
    return places;
}

// The places where patterns start (and those reached from them at once) are in every folder's set:
// they are left out of the state.
TPathPatterns::TState TPathPatterns::StateOf(TPlaces aPlaces) const
{
    std::vector<std::uint32_t> key;
    for (const std::vector<std::uint32_t>* places : {&aPlaces.Chars, &aPlaces.Bytes})
        for (const std::uint32_t place : *places)
            key.push_back(place);
    // set_difference needs both inputs sorted; FImplicit is ascending.
    std::sort(key.begin(), key.end());
    std::vector<std::uint32_t> own;
    std::set_difference(key.begin(), key.end(), FImplicit.begin(), FImplicit.end(), std::back_inserter(own));
    if (own.empty())
        return 0;
    {
        // A shared look-up first. On a miss, emplace under the unique lock returns the number that
        // another thread may have given the same set in between.
        const std::shared_lock lock(FLock);
        if (const auto found = FNumbers.find(own); found != FNumbers.end())
            return found->second;
    }
    const std::unique_lock lock(FLock);
    const auto [at, added] = FNumbers.emplace(own, static_cast<TState>(FStates.size()));
    if (added)
        FStates.push_back(std::move(own));
    return at->second;
}

TPathPatterns::TState TPathPatterns::Start(std::string_view aPath) const
{
    if (Empty())
        return 0;
    TPlaces places;
    AddStarts(places);
    // Every '/' starts the patterns anew, so a pattern can match the whole path or any part after
    // a '/'. For "/srv", "" and "/" are read, then "srv".
    for (std::size_t pos = 0; pos < aPath.size();) {
        const std::size_t slash = std::min(aPath.find('/', pos), aPath.size());
        Take(places, aPath.substr(pos, slash - pos));
        if (slash == aPath.size())
            break;
        Take(places, "/");
        AddStarts(places);
        pos = slash + 1;
    }
    // The state is the one inside the folder, so a '/' is read unless the path already ends in
    // one.
    if (aPath.empty() || aPath.back() != '/')
        Take(places, "/");
    return StateOf(std::move(places));
}

TPathPatterns::TState TPathPatterns::Enter(TState aFolder, std::string_view aName) const
{
    if (Empty())
        return 0;
    // The parent's own places plus fresh starts read the name and a '/', which gives the
    // sub-folder's state.
    TPlaces places = PlacesOf(aFolder);
    AddStarts(places);
    Take(places, aName);
    Take(places, "/");
    return StateOf(std::move(places));
}

bool TPathPatterns::Matches(TState aFolder, std::string_view aName) const
{
    if (Empty())
        return false;
    // Like Enter, but with no '/' after the name: the name matches when any program reaches its
    // end.
    TPlaces places = PlacesOf(aFolder);
    AddStarts(places);
    Take(places, aName);
    return AnyEnd(places);
}
