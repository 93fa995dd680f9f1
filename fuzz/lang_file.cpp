// SPDX-License-Identifier: GPL-3.0-or-later
// Language files come from beside the program and may hold anything: parse them, check what the
// parser promises, and drive the controller's tables and Translate with them.
#include "engine/core/LangFile.h"
#include "engine/core/TranslationSupport.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// One folder per process for the controller's language file, removed at exit.
struct TFuzzFolder {
    std::string Path;
    TFuzzFolder()
    {
        const auto dir = std::filesystem::temp_directory_path() / ("quarvel-fuzz-lang-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Path = dir.string();
    }
    ~TFuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
};

const std::string& FuzzFolder()
{
    static const TFuzzFolder folder;
    return folder.Path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(aData), aSize);

    const std::string text = DecodeTextBytes(bytes);
    // Decoding always gives valid UTF-8, which decodes to itself (unless it starts with U+FEFF).
    if (!text.starts_with("\xEF\xBB\xBF") && DecodeTextBytes(text) != text)
        std::abort();
    for (const std::string& line : SplitTextLines(text))
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();

    const TLangFile file = ParseLangFile(bytes);
    for (const TLangLine& line : file.Lines)
        if (line.HasSeparator && line.Key.find('=') != std::string::npos)
            std::abort(); // the key ends at the first "="
    (void)file.LangName();

    // The whole road: scan, select, translate texts taken from the file itself.
    const std::string path = FuzzFolder() + "/xx.lng";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    TLanguageController controller;
    controller.SetLanguagesPath(FuzzFolder());
    controller.SetCurrentLanguage("xx");
    for (std::size_t i = 0; i < file.Lines.size() && i < 16; ++i) {
        (void)controller.Translate(file.Lines[i].Key);
        (void)controller.Translate(file.Lines[i].Value);
    }
    (void)controller.Translate(text);
    controller.SetCurrentLanguage("en");
    return 0;
}
