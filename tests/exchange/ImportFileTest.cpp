// SPDX-License-Identifier: GPL-3.0-or-later
// Reading export files: compressed data is unpacked in the program and must be sound (whole, its
// checksums right), a small file that unpacks to gigabytes is refused within the reader's limits,
// and a FIFO or pipe that gives nothing can be stopped.
#include "engine/exchange/ImportFile.h"

#include "engine/exchange/CompressedStream.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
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

// aText packed in the program as aFormat ("gzip" or "zstd"), aTimes over in one stream (so that
// gigabytes of data cost no memory).
std::string Pack(std::string_view aFormat, std::string_view aText, std::size_t aTimes = 1)
{
    const std::unique_ptr<TEncoder> encoder = aFormat == "gzip" ? MakeGzipEncoder() : MakeZstdEncoder();
    std::string packed;
    std::string error;
    for (std::size_t i = 0; i < aTimes; ++i)
        EXPECT_TRUE(encoder->Encode(aText, false, packed, error)) << error;
    EXPECT_TRUE(encoder->Encode({}, true, packed, error)) << error;
    return packed;
}

// A figure of /proc/self/status in KiB ("VmHWM": the peak of the resident memory); -1 if missing.
long StatusKiB(const std::string& aField)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(aField + ":"))
            return std::stol(line.substr(aField.size() + 1));
    return -1;
}

// Sanitizers hold memory of their own beside every allocation: the measures go without them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// An export of aCount items below its root, each shaped as aShape says: "empty folders", "counted
// folders" (each with a file), "files", or "deep chains" (folders of 20,000 levels).
std::string Generated(std::string_view aShape, std::size_t aCount)
{
    std::string text = R"([1,2,{},[{"name":"/r"})";
    const auto name = [](std::size_t aNumber) {
        std::string digits;
        do {
            digits += "0123456789abcdefghijklmnopqrstuvwxyz"[aNumber % 36];
            aNumber /= 36;
        } while (aNumber > 0);
        return digits;
    };
    constexpr std::size_t kChain = 20000;
    for (std::size_t i = 0; i < aCount; ++i) {
        if (aShape == "empty folders")
            text += R"(,[{"name":")" + name(i) + R"("}])";
        else if (aShape == "counted folders")
            text += R"(,[{"name":")" + name(i) + R"("},{"name":"f","asize":1}])";
        else if (aShape == "files")
            text += R"(,{"name":")" + name(i) + R"(","asize":1})";
        else if (i % kChain == 0)
            text += R"(,[{"name":")" + name(i) + R"("})";
        else
            text += i % kChain == kChain - 1 || i + 1 == aCount
                ? std::string(R"(,[{"name":"a"})") + std::string(i % kChain + 1, ']')
                : std::string(R"(,[{"name":"a"})");
    }
    return text + "]]";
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

// Damaged data is an error, never a scan, also where what it unpacks to reads as a sound export:
// a failed checksum or length, data cut short anywhere, bytes that are no such data, and bytes
// after the data other than the zero padding that gzip lets be.
TEST_F(ImportFile, DamagedDataIsAnErrorNeverAScan)
{
    struct TCase {
        const char* What;
        std::string Bytes;
        std::string Error; // a part of the error; empty: read as the sound export
    };
    const std::string gzip = Pack("gzip", kExport);
    const std::string zstd = Pack("zstd", kExport);
    const std::string cutGzip = "the file is damaged (its gzip data is cut short)";
    const std::string cutZstd = "the file is damaged (its zstd data is cut short)";
    const std::string notPadding =
        "the file is damaged (bytes after its gzip data are neither gzip data nor zero padding)";
    const auto flipped = [](std::string aBytes, std::size_t aFromEnd) {
        aBytes[aBytes.size() - aFromEnd] ^= 1;
        return aBytes;
    };
    const std::vector<TCase> cases = {
        {"gzip", gzip, ""},
        {"gzip, zeros after it", gzip + std::string(1000, '\0'), ""},
        {"gzip, its CRC-32 wrong", flipped(gzip, 8), "the file is damaged (gzip: incorrect data check)"},
        {"gzip, its length wrong", flipped(gzip, 1), "the file is damaged (gzip: incorrect length check)"},
        {"gzip, cut in its trailer", gzip.substr(0, gzip.size() - 3), cutGzip},
        {"gzip, cut in its data", gzip.substr(0, gzip.size() / 2), cutGzip},
        {"gzip, cut in its header", gzip.substr(0, 5), cutGzip},
        {"gzip, garbage after the magic number", "\x1f\x8b" + std::string("garbage, not deflate data"),
         "the file is damaged (gzip: "},
        {"gzip, bytes after it", gzip + "junk", notPadding},
        {"gzip, zeros then bytes after it", gzip + std::string(4, '\0') + "junk", notPadding},
        {"gzip, one byte of a next member", gzip + "\x1f", cutGzip},
        {"zstd", zstd, ""},
        {"zstd, its checksum wrong", flipped(zstd, 1),
         "the file is damaged (zstd: Restored data doesn't match checksum)"},
        {"zstd, cut in its checksum", zstd.substr(0, zstd.size() - 3), cutZstd},
        {"zstd, cut in its data", zstd.substr(0, zstd.size() / 2), cutZstd},
        {"zstd, garbage after the magic number", "\x28\xb5\x2f\xfd" + std::string("garbage, not zstd data"),
         "the file is damaged (zstd: "},
        {"zstd, zeros after it", zstd + std::string(16, '\0'), "the file is damaged (zstd: Unknown frame descriptor)"},
        {"zstd, bytes after it", zstd + "junk", "the file is damaged (zstd: "},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.What);
        const std::string file = Write("export", test.Bytes);
        std::string error;
        const auto scan = ImportScanFile(file, 0, error);
        if (test.Error.empty()) {
            ASSERT_TRUE(scan) << error;
            EXPECT_EQ(scan->Folders.FolderSize("/r"), 12);
        } else {
            EXPECT_FALSE(scan);
            EXPECT_EQ(error.rfind(file + ": " + test.Error, 0), 0u) << error;
        }
    }
}

