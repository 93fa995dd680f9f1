// SPDX-License-Identifier: GPL-3.0-or-later
// Patterns that leave entries out of a scan, matched as ncdu's --exclude matches them: a shell
// pattern (engine/files/ShellPattern.h; '*' and '?' match '/' too) against the entry's whole path
// and against every part of it that follows a '/'. So "node_modules" and "*.o" leave out entries of
// that name anywhere, "build/tmp" a folder tmp in a folder build, and "/srv/cache" that path alone;
// a pattern that ends in '/' never matches.
//
// The walk asks for every entry, so the patterns are sorted once into what can be answered from
// the name alone (most of them) and what needs the path, and filed by the last byte a name must
// end with to match: most names meet no pattern at all beyond one look-up. A path is put together
// (in a buffer of the asking thread) only for a name that ends as such a pattern does.
#pragma once

#include "engine/files/ShellPattern.h"
#include "platform/WalkRules.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TExcludePatterns final : public IWalkNameRule {
public:
    // Patterns that can never match (one that ends in a lone backslash) are left out.
    explicit TExcludePatterns(const std::vector<std::string>& aPatterns);

    bool NeedsPath() const override { return FNeedsPath; }
    bool Excludes(std::string_view aFolderPath, std::string_view aName) const override;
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

private:
    struct TCheck {
        TKind Kind = TKind::kPath;
        // kExactName, kNameEnd, kLiteralPath: the pattern's text; kName, kPath: what every name it
        // matches ends with (the ordinary characters at its end, up to a '/').
        std::string Literal;
        std::optional<TShellPattern> Pattern; // kName, kPath
    };
    bool Meets(const TCheck& aCheck, std::string_view aFolderPath, std::string_view aName) const;

    std::vector<TCheck> FChecks;
    std::array<std::vector<std::uint32_t>, 256> FByLastByte; // the checks a name ending in a byte may meet
    std::vector<std::uint32_t> FAnyName;                     // checks a name may meet however it ends
    bool FNeedsPath = false;
};
