// SPDX-License-Identifier: GPL-3.0-or-later
// A test case run in a forked child: for what must not touch the test program itself (a private
// mount namespace, another user id).
#pragma once

#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs aCase in a forked child and hands back the text it returned ("child crashed" if it did not
// end normally). The child ends with _exit, so no test state of the parent is touched twice.
inline std::string RunInChild(const std::function<std::string()>& aCase)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string out = aCase();
        if (::write(pipeFds[1], out.data(), out.size()) < 0)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "child crashed";
    return out;
}

} // namespace testsupport