// As "gzip -dc" and "zstd -dc" read them: several members or frames are one stream, an empty
// one included, and zstd's skippable frames are passed over wherever they stand, first too.
TEST_F(ImportFile, SeveralMembersOrFramesAreOneStream)
{
    const std::string skippable = std::string("\x50\x2a\x4d\x18\x04\x00\x00\x00", 8) + "note";
    const std::string lastKind = std::string("\x5f\x2a\x4d\x18\x00\x00\x00\x00", 8); // empty, 0x184D2A5F
    const std::size_t half = kExport.size() / 2;
    const std::string zstdHalves = Pack("zstd", kExport.substr(0, half)) + Pack("zstd", kExport.substr(half));
    const std::vector<std::pair<const char*, std::string>> files = {
        {"gzip", Pack("gzip", kExport.substr(0, half)) + Pack("gzip", "") + Pack("gzip", kExport.substr(half))},
        {"zstd",
         Pack("zstd", kExport.substr(0, half)) + Pack("zstd", "") + skippable + Pack("zstd", kExport.substr(half))},
        {"zstd, a skippable frame first", skippable + zstdHalves},
        {"zstd, skippable frames first, between and last",
         lastKind + skippable + Pack("zstd", kExport.substr(0, half)) + skippable + Pack("zstd", kExport.substr(half)) +
             lastKind},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        std::string error;
        const auto scan = ImportScanFile(Write("joined", bytes), 0, error);
        ASSERT_TRUE(scan) << error;
        EXPECT_EQ(scan->Folders.FolderSize("/r"), 12);
        EXPECT_EQ(scan->Folders.FolderSize("/r/d"), 7);
    }
    // Skippable frames alone hold no export, and say so as an empty file does.
    std::string error;
    EXPECT_FALSE(ImportScanFile(Write("skipped", skippable + lastKind), 0, error));
    EXPECT_NE(error.find("the file ends before the export begins"), std::string::npos) << error;
    // Cut inside one, the data is cut short.
    EXPECT_FALSE(ImportScanFile(Write("cut", skippable.substr(0, 10)), 0, error));
    EXPECT_NE(error.find("its zstd data is cut short"), std::string::npos) << error;
}

