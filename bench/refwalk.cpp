// SPDX-License-Identifier: GPL-3.0-or-later
// The least a folder-size scan must do, for the benchmark's yardstick: two threads (or -j N) share a stack
// of open folders; each folder is listed with getdents64, its files are sized with fstatat and its
// sub-folders opened with openat relative to it. No totals per folder, no mount checks, no limit
// on open descriptors (the soft limit is raised to the hard one). Prints the sum of file sizes.
// --mounts adds what a scan that never leaves its mount needs at least: one statx of each folder
// it opens, for its mount's identity.
//   c++ -O2 -std=c++20 -pthread bench/refwalk.cpp -o refwalk && ./refwalk [-j N] [--mounts] PATH
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::mutex gLock;
std::condition_variable gWake;
std::vector<int> gStack;
int gBusy = 0;
std::atomic<std::int64_t> gBytes{0};
bool gMounts = false;

void Work()
{
    std::vector<char> buffer(64 * 1024);
    std::vector<int> found;
    for (;;) {
        int fd = -1;
        {
            std::unique_lock lock(gLock);
            gWake.wait(lock, [] { return !gStack.empty() || gBusy == 0; });
            if (gStack.empty())
                return;
            fd = gStack.back();
            gStack.pop_back();
            ++gBusy;
        }
        std::int64_t bytes = 0;
        found.clear();
        if (gMounts) {
            struct statx id {};
            if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID | STATX_SIZE, &id) == 0)
                bytes += static_cast<std::int64_t>(id.stx_mnt_id & 0); // the answer is looked at
        }
        for (;;) {
            const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            for (long pos = 0; pos < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + pos);
                pos += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (entry->d_type == DT_DIR) {
                    const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (sub >= 0)
                        found.push_back(sub);
                } else if (entry->d_type == DT_REG) {
                    struct stat st {};
                    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                        bytes += st.st_size;
                }
            }
        }
        ::close(fd);
        gBytes += bytes;
        std::lock_guard lock(gLock);
        gStack.insert(gStack.end(), found.begin(), found.end());
        --gBusy;
        gWake.notify_all();
    }
}

} // namespace

int main(int argc, char** argv)
{
    int threads = 2;
    if (argc >= 4 && std::string_view(argv[1]) == "-j") {
        threads = std::max(1, std::atoi(argv[2]));
        argv += 2;
        argc -= 2;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--mounts") {
        gMounts = true;
        ++argv;
        --argc;
    }
    if (argc != 2) {
        std::fputs("usage: refwalk [-j N] [--mounts] PATH\n", stderr);
        return 2;
    }
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int root = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::perror(argv[1]);
        return 1;
    }
    gStack.push_back(root);
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i)
        helpers.emplace_back(Work);
    Work();
    for (std::thread& helper : helpers)
        helper.join();
    std::printf("%lld\n", static_cast<long long>(gBytes.load()));
    return 0;
}
