// SPDX-License-Identifier: GPL-3.0-or-later
// What a walk leaves out, in the form the walk applies to every entry it lists: the engine decides
// which names go (IWalkNameRule, compiled once before the walk), the walk asks it and applies the
// switches it can answer alone (hidden names, cache folders, other file systems).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The first bytes of a CACHEDIR.TAG file that mark its folder as a cache, as backup and disk tools
// agree on them; a file that does not start with them marks nothing.
inline constexpr char kCacheDirTagName[] = "CACHEDIR.TAG";
inline constexpr std::string_view kCacheDirTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

// Whether aFirstBytes, the start of a CACHEDIR.TAG file, carry the signature.
inline bool IsCacheDirTagSignature(std::string_view aFirstBytes)
{
    return aFirstBytes.starts_with(kCacheDirTagSignature);
}

// Decides which entries go by their names (and, when it asks for them, their paths). It is
// shared by the walking threads, so it must answer from any thread at once without a lock.
class IWalkNameRule {
public:
    virtual ~IWalkNameRule() = default;
    // Whether it looks at paths as well as names; when not, the walk never builds a path.
    virtual bool NeedsPath() const = 0;
    // Whether the entry aName of the folder whose path is aFolderPath goes. The path is
    // TWalkRules::StartPath followed by the names below it, joined by '/', without a trailing
    // '/' (only "/" itself ends in one); it is empty when NeedsPath is false.
    virtual bool Excludes(std::string_view aFolderPath, std::string_view aName) const = 0;
};

struct TWalkRules {
    // The names that go; nullptr when none do.
    std::shared_ptr<const IWalkNameRule> Names;
    // The start's path as Names reads it, '/' between the names (see IWalkNameRule::Excludes).
    std::string StartPath;
    // Entries whose names start with '.' go.
    bool Hidden = false;
    // Folders that hold a CACHEDIR.TAG with its signature go (IsCacheDirTagSignature).
    bool CacheTags = false;
    // Folders of other mounted file systems are entered (Linux); the kernel's pseudo file systems
    // (proc, sysfs, ...) never are.
    bool OtherMounts = false;

    // Whether anything is left out by name.
    bool ByName() const { return Names || Hidden; }
    // Whether the name aName is left out, in the folder of path aFolderPath.
    bool ExcludesName(std::string_view aFolderPath, std::string_view aName) const
    {
        return (Hidden && !aName.empty() && aName.front() == '.') || (Names && Names->Excludes(aFolderPath, aName));
    }
};
