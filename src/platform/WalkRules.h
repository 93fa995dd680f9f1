// SPDX-License-Identifier: GPL-3.0-or-later
// What a walk leaves out, in the form the walk applies to every entry it lists: the engine decides
// which names go (IWalkNameRule, compiled once before the walk), the walk asks it and applies the
// switches it can answer alone (hidden names, cache folders, other file systems).
#pragma once

#include <cstddef>
#include <cstdint>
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

// Decides which entries go by their names and, when it reads paths, by where they lie. A path is
// never put together: each folder carries a state, a number the rule hands out for what the path
// from the start down to the folder has decided, and the walk passes it down to the sub-folders,
// so that an entry costs the rule its own name alone however deep it lies. The rule is shared by
// the walking threads, so it must answer from any thread at once.
class IWalkNameRule {
public:
    using TFolderState = std::uint32_t;

    virtual ~IWalkNameRule() = default;
    // Whether it reads paths as well as names; when not, every folder's state is 0.
    virtual bool ReadsPaths() const = 0;
    // The state of the walk's start, whose path is aStartPath (TWalkRules::StartPath: names joined
    // by '/', without a trailing '/' but for "/" itself).
    virtual TFolderState StartState(std::string_view aStartPath) const = 0;
    // The state of the sub-folder aName of a folder in state aFolder.
    virtual TFolderState Enter(TFolderState aFolder, std::string_view aName) const = 0;
    // Whether the entry aName of a folder in state aFolder goes.
    virtual bool Excludes(TFolderState aFolder, std::string_view aName) const = 0;
};

struct TWalkRules {
    // The names that go; nullptr when none do.
    std::shared_ptr<const IWalkNameRule> Names;
    // The start's path as Names reads it, '/' between the names (see IWalkNameRule::StartState).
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
    // Whether Names reads paths: then each folder carries its state.
    bool ReadsPaths() const { return Names && Names->ReadsPaths(); }
    // The state of the start (0 when no rule reads paths).
    IWalkNameRule::TFolderState StartState() const { return ReadsPaths() ? Names->StartState(StartPath) : 0; }
    // Whether the name aName is left out, in a folder in state aFolder.
    bool ExcludesName(IWalkNameRule::TFolderState aFolder, std::string_view aName) const
    {
        return (Hidden && !aName.empty() && aName.front() == '.') || (Names && Names->Excludes(aFolder, aName));
    }
};
