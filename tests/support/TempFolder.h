// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary folder for one test, removed with everything in it (permissions restored first),
// and small file helpers for the trees tests build inside it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace testsupport {

class TTempFolder {
public:
    explicit TTempFolder(std::string_view aPrefix = "quarvel-test")
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(aPrefix) + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        FPath = tmpl;
    }
    ~TTempFolder()
    {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(FPath, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    const std::string& Root() const { return FPath.native(); }
    std::string operator/(std::string_view aName) const { return (FPath / aName).string(); }

private:
    std::filesystem::path FPath;
};

// Writes aBytes to aPath, creating its folders.
inline void WriteFile(const std::string& aPath, std::string_view aBytes)
{
    std::filesystem::create_directories(std::filesystem::path(aPath).parent_path());
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    out.write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
}

inline std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace testsupport
