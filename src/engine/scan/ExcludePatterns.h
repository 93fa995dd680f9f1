// SPDX-License-Identifier: GPL-3.0-or-later
// Patterns that leave entries out of a scan, matched as ncdu's --exclude matches them: a shell
// pattern (engine/files/ShellPattern.h; '*' and '?' match '/' too) against the entry's whole path
// and against every part of it that follows a '/'. So "node_modules" and "*.o" leave out entries of
// that name anywhere, "build/tmp" a folder tmp in a folder build, and "/srv/cache" that path alone;
// a pattern that ends in '/' never matches.
//
// The walk asks for every entry, so the patterns are sorted once into what can be answered from
// the name alone (most of them) and what needs the path, and filed by the last byte a name must
// end with to match: most names meet no pattern at all beyond one look-up. The patterns that need
// the path run together as one automaton whose state each folder carries (PathPatterns.h), asked
// only for a name that ends as such a pattern does. Equal patterns are one.
#pragma once

#include "engine/files/ShellPattern.h"
#include "engine/scan/PathPatterns.h"
#include "platform/WalkRules.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether aPattern reaches across names, so that every entry's path is read for it (a '/', or a
// wildcard that can match one, after anything but a leading '*').
bool ExcludePatternReadsPaths(std::string_view aPattern);

class TExcludePatterns final : public IWalkNameRule {
public:
    // Patterns that can never match (one that ends in a lone backslash) are left out.
    explicit TExcludePatterns(const std::vector<std::string>& aPatterns);

    bool ReadsPaths() const override { return !FPaths.Empty(); }
    TFolderState StartState(std::string_view aStartPath) const override { return FPaths.Start(aStartPath); }
    TFolderState Enter(TFolderState aFolder, std::string_view aName) const override
    {
        return FPaths.Enter(aFolder, aName);
    }
    bool Excludes(TFolderState aFolder, std::string_view aName) const override;
    // Whether the whole path aPath ('/' between its names) is left out; never for "/" itself.
    bool ExcludesPath(std::string_view aPath) const;
    bool Empty() const { return FChecks.empty(); }

    // How a pattern is matched.
    enum class TKind : std::uint8_t {
        kExactName,   // no wildcard and no '/': the name itself
        kNameEnd,     // '*', then no wildcard and no '/': how names end
        kName,        // nothing in it can match a '/': the name decides
        kLiteralPath, // no wildcard, but a '/': the end of the path
        kPath,        // the rest: the path and every part of it after a '/'
    };
    // The places of the patterns that read paths (PathPatterns.h): their cost on every entry.
    std::size_t PathPlaces() const { return FPaths.Places(); }

private:
    struct TCheck {
        TKind Kind = TKind::kPath;
        // kExactName, kNameEnd: the pattern's text; kName, kLiteralPath, kPath: what every name it
        // matches ends with (the ordinary characters at its end, up to a '/').
        std::string Literal;
        std::unique_ptr<const TShellPattern> Pattern; // kName (apart: most checks need none)
    };
    bool Meets(const TCheck& aCheck, TFolderState aFolder, std::string_view aName) const;

    std::vector<TCheck> FChecks;
    std::array<std::vector<std::uint32_t>, 256> FByLastByte; // the checks a name ending in a byte may meet
    std::vector<std::uint32_t> FAnyName;                     // checks a name may meet however it ends
    TPathPatterns FPaths;                                    // kLiteralPath and kPath, all together
};
