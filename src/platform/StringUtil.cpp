// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StringUtil.h"

std::string_view Trim(std::string_view aText, std::string_view aChars)
{
    const std::size_t b = aText.find_first_not_of(aChars);
    if (b == std::string_view::npos)
        return {};
    // find_last_not_of cannot return npos here, because b already found a byte outside aChars.
    // Example: Trim("  ab ", " ") gives b=2 and last=3, so substr(2, 2) is "ab".
    return aText.substr(b, aText.find_last_not_of(aChars) - b + 1);
}

std::string_view TrimControls(std::string_view aText)
{
    // The cast to unsigned char keeps bytes 0x80 and above, such as UTF-8 lead and continuation
    // bytes, from counting as blanks.
    const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!aText.empty() && isSpace(aText.front()))
        aText.remove_prefix(1);
    while (!aText.empty() && isSpace(aText.back()))
        aText.remove_suffix(1);
    return aText;
}

std::string ReplaceAll(std::string_view aText, std::string_view aFrom, std::string_view aTo)
{
    if (aFrom.empty())
        return std::string(aText);
    std::string out;
    std::size_t pos = 0;
    // Each search resumes just after the previous match, so matches never overlap. Example: "aaa"
    // with "aa" replaced by "b" gives "ba".
    for (std::size_t hit; (hit = aText.find(aFrom, pos)) != std::string_view::npos; pos = hit + aFrom.size()) {
        out.append(aText.substr(pos, hit - pos));
        out.append(aTo);
    }
    out.append(aText.substr(pos));
    return out;
}

std::string FillPlaceholders(std::string aTemplate, std::initializer_list<std::string> aValues)
{
    std::size_t from = 0;
    for (const std::string& value : aValues) {
        const std::size_t at = aTemplate.find("%s", from);
        if (at == std::string::npos)
            break;
        aTemplate.replace(at, 2, value);
        // Moving past the inserted value is what keeps a "%s" inside that value from being filled
        // by the next one.
        from = at + value.size();
    }
    return aTemplate;
}
