// SPDX-License-Identifier: GPL-3.0-or-later
// Counts how often a folder is opened, by any process (inotify): a walk lists every folder of its
// tree, so a folder below the start that nobody opened shows that no walk ran. No clock is read.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

class TFolderOpens {
public:
    explicit TFolderOpens(const std::string& aFolder)
        : FFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          FWatching(FFd >= 0 && ::inotify_add_watch(FFd, aFolder.c_str(), IN_OPEN | IN_ONLYDIR) >= 0)
    {}
    ~TFolderOpens()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFolderOpens(const TFolderOpens&) = delete;
    TFolderOpens& operator=(const TFolderOpens&) = delete;

    bool Watching() const { return FWatching; }

    // How often the folder itself was opened since the last call (the events are queued by the
    // time the open returns). Files opened inside it do not count.
    int Take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got = 0; (got = ::read(FFd, buffer, sizeof buffer)) > 0;) {
            for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
                inotify_event event{};
                std::memcpy(&event, buffer + at, sizeof event);
                if ((event.mask & IN_OPEN) != 0 && event.len == 0)
                    ++opens;
                at += sizeof(inotify_event) + event.len;
            }
        }
        return opens;
    }

private:
    int FFd;
    bool FWatching;
};

} // namespace testsupport
