// SPDX-License-Identifier: GPL-3.0-or-later
// Reading export files: compressed data must be vouched for by its program, and a FIFO or pipe
// that gives nothing can be stopped.
#include "engine/exchange/ImportFile.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kExport = R"([1,2,{"progname":"ncdu","progver":"1.18"},)"
                            R"([{"name":"/r"},{"name":"f","asize":5},[{"name":"d"},{"name":"g","asize":7}]]])";

class ImportFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quarvel-import-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FDir = pattern;
    }
    void TearDown() override { fs::remove_all(FDir); }

    std::string Write(const std::string& aName, const std::string& aBytes) const
    {
        const fs::path path = FDir / aName;
        std::ofstream(path, std::ios::binary) << aBytes;
        return path.string();
    }
    // aText compressed by "aProgram -c".
    std::string Compress(const char* aProgram, const std::string& aText) const
    {
        const std::string plain = Write("plain", aText);
        const std::string packed = (FDir / "packed").string();
        const std::string command = std::string(aProgram) + " -q -c " + plain + " > " + packed;
        if (std::system(command.c_str()) != 0)
            return {};
        std::ifstream in(packed, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A FIFO in the folder, with nobody at either end.
    std::string Fifo() const
    {
        std::string path = (FDir / "fifo").string();
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }

    fs::path FDir;
};

bool Installed(const char* aProgram)
{
    return std::system((std::string("command -v ") + aProgram + " > /dev/null").c_str()) == 0;
}

// ImportScanFile(aPath) with a stop raised after 200 ms. A read that does not end is a failure after
// a generous wait; opening the FIFO's other end for a moment then lets it end.
std::string ImportStoppedAfterAWhile(const std::string& aPath)
{
    std::atomic<bool> stop{false};
    TImportLimits limits;
    limits.Stop = &stop;
    auto import = std::async(std::launch::async, [&] {
        std::string error;
        const auto scan = ImportScanFile(aPath, 0, error, limits);
        return scan ? std::string("read") : error;
    });
    std::this_thread::sleep_for(200ms);
    stop = true;
    if (import.wait_for(30s) != std::future_status::ready) {
        ADD_FAILURE() << "the import did not see the stop";
        const int writer = ::open(aPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return import.get();
}

} // namespace

// The program's exit status judges the data also when what it gave reads as a sound export: a
// failed checksum or a cut file is damaged; gzip's warning about bytes after the data is not.
TEST_F(ImportFile, CompressedDataMustBeSound)
{
    for (const char* program : {"gzip", "zstd"}) {
        if (!Installed(program)) {
            std::printf("%s is not installed: not tried\n", program);
            continue;
        }
        const std::string packed = Compress(program, kExport);
        ASSERT_GT(packed.size(), 12u) << program;
        std::string checksum = packed;
        checksum[checksum.size() - (program[0] == 'g' ? 8 : 1)] ^= 1; // gzip: CRC-32, then the length
        struct TCase {
            std::string Bytes;
            bool Sound;
        };
        const std::vector<TCase> cases = {
            {packed, true},
            {checksum, false},
            {packed.substr(0, packed.size() - 3), false},
            {packed + std::string(16, '\0'), program[0] == 'g'},
        };
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string file = Write("export" + std::to_string(i), cases[i].Bytes);
            std::string error;
            const auto scan = ImportScanFile(file, 0, error);
            if (cases[i].Sound) {
                ASSERT_TRUE(scan) << program << " case " << i << ": " << error;
                EXPECT_EQ(scan->Folders.FolderSize("/r"), 12);
            } else {
                EXPECT_FALSE(scan) << program << " case " << i;
                EXPECT_NE(error.find("the file is damaged ('" + std::string(program) + " -dc' failed)"),
                          std::string::npos)
                    << program << " case " << i << ": " << error;
            }
        }
    }
}

// Without the decompressing program a compressed file cannot be read, and the error says why.
TEST_F(ImportFile, AMissingProgramIsTold)
{
    const std::string file = Write("export.gz", Compress("gzip", kExport));
    const testsupport::TScopedEnv path("PATH", (FDir / "no-programs").string());
    std::string error;
    EXPECT_FALSE(ImportScanFile(file, 0, error));
    EXPECT_EQ(error, file + ": cannot run 'gzip' to decompress it (is it installed?)");
}

// A parse that gives up early closes the pipe on a program still writing: the program's failure
// then says nothing about the data, also in a program that ignores SIGPIPE (as its children
// would, but for a reset).
TEST_F(ImportFile, ContentErrorsAreNoDamage)
{
    const std::string packed = Compress("gzip", "{" + std::string(8 << 20, ' '));
    const std::string file = Write("bad.gz", packed);
    std::string error;
    const auto before = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(ImportScanFile(file, 0, error));
    std::signal(SIGPIPE, before);
    EXPECT_NE(error.find("line 1, column 1 (byte 0): this is no JSON export of ncdu or gdu (it should begin with '[')"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find("damaged"), std::string::npos) << error;
}

// An opened saved scan names the folders its file marks as unread, with a reason of its own.
TEST_F(ImportFile, AnOpenedScanNamesItsUnreadFolders)
{
    const std::string file = Write("unread.json",
                                   R"([1,2,{},[{"name":"/r"},{"name":"f","asize":5},)"
                                   R"([{"name":"locked","read_error":true}]]])");
    std::string error;
    const std::optional<TOpenedScan> opened = OpenScanFile(file, 0, error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(opened->Scanner->UnreadableFolders(), 1u);
    EXPECT_EQ(opened->Scanner->UnreadableList(), (std::vector<TUnreadableFolder>{{"/r/locked", kUnreadableWhenSaved}}));
    EXPECT_TRUE(opened->Scanner->IsUnreadable("/r/locked"));
}

// Opening a FIFO with no writer would wait for one for good; a stop ends the wait.
TEST_F(ImportFile, FifoWithoutWriterCanBeStopped)
{
    const std::string error = ImportStoppedAfterAWhile(Fifo());
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;
}

// A writer that stops writing halfway: in the first bytes, in the export, and in compressed data
// (where the decompressing program waits too).
TEST_F(ImportFile, StalledWriterCanBeStopped)
{
    const std::string gzip = Compress("gzip", kExport);
    for (const std::string& start : {std::string("[1"), kExport.substr(0, 60), gzip.substr(0, gzip.size() / 2)}) {
        const std::string fifo = Fifo();
        std::promise<void> done;
        std::thread writer([&] {
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0)
                return;
            EXPECT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
            done.get_future().wait(); // open and silent until the import is over
            ::close(fd);
        });
        const std::string error = ImportStoppedAfterAWhile(fifo);
        EXPECT_NE(error.find("stopped"), std::string::npos) << error;
        done.set_value();
        writer.join();
        fs::remove(fifo);
    }
}

// Standard input, plain or compressed, comes through a pipe as from a file.
TEST_F(ImportFile, ReadsStandardInput)
{
    for (const std::string& bytes : {kExport, Compress("gzip", kExport)}) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        ASSERT_EQ(::write(pipeEnds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(pipeEnds[1]);
        const int saved = ::dup(0);
        ::dup2(pipeEnds[0], 0);
        ::close(pipeEnds[0]);
        std::string error;
        const auto scan = ImportScanFile("-", 0, error);
        ::dup2(saved, 0);
        ::close(saved);
        ASSERT_TRUE(scan) << error;
        EXPECT_EQ(scan->Folders.FolderSize("/r/d"), 7);
    }
}