// A small file that unpacks to a gigabyte (zstd; gzip: 128 MiB) is unpacked only as far as the reader reads: its
// limit on a string's length refuses them, and the memory stays small.
TEST_F(ImportFile, ABombIsRefusedWithinTheReadersLimits)
{
    struct TBomb {
        const char* Format;
        std::size_t Megabytes; // of "a" in the program's name
    };
    const std::string start = R"([1,2,{"progname":")";
    const std::string megabyteOfA(1 << 20, 'a');
    const std::vector<TBomb> bombs = {{"zstd", 1024}, {"gzip", 128}};
    for (const TBomb& bomb : bombs) {
        SCOPED_TRACE(bomb.Format);
        const std::string packed = Pack(bomb.Format, start) + Pack(bomb.Format, megabyteOfA, bomb.Megabytes);
        EXPECT_LT(packed.size(), bomb.Megabytes << 11);
        const std::string file = Write("bomb", packed);
        // The peak of the resident memory starts again from what is resident now.
        const bool peakReset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
        const long before = StatusKiB("VmRSS");
        std::string error;
        EXPECT_FALSE(ImportScanFile(file, 0, error));
        EXPECT_NE(error.find("a string longer than 65536 bytes"), std::string::npos) << error;
        if (peakReset && before > 0) {
            EXPECT_LT(StatusKiB("VmHWM") - before, 64 * 1024) << "KiB more at the peak than before";
        }
    }
}

// Files that the gzip and zstd programs write are read, several members or frames too; pzstd
// begins its files with a skippable frame.
TEST_F(ImportFile, ReadsWhatTheProgramsWrite)
{
    for (const char* program : {"gzip", "zstd", "pzstd"}) {
        if (!Installed(program)) {
            std::printf("%s is not installed: not tried\n", program);
            continue;
        }
        SCOPED_TRACE(program);
        const std::size_t half = kExport.size() / 2;
        for (const std::string& bytes :
             {Compress(program, kExport),
              Compress(program, kExport.substr(0, half)) + Compress(program, kExport.substr(half))}) {
            std::string error;
            const auto scan = ImportScanFile(Write("theirs", bytes), 0, error);
            ASSERT_TRUE(scan) << error;
            EXPECT_EQ(scan->Folders.FolderSize("/r"), 12);
        }
    }
}

// A frame that asks for a window of 2 GiB (zstd --long=31) is refused before any memory is taken,
// as the zstd program refuses it without --memory.
TEST_F(ImportFile, AHugeZstdWindowIsRefused)
{
    // Magic number, a frame header with no size, window 2^31 bytes, then one empty last block.
    const std::string frame("\x28\xb5\x2f\xfd\x00\xa8\x01\x00\x00", 9);
    std::string error;
    EXPECT_FALSE(ImportScanFile(Write("window", frame), 0, error));
    EXPECT_NE(error.find("needs a window of more than 128 MiB"), std::string::npos) << error;
}

