// SPDX-License-Identifier: GPL-3.0-or-later
// TScanRules: what the user never wants counted, as the flags of ncdu and gdu know it: shell
// patterns (matched as ncdu's --exclude, engine/scan/ExcludePatterns.h), folders tagged as caches
// (CACHEDIR.TAG with its signature), hidden files and folders (names that start with '.'), and the
// switch that lets a scan enter other file systems (off: a scan stays on its start's file system).
// Each rule can be kept but turned off. A scan applies the rules in force (TScanner::SetRules)
// through the walk (TWalkOptions::Rules); what they leave out is kept in the record, marked, and
// counts nothing.
#pragma once

#include "platform/WalkRules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TScanRuleKind : std::uint8_t {
    rkPattern,     // entries whose name or path matches Pattern
    rkCacheTag,    // folders that hold a CACHEDIR.TAG with its signature
    rkHidden,      // files and folders whose names start with '.'
    rkOtherMounts, // enter other file systems (never the kernel's pseudo ones)
};

// Bounds on the patterns a scan applies, so that no rules file can take the program's memory or
// time: beyond them rules are refused with the reason, never cut short unsaid.
inline constexpr std::size_t kMaxScanPatterns = 10000;
// Of them, the patterns that read paths (ExcludePatternReadsPaths): each costs every entry a step a
// character, where a pattern of a name costs most entries nothing.
inline constexpr std::size_t kMaxPathPatterns = 64;
// And all of them together, in bytes: the bound on what compiling them may take.
inline constexpr std::size_t kMaxPatternsBytes = 1U << 20;
inline constexpr std::size_t kMaxPatternBytes = 4096;

// Why aPattern cannot be a rule (translated): longer than kMaxPatternBytes, or holding a NUL
// (which no name holds, and which would blur where one pattern ends); nothing when it can.
std::optional<std::string> PatternProblem(std::string_view aPattern);

struct TScanRule {
    TScanRuleKind Kind = TScanRuleKind::rkPattern;
    std::string Pattern; // rkPattern only
    bool On = true;
    bool operator==(const TScanRule&) const = default;
};

class TScanRules {
public:
    TScanRules() = default;
    explicit TScanRules(std::vector<TScanRule> aRules) : FRules(std::move(aRules)) {}

    const std::vector<TScanRule>& Rules() const { return FRules; }
    void Add(TScanRule aRule) { FRules.push_back(std::move(aRule)); }
    // The rules of aOther added after these.
    void Append(const TScanRules& aOther);
    // Whether some rule is on.
    bool AnyInForce() const;
    // Why these rules cannot be applied (translated): more than kMaxScanPatterns patterns in force
    // (kMaxPathPatterns of those that read paths, kMaxPatternsBytes in all), or one with a
    // PatternProblem; nothing when they can.
    std::optional<std::string> Problem() const;
    // Whether a rule in force lets the scan enter other file systems.
    bool EntersOtherMounts() const;
    bool operator==(const TScanRules&) const = default;

    // A number that stands for the rules in force: the same for the same rules whatever their
    // order, repetitions or the rules that are off, and the same in every version of the
    // program; 0 when none is in force (a scan as the program made them before it had rules).
    static constexpr std::uint64_t kNoRules = 0;
    std::uint64_t Fingerprint() const;

    // The rules in force as the walk of the folder aStartKey applies them (patterns with a problem
    // left out, and those beyond the bounds).
    TWalkRules ForWalk(const std::string& aStartKey) const;

    // The rule in force that leaves out the folder aStartKey itself (by its path or name, or a
    // cache tag in it), if one does: such a scan is refused (a walk never leaves out its start).
    std::optional<TScanRule> ExcludingStart(const std::string& aStartKey) const;

    // One line per rule in force, for a tool tip (translated); empty when none is in force.
    std::string Describe() const;

    // The rules as lines of text for the settings file, and back; a line that is no rule (or a
    // pattern with a problem, or one beyond kMaxScanPatterns) is passed over.
    std::vector<std::string> ToLines() const;
    static TScanRules FromLines(const std::vector<std::string>& aLines);

private:
    std::vector<TScanRule> FRules;
};

// What aRule does, in a few words (translated), e.g. "Leave out “node_modules”".
std::string ScanRuleText(const TScanRule& aRule);

// Why a scan of aPath is refused when aRule leaves out the folder itself (translated).
std::string StartExcludedText(const std::string& aPath, const TScanRule& aRule);
