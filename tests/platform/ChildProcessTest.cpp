// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes: exit statuses as a shell gives them, a program that is not there, the
// descriptors and signals a child starts with.
#include "platform/linux/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A pipe whose ends are closed at the end of the scope unless closed before.
struct TPipe {
    int Ends[2] = {-1, -1};
    TPipe() { EXPECT_EQ(::pipe2(Ends, O_CLOEXEC), 0); }
    ~TPipe()
    {
        CloseRead();
        CloseWrite();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;
    int Read() const { return Ends[0]; }
    int Write() const { return Ends[1]; }
    void CloseRead() { Close(Ends[0]); }
    void CloseWrite() { Close(Ends[1]); }

    // All that comes until the end; "(no end)" is added when nothing more came for aWait.
    std::string Drain(std::chrono::milliseconds aWait = 5s) const
    {
        std::string text;
        char buffer[256];
        pollfd wait{Ends[0], POLLIN, 0};
        for (;;) {
            if (::poll(&wait, 1, static_cast<int>(aWait.count())) <= 0)
                return text + "(no end)";
            const ssize_t got = ::read(Ends[0], buffer, sizeof buffer);
            if (got <= 0)
                return text;
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    static void Close(int& aFd)
    {
        if (aFd >= 0)
            ::close(aFd);
        aFd = -1;
    }
};

int RunShell(const std::string& aScript)
{
    TChildProcess child;
    EXPECT_EQ(child.Start({"sh", "-c", aScript}, {kChildNull, kChildNull, kChildNull}), 0) << aScript;
    return child.Wait();
}

} // namespace

TEST(ChildProcess, ExitStatusIsAsAShellGivesIt)
{
    const struct {
        const char* Script;
        int Status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 127", 127},
        {"kill -TERM $$", 128 + SIGTERM},
        {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunShell(c.Script), c.Status) << c.Script;
}

TEST(ChildProcess, AProgramThatIsNotThereDoesNotStart)
{
    TChildProcess child;
    const int error = child.Start({"quarvel-no-such-program", "-c"});
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Wait(), kChildLost);
    EXPECT_EQ(child.Start({}), EINVAL);
}

// Standard input and output as given; /dev/null reads as an empty input.
TEST(ChildProcess, StartsWithTheDescriptorsGiven)
{
    TPipe in;
    TPipe out;
    TChildProcess cat;
    ASSERT_EQ(cat.Start({"cat"}, {in.Read(), out.Write(), kChildNull}), 0);
    in.CloseRead();
    out.CloseWrite();
    ASSERT_EQ(::write(in.Write(), "bytes", 5), 5);
    in.CloseWrite();
    EXPECT_EQ(out.Drain(), "bytes");
    EXPECT_EQ(cat.Wait(), 0);

    TPipe empty;
    TChildProcess reader;
    ASSERT_EQ(reader.Start({"sh", "-c", "cat; echo end"}, {kChildNull, empty.Write(), kChildNull}), 0);
    empty.CloseWrite();
    EXPECT_EQ(empty.Drain(), "end\n");
    EXPECT_EQ(reader.Wait(), 0);
}

// A program whose reader has gone ends by SIGPIPE, also when this thread blocks the signal and the
// program ignores it: what a thread of ours has is not what the program gets.
TEST(ChildProcess, AProgramGetsNoBlockedOrIgnoredSignals)
{
    sigset_t pipeSignal;
    sigset_t before;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const auto disposition = std::signal(SIGPIPE, SIG_IGN);
    TPipe out;
    out.CloseRead();
    TChildProcess writer;
    ASSERT_EQ(writer.Start({"sh", "-c", "while :; do echo x; done"}, {kChildNull, out.Write(), kChildNull}), 0);
    EXPECT_EQ(writer.Wait(5s), 128 + SIGPIPE);
    std::signal(SIGPIPE, disposition);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// A wait with a time limit leaves a slow child running; killing it, or dropping it, ends it.
TEST(ChildProcess, ASlowChildCanBeKilledOrDropped)
{
    TChildProcess slow;
    ASSERT_EQ(slow.Start({"sleep", "30"}, {kChildNull, kChildNull, kChildNull}), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(slow.Wait(100ms), kChildRunning);
    EXPECT_TRUE(slow.Running());
    slow.Kill();
    EXPECT_FALSE(slow.Running());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // Its output ends when the dropped child is killed.
    TPipe out;
    {
        TChildProcess dropped;
        ASSERT_EQ(dropped.Start({"sleep", "30"}, {kChildNull, out.Write(), kChildNull}), 0);
    }
    out.CloseWrite();
    EXPECT_EQ(out.Drain(), "");
}
