// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/FileCategory.h"

#include "engine/core/TranslationSupport.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// One row of the lookup: an extension in lower case, without its dot, and the category that files
// with it belong to.
struct TExtensionCategory {
    std::string_view Extension;
    TFileCategory Category;
};

using enum TFileCategory;

// The one table of extensions: written by category, sorted by extension when compiled. An
// extension two kinds of file share goes where it is more often met ("ts": TypeScript, not a
// video stream).
constexpr TExtensionCategory kByCategory[] = {
    // Pictures, camera raw files and the editors' own formats
    {"jpg", fcPictures},
    {"jpeg", fcPictures},
    {"jpe", fcPictures},
    {"jfif", fcPictures},
    {"png", fcPictures},
    {"gif", fcPictures},
    {"webp", fcPictures},
    {"heic", fcPictures},
    {"heif", fcPictures},
    {"avif", fcPictures},
    {"jxl", fcPictures},
    {"bmp", fcPictures},
    {"tif", fcPictures},
    {"tiff", fcPictures},
    {"ico", fcPictures},
    {"svg", fcPictures},
    {"svgz", fcPictures},
    {"raw", fcPictures},
    {"cr2", fcPictures},
    {"cr3", fcPictures},
    {"nef", fcPictures},
    {"arw", fcPictures},
    {"dng", fcPictures},
    {"orf", fcPictures},
    {"rw2", fcPictures},
    {"raf", fcPictures},
    {"srw", fcPictures},
    {"pef", fcPictures},
    {"psd", fcPictures},
    {"xcf", fcPictures},
    {"kra", fcPictures},
    {"ai", fcPictures},
    {"eps", fcPictures},
    {"exr", fcPictures},
    {"hdr", fcPictures},
    {"tga", fcPictures},
    {"pcx", fcPictures},
    // Videos
    {"mp4", fcVideos},
    {"m4v", fcVideos},
    {"mkv", fcVideos},
    {"avi", fcVideos},
    {"mov", fcVideos},
    {"webm", fcVideos},
    {"mpg", fcVideos},
    {"mpeg", fcVideos},
    {"wmv", fcVideos},
    {"flv", fcVideos},
    {"f4v", fcVideos},
    {"3gp", fcVideos},
    {"3g2", fcVideos},
    {"mts", fcVideos},
    {"m2ts", fcVideos},
    {"vob", fcVideos},
    {"ogv", fcVideos},
    {"rm", fcVideos},
    {"rmvb", fcVideos},
    {"divx", fcVideos},
    {"mxf", fcVideos},
    {"asf", fcVideos},
    // Music and other sound
    {"mp3", fcMusic},
    {"flac", fcMusic},
    {"ogg", fcMusic},
    {"oga", fcMusic},
    {"opus", fcMusic},
    {"wav", fcMusic},
    {"m4a", fcMusic},
    {"m4b", fcMusic},
    {"aac", fcMusic},
    {"wma", fcMusic},
    {"aiff", fcMusic},
    {"aif", fcMusic},
    {"alac", fcMusic},
    {"ape", fcMusic},
    {"wv", fcMusic},
    {"mka", fcMusic},
    {"mid", fcMusic},
    {"midi", fcMusic},
    {"amr", fcMusic},
    {"dsf", fcMusic},
    // Documents, books, spreadsheets, presentations, plain text
    {"pdf", fcDocuments},
    {"doc", fcDocuments},
    {"docx", fcDocuments},
    {"docm", fcDocuments},
    {"dot", fcDocuments},
    {"dotx", fcDocuments},
    {"odt", fcDocuments},
    {"ott", fcDocuments},
    {"xls", fcDocuments},
    {"xlsx", fcDocuments},
    {"xlsm", fcDocuments},
    {"ods", fcDocuments},
    {"ppt", fcDocuments},
    {"pptx", fcDocuments},
    {"odp", fcDocuments},
    {"odg", fcDocuments},
    {"pages", fcDocuments},
    {"numbers", fcDocuments},
    {"key", fcDocuments},
    {"txt", fcDocuments},
    {"md", fcDocuments},
    {"markdown", fcDocuments},
    {"rst", fcDocuments},
    {"org", fcDocuments},
    {"rtf", fcDocuments},
    {"tex", fcDocuments},
    {"bib", fcDocuments},
    {"csv", fcDocuments},
    {"tsv", fcDocuments},
    {"epub", fcDocuments},
    {"mobi", fcDocuments},
    {"azw", fcDocuments},
    {"azw3", fcDocuments},
    {"djvu", fcDocuments},
    {"xps", fcDocuments},
    {"oxps", fcDocuments},
    {"ps", fcDocuments},
    {"chm", fcDocuments},
    // Archives, compressed files, packages and disk images
    {"zip", fcArchives},
    {"zipx", fcArchives},
    {"tar", fcArchives},
    {"gz", fcArchives},
    {"tgz", fcArchives},
    {"bz2", fcArchives},
    {"tbz", fcArchives},
    {"tbz2", fcArchives},
    {"xz", fcArchives},
    {"txz", fcArchives},
    {"zst", fcArchives},
    {"tzst", fcArchives},
    {"lz", fcArchives},
    {"lzma", fcArchives},
    {"lz4", fcArchives},
    {"z", fcArchives},
    {"7z", fcArchives},
    {"rar", fcArchives},
    {"cab", fcArchives},
    {"arj", fcArchives},
    {"lzh", fcArchives},
    {"cpio", fcArchives},
    {"iso", fcArchives},
    {"img", fcArchives},
    {"dmg", fcArchives},
    {"deb", fcArchives},
    {"rpm", fcArchives},
    {"snap", fcArchives},
    {"squashfs", fcArchives},
    {"vhd", fcArchives},
    {"vhdx", fcArchives},
    {"vmdk", fcArchives},
    {"qcow2", fcArchives},
    {"wim", fcArchives},
    // Code, markup, data and build files
    {"c", fcCode},
    {"h", fcCode},
    {"cpp", fcCode},
    {"hpp", fcCode},
    {"cc", fcCode},
    {"hh", fcCode},
    {"cxx", fcCode},
    {"hxx", fcCode},
    {"ipp", fcCode},
    {"inl", fcCode},
    {"m", fcCode},
    {"mm", fcCode},
    {"cs", fcCode},
    {"java", fcCode},
    {"kt", fcCode},
    {"kts", fcCode},
    {"scala", fcCode},
    {"groovy", fcCode},
    {"go", fcCode},
    {"rs", fcCode},
    {"swift", fcCode},
    {"dart", fcCode},
    {"py", fcCode},
    {"pyw", fcCode},
    {"pyi", fcCode},
    {"ipynb", fcCode},
    {"rb", fcCode},
    {"php", fcCode},
    {"pl", fcCode},
    {"pm", fcCode},
    {"lua", fcCode},
    {"r", fcCode},
    {"jl", fcCode},
    {"hs", fcCode},
    {"ml", fcCode},
    {"fs", fcCode},
    {"ex", fcCode},
    {"exs", fcCode},
    {"erl", fcCode},
    {"clj", fcCode},
    {"el", fcCode},
    {"vb", fcCode},
    {"asm", fcCode},
    {"s", fcCode},
    {"js", fcCode},
    {"mjs", fcCode},
    {"cjs", fcCode},
    {"jsx", fcCode},
    {"ts", fcCode},
    {"tsx", fcCode},
    {"vue", fcCode},
    {"svelte", fcCode},
    {"html", fcCode},
    {"htm", fcCode},
    {"xhtml", fcCode},
    {"css", fcCode},
    {"scss", fcCode},
    {"sass", fcCode},
    {"less", fcCode},
    {"json", fcCode},
    {"xml", fcCode},
    {"xsl", fcCode},
    {"yaml", fcCode},
    {"yml", fcCode},
    {"toml", fcCode},
    {"ini", fcCode},
    {"cfg", fcCode},
    {"conf", fcCode},
    {"sql", fcCode},
    {"proto", fcCode},
    {"sh", fcCode},
    {"bash", fcCode},
    {"zsh", fcCode},
    {"fish", fcCode},
    {"ps1", fcCode},
    {"bat", fcCode},
    {"cmd", fcCode},
    {"cmake", fcCode},
    {"mk", fcCode},
    {"gradle", fcCode},
    {"patch", fcCode},
    {"diff", fcCode},
    // Programs, libraries, object and byte code
    {"exe", fcPrograms},
    {"dll", fcPrograms},
    {"so", fcPrograms},
    {"a", fcPrograms},
    {"o", fcPrograms},
    {"obj", fcPrograms},
    {"lib", fcPrograms},
    {"dylib", fcPrograms},
    {"sys", fcPrograms},
    {"drv", fcPrograms},
    {"ocx", fcPrograms},
    {"ko", fcPrograms},
    {"efi", fcPrograms},
    {"msi", fcPrograms},
    {"msix", fcPrograms},
    {"appx", fcPrograms},
    {"appimage", fcPrograms},
    {"apk", fcPrograms},
    {"aab", fcPrograms},
    {"ipa", fcPrograms},
    {"jar", fcPrograms},
    {"war", fcPrograms},
    {"class", fcPrograms},
    {"dex", fcPrograms},
    {"pyc", fcPrograms},
    {"pyo", fcPrograms},
    {"elc", fcPrograms},
    {"wasm", fcPrograms},
    {"node", fcPrograms},
    {"pdb", fcPrograms},
};