// A parse that gives up early says what is wrong with the export, not with the data it came in.
TEST_F(ImportFile, ContentErrorsAreNoDamage)
{
    const std::string file = Write("bad.gz", Pack("gzip", "{" + std::string(8 << 20, ' ')));
    std::string error;
    EXPECT_FALSE(ImportScanFile(file, 0, error));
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

// An opened scan's moment: the export's timestamp, else the file's time, else unknown (0) when
// neither is a time a calendar shows.
TEST_F(ImportFile, AnOpenedScanIsDatedByItsExportOrItsFile)
{
    struct TCase {
        const char* Header;
        std::int64_t FileTime;
        std::int64_t Moment;
    };
    const std::vector<TCase> cases = {
        {R"({"timestamp":1700000000})", 1600000000, 1700000000},
        {"{}", 1600000000, 1600000000},
        {R"({"timestamp":687000000000})", 1600000000, 1600000000}, // the year 23740: unknown
        {"{}", 687000000000, 0},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::string(test.Header) + " " + std::to_string(test.FileTime));
        const std::string file = Write("dated.json", std::string("[1,2,") + test.Header + R"(,[{"name":"/r"}]])");
        const timespec times[2] = {{test.FileTime, 0}, {test.FileTime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        struct stat written {};
        ASSERT_EQ(::stat(file.c_str(), &written), 0);
        if (written.st_mtime != test.FileTime) { // ext4 stops at the year 2446
            std::printf("this file system cannot keep the time %lld: not tried\n",
                        static_cast<long long>(test.FileTime));
            continue;
        }
        std::string error;
        const std::optional<TOpenedScan> opened = OpenScanFile(file, 0, error);
        ASSERT_TRUE(opened) << error;
        EXPECT_EQ(opened->Scanner->StartedAt(), test.Moment);
    }
}

// Opening a FIFO with no writer would wait for one for good; a stop ends the wait.
TEST_F(ImportFile, FifoWithoutWriterCanBeStopped)
{
    const std::string error = ImportStoppedAfterAWhile(Fifo());
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;
}

// A writer that stops writing halfway: in the first bytes, in the export, and in gzip or zstd data
// (where the decoder waits for more).
TEST_F(ImportFile, StalledWriterCanBeStopped)
{
    const std::string gzip = Pack("gzip", kExport);
    const std::string zstd = Pack("zstd", kExport);
    for (const std::string& start :
         {std::string("[1"), kExport.substr(0, 60), gzip.substr(0, gzip.size() / 2), zstd.substr(0, zstd.size() / 2)}) {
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
    for (const std::string& bytes : {kExport, Pack("gzip", kExport), Pack("zstd", kExport)}) {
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

// A small file that unpacks to an export of millions of folders: refused once what the reading
// keeps passes its budget, before the memory is taken.
TEST_F(ImportFile, ASmallFileThatNeedsMuchMemoryIsRefused)
{
    const std::string packed = Pack("zstd", Generated("empty folders", 1000000));
    ASSERT_LT(packed.size(), 4u << 20);
    const std::string file = Write("many.zst", packed);
    TImportLimits limits;
    limits.MaxMemory = 16u << 20;
    const bool peakReset = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
    const long before = StatusKiB("VmRSS");
    std::string error;
    EXPECT_FALSE(ImportScanFile(file, 0, error, limits));
    EXPECT_EQ(error,
              file +
                  ": too large to read here: it needs more than 16 MB of memory, the most that reading it "
                  "may take");
    if (peakReset && before > 0 && !kSanitized) {
        EXPECT_LT(StatusKiB("VmHWM") - before, 40 * 1024) << "KiB more at the peak than before";
    }
    // The memory the system has free is far more than this file needs.
    const auto scan = ImportScanFile(file, 0, error);
    ASSERT_TRUE(scan) << error;
    EXPECT_EQ(scan->FolderCount, 1000001u);
}

// The peak of the memory stays within five times the unpacked export (and 16 MB of the
// reading's own), whatever shape its tree has; the reading's own count of it, which its budget
// bounds, is not far below. Measured in a child, whose peak starts from what it holds.
TEST_F(ImportFile, MemoryStaysWithinAMultipleOfTheUnpackedExport)
{
    if (kSanitized)
        GTEST_SKIP() << "sanitizers hold memory of their own";
    for (const char* shape : {"empty folders", "counted folders", "files", "deep chains"}) {
        SCOPED_TRACE(shape);
        const std::string text = Generated(shape, 400000);
        const std::string file = Write("shape.zst", Pack("zstd", text));
        const std::string outcome = testsupport::RunInChild([&] {
            ::malloc_trim(0); // what the parent freed counts as held no more
            if (!(std::ofstream("/proc/self/clear_refs") << "5"))
                return std::string("no peak");
            const long before = StatusKiB("VmRSS");
            std::string error;
            const auto scan = ImportScanFile(file, 0, error);
            if (!scan)
                return error;
            return std::to_string((StatusKiB("VmHWM") - before) * 1024) + " " + std::to_string(scan->PeakBytes);
        });
        if (outcome == "no peak")
            GTEST_SKIP() << "the peak of the memory cannot be reset here";
        long long grown = 0;
        unsigned long long counted = 0;
        ASSERT_EQ(std::sscanf(outcome.c_str(), "%lld %llu", &grown, &counted), 2) << outcome;
        std::printf("%s: %zu bytes unpacked, %lld more at the peak, %llu by its own count\n", shape, text.size(), grown,
                    counted);
        EXPECT_LE(grown, static_cast<long long>(5 * text.size() + (16u << 20)));
        EXPECT_GE(counted * 3 / 2, static_cast<unsigned long long>(grown));
    }
}
