// SPDX-License-Identifier: GPL-3.0-or-later
// The part of the system facts that every backend shares (the reading is in linux/, windows/).
#include "platform/SystemFacts.h"

std::string TSystemFacts::Dmi(const std::string& aName) const
{
    for (const auto& [name, value] : DmiId)
        if (name == aName)
            return value;
    return {};
}
