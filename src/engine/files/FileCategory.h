// SPDX-License-Identifier: GPL-3.0-or-later
// The broad kind of a file by its extension, for a list of what takes the space: pictures, videos,
// music, documents, archives, code, programs and libraries, other. One table (FileCategory.cpp)
// says it for every extension the program knows; an extension it does not know is "other".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TFileCategory : unsigned char {
    fcPictures,
    fcVideos,
    fcMusic,
    fcDocuments,
    fcArchives,
    fcCode,
    fcPrograms, // programs and libraries
    fcOther,
};

inline constexpr std::size_t kFileCategoryCount = 8;

// The category of a lower-case extension (as ExtensionOf gives it; "" for a file without one).
TFileCategory CategoryOf(std::string_view aExtension);
// The same for an extension as the name writes it (RawExtension), in any case of its ASCII
// letters; allocates nothing, for filters that ask it of every file.
TFileCategory CategoryOfWritten(std::string_view aRawExtension);

// The category's name in English ("Pictures", "Programs and libraries"): the translation key.
std::string_view CategoryKey(TFileCategory aCategory);
// The category's name in the interface language.
std::string CategoryName(TFileCategory aCategory);

// The category's colour (0xAARRGGBB) wherever types are drawn: told apart from each other and
// readable, as a fill and as text, on the results screen's dark background.
std::uint32_t CategoryColor(TFileCategory aCategory);