// kByCategory is copied and sorted by extension at compile time, so lookups can use binary search
// while the source stays grouped by category. A new extension is just one more row under its
// category.
constexpr auto kTable = [] {
    std::array<TExtensionCategory, std::size(kByCategory)> sorted{};
    std::copy(std::begin(kByCategory), std::end(kByCategory), sorted.begin());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.Extension < b.Extension; });
    return sorted;
}();

// Checks the sorted table. An extension listed twice, even under two categories, ends up next to
// itself, so comparing each row with the one before finds it.
constexpr bool IsWellFormed()
{
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (i > 0 && kTable[i - 1].Extension == kTable[i].Extension)
            return false; // one category per extension
        // An upper-case row could never match, since CategoryOfWritten lowers its input and
        // CategoryOf compares bytes exactly.
        for (const char c : kTable[i].Extension)
            if (c >= 'A' && c <= 'Z')
                return false; // looked up in lower case
    }
    return true;
}
// A duplicate or upper-case row stops the build, instead of leaving a row that lookups ignore or
// pick by chance.
static_assert(IsWellFormed(), "every extension once, in lower case");

// The length of the longest extension in the table, 8 here ("appimage", "markdown", "squashfs");
// it sizes CategoryOfWritten's buffer.
constexpr std::size_t kLongestExtension = [] {
    std::size_t longest = 0;
    // Computed over kTable at compile time, so adding a longer row grows the buffer by itself.
    for (const TExtensionCategory& entry : kTable)
        longest = std::max(longest, entry.Extension.size());
    return longest;
}();

} // namespace

