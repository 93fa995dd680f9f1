// SPDX-License-Identifier: GPL-3.0-or-later
// Several threads writing to one log at once: every line stays whole and each thread's entries keep
// their order.
#include "engine/core/AppLog.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(AppLogThreads, ConcurrentWritersNeverShareALine)
{
    // The log is written into a temporary folder, so the file read back below holds only this
    // run's lines.
    const testsupport::TTempFolder temp("qrvlogthreads");
    const fs::path dir = temp.Path();
    TAppLog log; // real thread ids and clock
    log.Initialize("Quarvel", "qrv", dir.string(), 7, TLogLevel::All);
    constexpr int kThreads = 6;
    constexpr int kEntries = 300;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each writer spins until go is set, so all six threads begin appending at about the
            // same time instead of one after another.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kEntries; ++i) {
                const std::string text =
                    "t" + std::to_string(t) + " n" + std::to_string(i) + " " + std::string(40, 'a' + t);
                // Every 50th entry goes out at Warnings level and the rest at All; because the log
                // was opened with All, both kinds must appear.
                log.WriteLog(text, i % 50 == 0 ? TLogLevel::Warnings : TLogLevel::All);
                // Only thread 0 flushes, every 20th entry, so flushing overlaps with the other
                // threads' writes.
                if (t == 0 && i % 20 == 0)
                    log.FlushTick();
            }
        });
    }
    go = true;
    for (std::thread& th : threads)
        th.join();
    // Commit runs after every thread has joined, so the file should hold all 1800 entries before
    // it is read.
    log.Commit();

    std::ifstream in(log.LogFileName(), std::ios::binary);
    std::ostringstream raw;
    raw << in.rdbuf();
    const std::string bytes = raw.str();
    // The file must begin with the UTF-16 little-endian byte order mark.
    ASSERT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
    // Each 16-bit unit is narrowed to one char, which keeps the ASCII text the writers produced.
    std::string ascii(text.begin(), text.end());
    std::istringstream lines(ascii);
    std::map<std::string, int> nextOf; // thread id in the line -> next expected entry number
    std::map<int, std::string> tidOf;  // writer -> its thread id
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ASSERT_FALSE(line.empty());
        // Lines end in CR LF, and getline has already removed the LF.
        ASSERT_EQ(line.back(), '\r') << line;
        line.pop_back();
        ASSERT_GE(line.size(), 28u) << line;
        // The thread id is read from a fixed 10-character field at offset 12.
        const std::string tid = line.substr(12, 10);
        const std::size_t tag = line.find("]: t");
        ASSERT_NE(tag, std::string::npos) << line;
        const int writer = std::stoi(line.substr(tag + 4));
        // For a line containing "]: t3 n17 ...", writer is 3 and n is 17.
        const int n = std::stoi(line.substr(line.find(" n", tag) + 2));
        const auto [it, fresh] = tidOf.emplace(writer, tid);
        // The first line from a writer records its id, and every later line from that writer must
        // carry the same id.
        EXPECT_EQ(it->second, tid) << line;
        // The per-id counter must equal n, so each thread's entries appear in order with none lost
        // or repeated.
        EXPECT_EQ(nextOf[tid]++, n) << line;
        // The tail must be 40 copies of the writer's letter ('c' for thread 2), which catches a
        // line spliced from two writers.
        EXPECT_EQ(line.substr(line.size() - 40), std::string(40, 'a' + writer)) << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kEntries);
    EXPECT_EQ(tidOf.size(), static_cast<std::size_t>(kThreads));
}

} // namespace
