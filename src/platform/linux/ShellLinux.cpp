// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-offs to the desktop: the file manager over D-Bus (org.freedesktop.FileManager1, called
// through gdbus), xdg-open, and the desktop portal's open-with chooser.
#include "platform/Shell.h"
#include "platform/linux/ShellLinux.h"
#include "platform/PathUtil.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto kDbusTimeout = 8s;     // gdbus gives up itself after 5 s
constexpr auto kOpenTimeout = 10s;    // xdg-open may wait for the program it starts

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

bool CallFileManager(const char* aMethod, const std::string& aUri)
{
    const std::vector<std::string> argv = {
        "gdbus", "call", "--session", "--timeout", "5",
        "--dest", "org.freedesktop.FileManager1",
        "--object-path", "/org/freedesktop/FileManager1",
        "--method", std::string("org.freedesktop.FileManager1.") + aMethod,
        "[" + Quoted(aUri) + "]", "''"};
    return RunProgram(argv, kDbusTimeout) == 0;
}

bool XdgOpen(const std::string& aPath)
{
    const int rc = RunProgram({"xdg-open", aPath}, kOpenTimeout);
    return rc == 0 || rc == kStillRunning;
}

bool PortalOpenWith(const std::string& aUri)
{
    const std::vector<std::string> argv = {
        "gdbus", "call", "--session", "--timeout", "5",
        "--dest", "org.freedesktop.portal.Desktop",
        "--object-path", "/org/freedesktop/portal/desktop",
        "--method", "org.freedesktop.portal.OpenURI.OpenURI",
        "''", Quoted(aUri), "{'ask': <true>}"};
    return RunProgram(argv, kDbusTimeout) == 0;
}

template <typename TFn>
void InBackground(TFn aFn)
{
    try {
        std::thread([fn = std::move(aFn)] {
            try {
                fn();
            } catch (const std::exception&) {
                // A hand-off that fails is ignored (platform/Shell.h: none of these reports).
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread: nothing is handed off.
    }
}

} // namespace

int RunProgram(const std::vector<std::string>& aArgv, std::chrono::milliseconds aTimeout)
{
    if (aArgv.empty())
        return kSpawnFailed;
    std::vector<char*> argv;
    for (const auto& a : aArgv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return kSpawnFailed;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts in its own process group so that a terminal's signals meant for this
    // program do not reach the file manager it starts.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return kSpawnFailed;

    const auto deadline = std::chrono::steady_clock::now() + aTimeout;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (r < 0 && errno != EINTR)
            return kSpawnFailed;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(20ms);
    }
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No reaper thread: the child is reaped by nobody and stays a zombie until we exit.
    }
    return kStillRunning;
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

void OpenInExplorerNow(const std::string& aPath)
{
    if (aPath.empty())
        return;
    const std::string path = AbsolutePath(aPath);
    const bool folder = IsDirectory(path);
    if (CallFileManager(folder ? "ShowFolders" : "ShowItems", FileUri(path)))
        return;
    XdgOpen(FolderOf(path));
}

void ShowPropertiesNow(const std::string& aPath)
{
    if (aPath.empty())
        return;
    const std::string path = AbsolutePath(aPath);
    if (CallFileManager("ShowItemProperties", FileUri(path)))
        return;
    XdgOpen(FolderOf(path));
}

void OpenFileNow(const std::string& aPath)
{
    if (aPath.empty())
        return;
    const std::string path = AbsolutePath(aPath);
    if (XdgOpen(path))
        return;
    PortalOpenWith(FileUri(path));
}

void OpenInExplorer(const std::string& aPath) { InBackground([p = aPath] { OpenInExplorerNow(p); }); }
void ShowProperties(const std::string& aPath) { InBackground([p = aPath] { ShowPropertiesNow(p); }); }
void OpenFile(const std::string& aPath) { InBackground([p = aPath] { OpenFileNow(p); }); }