// Expects lower case without the dot. The comparison is byte for byte, so "JPG" or ".jpg" give
// fcOther; CategoryOfWritten handles mixed case.
TFileCategory CategoryOf(std::string_view aExtension)
{
    // Binary search with a comparator that takes a row and the key. It finds the first row whose
    // extension does not sort before aExtension, e.g. "mobi" for "mo".
    const auto* found =
        std::lower_bound(kTable.begin(), kTable.end(), aExtension,
                         [](const TExtensionCategory& a, std::string_view b) { return a.Extension < b; });
    // The match must be exact. Reaching the end, or landing on a row with another extension such
    // as "mobi" for "mo", gives fcOther. An empty extension also gives fcOther, as no row is
    // empty.
    return found != kTable.end() && found->Extension == aExtension ? found->Category : fcOther;
}

// Case-insensitive lookup for extensions as written. Only ASCII A to Z are lowered and every other
// byte is kept, so "TAR" becomes "tar" and gives fcArchives, while a non-ASCII byte has to match
// as it is.
TFileCategory CategoryOfWritten(std::string_view aRawExtension)
{
    // No row is longer than kLongestExtension, so longer input cannot match. The check also keeps
    // the copy below inside the fixed buffer, so a 9-byte extension returns fcOther here.
    if (aRawExtension.size() > kLongestExtension)
        return fcOther;
    // A stack buffer, with no allocation per call; only its first aRawExtension.size() bytes are
    // read back.
    std::array<char, kLongestExtension> lower{};
    for (std::size_t i = 0; i < aRawExtension.size(); ++i) {
        const char c = aRawExtension[i];
        // Lowering is done by arithmetic on ASCII rather than through the C locale, so the result
        // does not depend on the locale in force.
        lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // The view covers only the bytes copied, not the zeroed rest of the buffer.
    return CategoryOf(std::string_view(lower.data(), aRawExtension.size()));
}

std::string_view CategoryKey(TFileCategory aCategory)
{
    // Indexed by the category's value, so the entries must follow the order of TFileCategory.
    // These English keys are what CategoryName translates.
    static constexpr std::array<std::string_view, kFileCategoryCount> kKeys = {
        "Pictures",               // shown text
        "Videos",                 // shown text
        "Music",                  // shown text
        "Documents",              // shown text
        "Archives",               // shown text
        "Code",                   // shown text
        "Programs and libraries", // shown text
        "Other",                  // shown text
    };
    // aCategory must be below kFileCategoryCount; the index is not checked.
    return kKeys[static_cast<std::size_t>(aCategory)];
}

// Builds a new string on each call: the English key looked up through Translate, while CategoryKey
// keeps giving the untranslated key.
std::string CategoryName(TFileCategory aCategory) { return Translate(std::string(CategoryKey(aCategory))); }

// One colour per category, in the same order as the keys, read through the same unchecked index.
std::uint32_t CategoryColor(TFileCategory aCategory)
{
    // Hues of their own, all light enough for text on #292C32 (contrast above 4.5 : 1).
    static constexpr std::array<std::uint32_t, kFileCategoryCount> kColors = {
        0xFF5AA9F0, // pictures: blue
        0xFFF2727A, // videos: coral red
        0xFFC08CF2, // music: violet
        0xFFF2C94C, // documents: yellow
        0xFFF59A4A, // archives: orange
        0xFF8BD35A, // code: green
        0xFF3CC8C0, // programs and libraries: teal
        0xFFA3A8B0, // other: grey
    };
    return kColors[static_cast<std::size_t>(aCategory)];
}
