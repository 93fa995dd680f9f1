// SPDX-License-Identifier: GPL-3.0-or-later
// Names are hashed as a polynomial modulo the prime 2^61 - 1 at a base chosen at random: two
// different names of at most L bytes share a hash with a chance of at most L / 2^61 whatever
// their bytes, so a hostile file cannot pile its names into one run of the table.
#include "engine/exchange/SiblingNames.h"

#include <chrono>
#include <limits>
#include <random>
#include <stdexcept>

namespace {

constexpr std::size_t kFewNames = 8; // up to so many names, a look-up compares them all
constexpr std::uint64_t kPrime = (std::uint64_t{1} << 61) - 1;

// aA * aB modulo kPrime, both below it.
std::uint64_t MulMod(std::uint64_t aA, std::uint64_t aB)
{
    __extension__ using TWide = unsigned __int128;
    const TWide product = static_cast<TWide>(aA) * aB;
    const std::uint64_t folded =
        static_cast<std::uint64_t>(product & kPrime) + static_cast<std::uint64_t>(product >> 61);
    return folded >= kPrime ? folded - kPrime : folded;
}

std::uint64_t RandomBase()
{
    std::uint64_t bits = 0;
    try {
        std::random_device device;
        bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No source of randomness: the clock and an address still vary from run to run.
        bits = reinterpret_cast<std::uintptr_t>(&bits) ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
    return 256 + bits % (kPrime - 256);
}

} // namespace

TSiblingNames::TSiblingNames() : FBase(RandomBase()) {}

void TSiblingNames::Open() { FLevels.push_back({static_cast<std::uint32_t>(FEnds.size()), {}}); }

void TSiblingNames::Close()
{
    const TLevel& level = FLevels.back();
    FNames.resize(level.First == 0 ? 0 : FEnds[level.First - 1]);
    FEnds.resize(level.First);
    FSlotBytes -= level.Slots.capacity() * sizeof(std::uint32_t);
    FLevels.pop_back();
}

std::uint64_t TSiblingNames::Hash(std::string_view aName) const
{
    std::uint64_t hash = 0;
    for (const char byte : aName) {
        hash = MulMod(hash, FBase) + static_cast<unsigned char>(byte) + 1;
        if (hash >= kPrime)
            hash -= kPrime;
    }
    return hash;
}

void TSiblingNames::Place(TLevel& aLevel, std::uint32_t aAt, std::uint64_t aHash)
{
    const std::size_t mask = aLevel.Slots.size() - 1;
    std::size_t slot = aHash & mask;
    while (aLevel.Slots[slot] != kEmpty)
        slot = (slot + 1) & mask;
    aLevel.Slots[slot] = aAt;
}

void TSiblingNames::Grow(TLevel& aLevel)
{
    const std::size_t names = FEnds.size() - aLevel.First;
    std::size_t slots = 16;
    while (slots * 3 < names * 4)
        slots *= 2;
    FSlotBytes -= aLevel.Slots.capacity() * sizeof(std::uint32_t);
    std::vector<std::uint32_t>().swap(aLevel.Slots);
    aLevel.Slots.assign(slots, kEmpty);
    FSlotBytes += aLevel.Slots.capacity() * sizeof(std::uint32_t);
    for (auto at = aLevel.First; at < FEnds.size(); ++at)
        Place(aLevel, at, Hash(Name(at)));
}

bool TSiblingNames::Insert(std::string_view aName)
{
    TLevel& level = FLevels.back();
    const auto count = static_cast<std::uint32_t>(FEnds.size());
    const std::uint64_t hash = level.Slots.empty() ? 0 : Hash(aName);
    if (level.Slots.empty()) {
        for (std::uint32_t at = level.First; at < count; ++at)
            if (Name(at) == aName)
                return false;
    } else {
        const std::size_t mask = level.Slots.size() - 1;
        for (std::size_t slot = hash & mask; level.Slots[slot] != kEmpty; slot = (slot + 1) & mask)
            if (Name(level.Slots[slot]) == aName)
                return false;
    }
    // The names are numbered and measured in 32 bits.
    if (aName.size() > std::numeric_limits<std::uint32_t>::max() - FNames.size() ||
        count == std::numeric_limits<std::uint32_t>::max() - 1)
        throw std::length_error("too many names");
    FNames += aName;
    FEnds.push_back(static_cast<std::uint32_t>(FNames.size()));
    const std::size_t names = count + 1 - level.First;
    // A table at most three quarters full: runs stay short, and a name takes 5 to 11 bytes there.
    if (level.Slots.empty() ? names > kFewNames : names * 4 > level.Slots.size() * 3)
        Grow(level);
    else if (!level.Slots.empty())
        Place(level, count, hash);
    return true;
}

std::size_t TSiblingNames::Bytes() const
{
    return FNames.capacity() + FEnds.capacity() * sizeof(std::uint32_t) + FLevels.capacity() * sizeof(TLevel) +
        FSlotBytes;
}
