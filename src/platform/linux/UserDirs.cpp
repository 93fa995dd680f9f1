// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/UserDirs.h"

#include "platform/Platform.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string StripTrailingSlashes(std::string aPath)
{
    // Stops at one character so that the root stays a path: "/a//" becomes "/a", while "/" stays
    // "/".
    while (aPath.size() > 1 && aPath.back() == '/')
        aPath.pop_back();
    return aPath;
}

bool IsNameChar(char c)
{
    // Only ASCII letters, digits and underscore, so the name ends where a blank or '=' begins.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Parses one line; false if it is not a definition.
bool ParseLine(std::string_view aLine, const std::string& aHome, std::string& aName, std::string& aPath)
{
    std::size_t i = 0;
    const auto skipBlanks = [&] {
        while (i < aLine.size() && (aLine[i] == ' ' || aLine[i] == '\t'))
            ++i;
    };
    skipBlanks();
    if (aLine.substr(i, 4) != "XDG_")
        return false;
    i += 4;
    const std::size_t nameStart = i;
    while (i < aLine.size() && IsNameChar(aLine[i]))
        ++i;
    const std::string_view word = aLine.substr(nameStart, i - nameStart);
    // The word must end in "_DIR" with at least one character before it: "XDG_DOCUMENTS_DIR" gives
    // "DOCUMENTS", while "XDG_DIR" and "XDG__DIR" are rejected.
    if (word.size() <= 4 || word.substr(word.size() - 4) != "_DIR")
        return false;
    aName = std::string(word.substr(0, word.size() - 4));
    skipBlanks();
    if (i >= aLine.size() || aLine[i] != '=')
        return false;
    ++i;
    skipBlanks();
    if (i >= aLine.size() || aLine[i] != '"')
        return false;
    ++i;
    std::string path;
    // "$HOME" counts only as a whole prefix, so "$HOMEX" is rejected; the path starts as aHome and
    // the rest is appended to it.
    if (aLine.substr(i, 5) == "$HOME") {
        const std::size_t after = i + 5;
        // "$HOME/..." or "$HOME" alone.
        if (after >= aLine.size() || (aLine[after] != '/' && aLine[after] != '"'))
            return false;
        path = aHome;
        i = after;
    } else if (i >= aLine.size() || aLine[i] != '/') {
        return false;
    }
    bool closed = false;
    for (; i < aLine.size(); ++i) {
        const char c = aLine[i];
        if (c == '"') {
            closed = true;
            break;
        }
        // A backslash makes the next character literal, so \" adds a quote without closing the
        // value; a backslash that ends the line is kept as it is.
        if (c == '\\' && i + 1 < aLine.size())
            ++i;
        path += aLine[i];
    }
    // Rejects an unclosed quote, and also a $HOME value whose home is empty or relative.
    if (!closed || path.empty() || path[0] != '/')
        return false;
    aPath = StripTrailingSlashes(path);
    return true;
}

// Text is split on '\n' only, so a '\r' stays in its line; a final break adds no empty line, and
// "a\n\nb" gives "a", "", "b".
std::vector<std::string_view> Lines(std::string_view aText)
{
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < aText.size()) {
        std::size_t eol = aText.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = aText.size();
        lines.push_back(aText.substr(pos, eol - pos));
        pos = eol + 1;
    }
    return lines;
}

} // namespace

std::vector<TUserDirsEntry> ParseUserDirs(std::string_view aText, const std::string& aHome)
{
    std::vector<TUserDirsEntry> entries;
    const std::vector<std::string_view> lines = Lines(aText);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        TUserDirsEntry e;
        if (ParseLine(lines[n], aHome, e.Name, e.Path)) {
            // The index counts Lines() output, which SetUserDirInText uses again to find the line
            // it replaces.
            e.Line = n;
            entries.push_back(std::move(e));
        }
    }
    return entries;
}

std::string UserDirPath(const std::vector<TUserDirsEntry>& aEntries, const std::string& aName)
{
    std::string path;
    // No break, so the last definition of a name wins.
    for (const auto& e : aEntries)
        if (e.Name == aName)
            path = e.Path;
    return path;
}

std::string FormatUserDirsLine(const std::string& aName, const std::string& aPath, const std::string& aHome)
{
    if (aPath.empty() || aPath[0] != '/' || aPath.find('\n') != std::string::npos ||
        aPath.find('\r') != std::string::npos)
        return {};
    const std::string path = StripTrailingSlashes(aPath);
    std::string value;
    std::string rest = path;
    const std::string home = StripTrailingSlashes(aHome);
    // A home of "/" is never abbreviated. With home "/home/u", "/home/u/Docs" becomes
    // "$HOME/Docs", while "/home/u2" does not match because the next character is not '/'.
    if (!home.empty() && home != "/" && path == home) {
        value = "$HOME";
        rest.clear();
    } else if (!home.empty() && home != "/" && path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
               path[home.size()] == '/') {
        value = "$HOME";
        rest = path.substr(home.size());
    }
    for (const char c : rest) {
        // Escapes the characters that are special inside the double quotes, so that ParseLine
        // reads the same path back.
        if (c == '"' || c == '\\' || c == '$' || c == '`')
            value += '\\';
        value += c;
    }
    return "XDG_" + aName + "_DIR=\"" + value + "\"";
}

std::string SetUserDirInText(std::string_view aText, const std::string& aName, const std::string& aPath,
                             const std::string& aHome)
{
    const std::string line = FormatUserDirsLine(aName, aPath, aHome);
    if (line.empty())
        return std::string(aText);
    // The same home is used for parsing so that the entry indices match the lines produced by
    // Lines() below.
    const std::vector<TUserDirsEntry> entries = ParseUserDirs(aText, aHome);
    std::size_t target = std::string::npos;
    for (const auto& e : entries)
        if (e.Name == aName)
            target = e.Line;
    const std::vector<std::string_view> lines = Lines(aText);
    std::string out;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        out += n == target ? std::string_view(line) : lines[n];
        out += '\n';
    }
    // A file without a final line break keeps it that way, except where a line is appended.
    if (!aText.empty() && aText.back() != '\n' && target != std::string::npos)
        out.pop_back();
    if (target == std::string::npos)
        out += line + "\n";
    return out;
}

std::string HomeFolder()
{
    std::string home;
    // HOME is used only when it is absolute; otherwise the home comes from the password database
    // entry of the real user ID.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    return StripTrailingSlashes(home);
}

std::string UserDirsFilePath()
{
    const std::string config = RoamingAppDataPath();
    // Empty when the configuration folder is unknown.
    return config.empty() ? std::string() : config + "/user-dirs.dirs";
}
