// SPDX-License-Identifier: GPL-3.0-or-later
// What an attacker would type into the search or put in a rules file: expressions and patterns
// that crash, exhaust or stall a backtracking or copy-by-copy matcher. Each is refused with a reason
// or answered, in a child process held to 1 GiB of address space and 60 seconds (the memory cap
// is left out under the sanitizers, whose shadow memory needs more).
#include "engine/files/NameMatcher.h"
#include "engine/scan/ExcludePatterns.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCapMemory = false;
#else
constexpr bool kCapMemory = true;
#endif

std::string Repeat(const std::string& aText, std::size_t aCount)
{
    std::string out;
    for (std::size_t i = 0; i < aCount; ++i)
        out += aText;
    return out;
}

// The names each compiled text is asked about: long ones, where a backtracking matcher stalls.
const std::vector<std::string> kNames = {"a.txt", std::string(255, 'a'), Repeat("ab", 120) + "x", Repeat("(a)", 80),
                                         std::string(60, 'x') + "\xFF"};

// Runs aWork in a child under the caps; whether it ended by itself with status 0.
template <typename TWork>
bool RunsWithinCaps(TWork aWork)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (kCapMemory) {
            const rlimit cap{1UL << 30, 1UL << 30};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        ::alarm(60);
        aWork();
        std::_Exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(HostileInput, ExpressionsAreRefusedOrAnsweredWithinBounds)
{
    const std::vector<std::string> expressions = {
        "()(\\1\\1)*",
        "(.*)(.*)(.*)(.*)\\4\\3\\2\\1[xy]",
        "a{1,10000}",
        "a{1,32767}",
        "((a{1,100}){1,100}){1,100}",
        "(a{0,1000}){0,1000}",
        Repeat("(", 15000) + Repeat(")", 15000),
        Repeat("(a|", 5000) + "b" + Repeat(")", 5000),
        "a" + std::string(4000, '*'),
        "a" + Repeat("{1}", 4000),
        std::string(40000, '['),
        Repeat("[[:alpha:]", 5000),
        "(a|b)*a(a|b){12}",
        "(.*x){40}",
        Repeat("(a*)*", 2000) + "b",
        Repeat(".*", 5000) + "y",
    };
    for (const bool ignoreCase : {false, true})
        for (const std::string& expression : expressions)
            EXPECT_TRUE(RunsWithinCaps([&] {
                std::string error;
                const std::optional<TNameMatcher> matcher =
                    TNameMatcher::Create({expression, TPatternSyntax::psRegex, ignoreCase, false}, error);
                if (!matcher && error.empty())
                    std::_Exit(3); // refused without a reason
                if (matcher)
                    for (const std::string& name : kNames)
                        (void)matcher->Matches(name);
            })) << expression.substr(0, 60)
                << " ignore case " << ignoreCase;
}

TEST(HostileInput, ShellAndPathPatternsAreAnsweredWithinBounds)
{
    const std::vector<std::string> patterns = {
        "a" + std::string(4000, '*'),
        std::string(40000, '['),
        Repeat("[!", 20000),
        Repeat("*a", 2000) + "b",
        Repeat("?", 5000),
        Repeat("[[:", 10000),
        "*/build/*.o",
        Repeat("*/", 2000) + "x",
    };
    for (const std::string& pattern : patterns)
        EXPECT_TRUE(RunsWithinCaps([&] {
            std::string error;
            if (const std::optional<TNameMatcher> matcher =
                    TNameMatcher::Create({pattern, TPatternSyntax::psShell, true, true}, error))
                for (const std::string& name : kNames)
                    (void)matcher->Matches(name + "/" + name);
            const TExcludePatterns excludes({pattern});
            auto state = excludes.StartState("/");
            for (int depth = 0; depth < 200; ++depth) {
                for (const std::string& name : kNames)
                    (void)excludes.Excludes(state, name);
                state = excludes.Enter(state, depth % 2 ? "build" : "a");
            }
        })) << pattern.substr(0, 60);
}

// A folder's state carried down a chain 10,000 deep answers as the whole path does, and costs each
// entry its own name: the answers at the bottom are those of the patterns on the whole path.
TEST(HostileInput, PathPatternsFollowADeepChainAsTheWholePathWould)
{
    const TExcludePatterns patterns({"*/build/*.o", "build/tmp", "/r/d/d/x.o"});
    auto state = patterns.StartState("/r");
    std::string path = "/r";
    for (int depth = 0; depth < 10000; ++depth) {
        const std::string name = depth % 100 == 50 ? "build" : "d";
        if (depth < 3 || depth % 997 == 0) {
            for (const char* entry : {"x.o", "tmp", "y.c"})
                EXPECT_EQ(patterns.Excludes(state, entry), patterns.ExcludesPath(path + "/" + entry))
                    << "depth " << depth << " " << entry;
        }
        state = patterns.Enter(state, name);
        path += "/" + name;
    }
    EXPECT_TRUE(patterns.Excludes(state, "x.o")); // below a build folder
    EXPECT_FALSE(patterns.Excludes(state, "tmp"));
    EXPECT_FALSE(patterns.Excludes(state, "x.c"));
}

} // namespace
