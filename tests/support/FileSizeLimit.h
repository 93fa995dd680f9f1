// SPDX-License-Identifier: GPL-3.0-or-later
// For tests that need a write to fail half-way ("disk full"): while an instance lives, no file of
// this process may grow beyond aBytes, and the write fails with EFBIG instead of raising SIGXFSZ.
// The previous limit and signal handler come back when it goes out of scope.
#pragma once

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t aBytes)
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &FPreviousAction);
        ::getrlimit(RLIMIT_FSIZE, &FSaved);
        rlimit tight = FSaved;
        tight.rlim_cur = aBytes;
        FActive = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FSaved);
        ::sigaction(SIGXFSZ, &FPreviousAction, nullptr);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    // False if the limit could not be set.
    bool Active() const { return FActive; }

private:
    struct sigaction FPreviousAction {};
    rlimit FSaved{};
    bool FActive = false;
};
