// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-offs to the desktop: the file manager over D-Bus (org.freedesktop.FileManager1, called
// through gdbus), xdg-open, and the desktop portal's open-with chooser.
#include "platform/linux/ShellLinux.h"
#include "platform/PathUtil.h"
#include "platform/Shell.h"
#include "platform/ShellHandOff.h"
#include "platform/linux/ChildProcess.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr auto kDbusTimeout = 8s;  // gdbus gives up itself after 5 s
constexpr auto kOpenTimeout = 10s; // xdg-open may wait for the program it starts

bool IsDirectory(const std::string& aPath)
{
    struct stat st {};
    return ::stat(aPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder that shows aPath: itself if it is one, else the folder that holds it.
std::string FolderOf(const std::string& aPath)
{
    if (IsDirectory(aPath))
        return aPath;
    std::string p = aPath;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// A GVariant text literal of a string made of URI characters only (no quote or backslash).
std::string Quoted(const std::string& aUri) { return "'" + aUri + "'"; }

// What became of one helper: its exit status in words.
std::string Outcome(const std::string& aName, int aStatus)
{
    if (aStatus == kSpawnFailed)
        return aName + " was not found or could not be started";
    return aName + " ended with status " + std::to_string(aStatus);
}

bool CallFileManager(const char* aMethod, const std::string& aUri, TAttempts& aAttempts)
{
    const std::vector<std::string> argv = {"gdbus",
                                           "call",
                                           "--session",
                                           "--timeout",
                                           "5",
                                           "--dest",
                                           "org.freedesktop.FileManager1",
                                           "--object-path",
                                           "/org/freedesktop/FileManager1",
                                           "--method",
                                           std::string("org.freedesktop.FileManager1.") + aMethod,
                                           "[" + Quoted(aUri) + "]",
                                           "''"};
    const int rc = RunProgram(argv, kDbusTimeout);
    if (rc != 0)
        aAttempts.Failed(rc == kSpawnFailed ? Outcome("gdbus", rc) : "no file manager answered on the session bus");
    return rc == 0;
}

bool XdgOpen(const std::string& aPath, TAttempts& aAttempts)
{
    const int rc = RunProgram({"xdg-open", aPath}, kOpenTimeout);
    if (rc == 0 || rc == kStillRunning)
        return true;
    aAttempts.Failed(Outcome("xdg-open", rc));
    return false;
}

bool PortalOpenWith(const std::string& aUri, TAttempts& aAttempts)
{
    const std::vector<std::string> argv = {"gdbus",
                                           "call",
                                           "--session",
                                           "--timeout",
                                           "5",
                                           "--dest",
                                           "org.freedesktop.portal.Desktop",
                                           "--object-path",
                                           "/org/freedesktop/portal/desktop",
                                           "--method",
                                           "org.freedesktop.portal.OpenURI.OpenURI",
                                           "''",
                                           Quoted(aUri),
                                           "{'ask': <true>}"};
    const int rc = RunProgram(argv, kDbusTimeout);
    if (rc != 0)
        aAttempts.Failed(rc == kSpawnFailed ? Outcome("gdbus", rc) : "the desktop portal did not offer a program");
    return rc == 0;
}

// Whether a session bus is there to call: its address is given, or the usual socket exists.
bool SessionBusKnown()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime != nullptr && *runtime == '/' && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
        S_ISSOCK(st.st_mode);
}

} // namespace

int RunProgram(const std::vector<std::string>& aArgv, std::chrono::milliseconds aTimeout)
{
    // Nothing to read and nowhere to write; its own process group, so that a terminal's signals
    // meant for this program do not reach the file manager it starts.
    TChildProcess program;
    if (program.Start(aArgv, {kChildNull, kChildNull, kChildNull, true}) != 0)
        return kSpawnFailed;
    const int status = program.Wait(aTimeout);
    if (status == kChildRunning) {
        program.LetRunOn(); // reaped in the background: no zombie remains
        return kStillRunning;
    }
    return status == kChildLost ? kSpawnFailed : status;
}

std::string FileUri(const std::string& aPath)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : AbsolutePath(aPath)) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0x0F];
        }
    }
    return uri;
}

std::string FindProgram(const std::string& aName)
{
    const auto runnable = [](const std::string& aPath) {
        struct stat st {};
        return ::stat(aPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(aPath.c_str(), X_OK) == 0;
    };
    if (aName.empty())
        return {};
    if (aName.find('/') != std::string::npos)
        return runnable(aName) ? aName : std::string();
    // posix_spawnp searches the same list, with the same default when PATH is not set.
    const char* env = std::getenv("PATH");
    const std::string list = env != nullptr ? env : "/bin:/usr/bin";
    for (std::size_t pos = 0; pos <= list.size();) {
        std::size_t colon = list.find(':', pos);
        if (colon == std::string::npos)
            colon = list.size();
        const std::string dir = colon == pos ? "." : list.substr(pos, colon - pos);
        std::string candidate = dir + "/" + aName;
        if (runnable(candidate))
            return candidate;
        pos = colon + 1;
    }
    return {};
}

TShellResult OpenInExplorerNow(const std::string& aPath)
{
    if (aPath.empty())
        return TShellResult{false, "no path was given", TShellFailure::sfNoPath};
    const std::string path = AbsolutePath(aPath);
    const bool folder = IsDirectory(path);
    TAttempts attempts;
    if (CallFileManager(folder ? "ShowFolders" : "ShowItems", FileUri(path), attempts) ||
        XdgOpen(FolderOf(path), attempts))
        return TShellResult{true, {}};
    return attempts.Result();
}

TShellResult ShowPropertiesNow(const std::string& aPath)
{
    if (aPath.empty())
        return TShellResult{false, "no path was given", TShellFailure::sfNoPath};
    const std::string path = AbsolutePath(aPath);
    TAttempts attempts;
    if (CallFileManager("ShowItemProperties", FileUri(path), attempts) || XdgOpen(FolderOf(path), attempts))
        return TShellResult{true, {}};
    return attempts.Result();
}

TShellResult OpenFileNow(const std::string& aPath)
{
    if (aPath.empty())
        return TShellResult{false, "no path was given", TShellFailure::sfNoPath};
    const std::string path = AbsolutePath(aPath);
    TAttempts attempts;
    if (XdgOpen(path, attempts) || PortalOpenWith(FileUri(path), attempts))
        return TShellResult{true, {}};
    return attempts.Result();
}

// Every hand-off tries xdg-open and a D-Bus service through gdbus (in its own order): without
// xdg-open, and without gdbus or a session bus, nothing can be started, which is known at once.
TShellResult CanStartHandOff(const std::string& /*aPath*/)
{
    if (!FindProgram("xdg-open").empty())
        return TShellResult{true, {}};
    if (FindProgram("gdbus").empty())
        return TShellResult{false, "no helper program was found (neither xdg-open nor gdbus is installed)",
                            TShellFailure::sfNoHelper};
    if (!SessionBusKnown())
        return TShellResult{false,
                            "no helper program was found (xdg-open is not installed, and there is no session bus)",
                            TShellFailure::sfNoSessionBus};
    return TShellResult{true, {}};
}

TShellResult RunHandOff(THandOff aKind, const std::string& aPath)
{
    switch (aKind) {
    case THandOff::hoShowInFileManager: return OpenInExplorerNow(aPath);
    case THandOff::hoShowProperties: return ShowPropertiesNow(aPath);
    case THandOff::hoOpenFile: return OpenFileNow(aPath);
    }
    return TShellResult{false, "unknown hand-off"};
}
