// SPDX-License-Identifier: GPL-3.0-or-later
// Permissions do not bind root: a check of what an ordinary user meets runs, as root, in a child
// process as "nobody", to whom the test's temporary folder is handed. The check's expectations
// count there; the child's exit status carries them back. GoogleTest only.
#pragma once

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs aCheck as an unprivileged user (as it is, when the test is not root); false when it
// failed there or could not be run.
inline bool RunUnprivileged(const TTempFolder& aTemp, const std::function<void()>& aCheck)
{
    if (::geteuid() != 0) {
        aCheck();
        return true;
    }
    if (::fchown(aTemp.Fd(), 65534, 65534) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        aCheck();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
