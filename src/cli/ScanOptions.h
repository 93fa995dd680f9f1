// SPDX-License-Identifier: GPL-3.0-or-later
// quarvel-scan's command line: its options, how they are read, and which go together.
#pragma once

#include "engine/files/FileFilter.h"
#include "engine/files/NameMatcher.h"
#include "engine/scan/ScanRules.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct TOptions {
    std::int64_t FMinSize = 0;
    std::size_t FTop = 10;
    std::optional<std::size_t> FLargest;
    bool FList = false;
    bool FNull = false;
    bool FDrives = false;
    bool FSysInfo = false;
    bool FHelp = false;
    bool FVersion = false;
    bool FUnreadable = false;
    bool FProgress = false;
    bool FQuiet = false;
    bool FStats = false;
    bool FSave = false;
    bool FNoSave = false;
    bool FCompare = false;
    bool FHistory = false;
    bool FCountOptions = false; // --min-size or --top given
    bool FTopGiven = false;
    // Questions about the files: --find (with its pattern's syntax and filters), --types, --ages.
    std::optional<TNameQuery> FFind;
    std::optional<TNameMatcher> FFindMatcher; // FFind compiled, once the options are checked
    bool FRegex = false;
    bool FWholePath = false;
    bool FIgnoreCase = false;
    TFileFilterRules FFilter;
    bool FFiltered = false; // a filter was given
    bool FTypes = false;
    bool FCategories = false;
    bool FAges = false;
    bool FDiskUsage = false;
    std::optional<std::string> FExport;
    std::optional<std::uint64_t> FMemoryLimit; // --memory-limit, for --export
    std::optional<std::string> FImport;
    std::optional<std::string> FPath;
    // What the scan leaves out: --exclude, -X, --exclude-caches, --exclude-hidden and
    // --cross-file-systems; with --rules the program's saved rules are added (ScanRulesOf).
    std::vector<std::string> FExcludes;
    bool FExcludeCaches = false;
    bool FExcludeHidden = false;
    bool FCrossFileSystems = false;
    bool FSavedRules = false;
    bool FRuleOptions = false; // one of those options was given
};

// The scan rules the options ask for, the program's saved ones included with --rules.
TScanRules ScanRulesOf(const TOptions& aOptions);

// Says what is wrong with the arguments on stderr; returns 2, the exit status for bad arguments.
int UsageError(const std::string& aMessage);

// Returns the exit status to end with, or nothing to go on.
std::optional<int> ParseArguments(int aArgc, char** aArgv, TOptions& aOptions);
