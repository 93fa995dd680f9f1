// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary folder for one test, removed with everything in it on destruction (through
// descriptors, so paths of any length go too; rights taken away by the test are given back; links
// are never followed), and small file helpers for the trees tests build inside it.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// The names in the open folder aDir, without "." and ".."; empty if it cannot be listed.
inline std::vector<std::string> ListNames(int aDir)
{
    std::vector<std::string> names;
    const int listFd = ::dup(aDir);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes everything below the open folder aDir (not following links, staying on its device).
inline void RemoveContents(int aDir)
{
    for (const std::string& name : ListNames(aDir)) {
        struct stat st {};
        if (::fstatat(aDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ::fchmodat(aDir, name.c_str(), 0755, 0); // a test may have taken the rights away
            const int sub = ::openat(aDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                RemoveContents(sub);
                ::close(sub);
            }
            ::unlinkat(aDir, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(aDir, name.c_str(), 0);
        }
    }
}

// A fresh folder under $TMPDIR (or /tmp) with its own descriptor.
class TTempFolder {
public:
    explicit TTempFolder(std::string_view aPrefix = "quarvel-test")
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + std::string(aPrefix) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
        FPath = pattern;
        FFd = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    ~TTempFolder()
    {
        if (FFd >= 0) {
            ::fchmod(FFd, 0755);
            RemoveContents(FFd);
            ::close(FFd);
        }
        ::rmdir(FPath.c_str());
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    int Fd() const { return FFd; }
    std::string operator/(std::string_view aRelative) const { return FPath + "/" + std::string(aRelative); }

private:
    std::string FPath;
    int FFd = -1;
};

// Writes aBytes to aPath, creating its folders.
inline void WriteFile(const std::string& aPath, std::string_view aBytes)
{
    std::filesystem::create_directories(std::filesystem::path(aPath).parent_path());
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
}

// The UTF-8 byte-order mark that the program writes at the start of its text files.
inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

inline std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace testsupport
