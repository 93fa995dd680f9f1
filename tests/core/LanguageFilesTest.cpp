// SPDX-License-Identifier: GPL-3.0-or-later
// The language files that ship with the program: format, names and complete translations.
#include "engine/core/LangFile.h"
#include "engine/core/TranslationSupport.h"

#include "engine/core/AppMessages.h"
#include "support/MessageRecorder.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// QUARVEL_SOURCE_DIR is fixed at build time, so these tests read the language files in the source
// tree rather than an installed copy.
const std::string kLanguagesDir = std::string(QUARVEL_SOURCE_DIR) + "/resources/Languages";

// Each code maps to the name its file must give on its first ";LangName" line, written as escaped
// UTF-8 bytes so that the comparison is byte-exact. The "fr" name is split into two literals
// because a hex escape consumes every following hex digit, and "a" is one. The map iterates in key
// order, which the controller test below relies on.
const std::map<std::string, std::string> kShipped = {
    {"de", "Deutsch"},
    {"es", "Espa\xC3\xB1ol"},
    {"fr",
     "Fran\xC3\xA7"
     "ais"},
    {"ru", "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9"}};

} // namespace

// Every shipped file is read twice: once as raw bytes for the BOM and UTF-8 checks, and once
// parsed for keys and values.
TEST(LanguageFiles, HeaderBomAndEveryTextTranslatedInEveryFile)
{
    // Texts that each file must translate, whatever else it holds.
    const char* required[] = {"English",
                              "Continue",
                              "Welcome!",
                              "Disks and folders",
                              "Scan",
                              "View",
                              "Cancel",
                              "Rescan",
                              "OK",
                              "Yes",
                              "No",
                              "Do not show again",
                              "View log",
                              "Operation completed successfully",
                              "removable media",
                              "fixed disk",
                              "network share",
                              "RAM disk"};
    // Collects the translated keys per language code, so the key sets can be compared once all
    // files are read.
    std::map<std::string, std::set<std::string>> keysByFile;
    for (const auto& [code, name] : kShipped) {
        const std::string path = kLanguagesDir + "/" + code + ".lng";
        const std::string bytes = testsupport::ReadFile(path);
        // ASSERT rather than EXPECT, because every later check reads the same file.
        ASSERT_TRUE(bytes.starts_with(testsupport::kBom)) << path;
        const TLangFile file = ReadLangFile(path);
        // Guards the Lines[0] accesses on the next two lines.
        ASSERT_FALSE(file.Lines.empty()) << path;
        EXPECT_EQ(file.Lines[0].Key, ";LangName") << path;
        EXPECT_EQ(file.Lines[0].Value, name) << path;
        // Nothing turned into U+FFFD: the files are valid UTF-8.
        EXPECT_EQ(DecodeTextBytes(bytes), bytes.substr(3)) << path;

        std::map<std::string, std::string> values;
        for (const TLangLine& line : file.Lines) {
            // Lines without a separator, and keys starting with ";" such as ";LangName", are not
            // translations and are skipped.
            if (!line.HasSeparator || line.Key.starts_with(";"))
                continue;
            // An empty value would leave that text untranslated.
            EXPECT_FALSE(line.Value.empty()) << path << ": " << line.Key;
            values.emplace(line.Key, line.Value);
            keysByFile[code].insert(line.Key);
        }
        // Each required text must appear as a key.
        for (const char* text : required)
            EXPECT_TRUE(values.contains(text)) << path << " lacks " << text;
    }
    // Every text that one language translates, the others translate too.
    for (const auto& [code, keys] : keysByFile)
        for (const std::string& key : keysByFile["de"])
            EXPECT_TRUE(keys.contains(key)) << code << ".lng lacks " << key;
    // This is the reverse of the previous loop; together they make every file's key set equal to
    // de.lng's.
    for (const auto& [code, keys] : keysByFile)
        for (const std::string& key : keys)
            EXPECT_TRUE(keysByFile["de"].contains(key)) << "de.lng lacks " << key << " (in " << code << ".lng)";
}

TEST(LanguageFiles, ControllerOffersShippedLanguages)
{
    TLanguageController controller;
    controller.SetLanguagesPath(kLanguagesDir);
    // "en" leads the list even though kShipped has no file for it. The shipped languages follow in
    // the map's key order.
    TLanguageController::TLangNames expected{{"en", "English"}};
    for (const auto& pair : kShipped)
        expected.push_back(pair);
    EXPECT_EQ(controller.SupportedLanguages(), expected);
    // After switching, Translate must return the bytes that ru.lng stores for "Cancel".
    controller.SetCurrentLanguage("ru");
    EXPECT_EQ(controller.Translate("Cancel"), "\xD0\x9E\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB0");
}
