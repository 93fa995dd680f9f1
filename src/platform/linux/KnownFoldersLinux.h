// SPDX-License-Identifier: GPL-3.0-or-later
// Known folders on Linux: the XDG user directories.
#pragma once

#include "platform/KnownFolderFacts.h"
#include "platform/linux/FolderMove.h"

// Relocation with test hooks for the content move.
TRelocateResult RelocateUserDir(const std::string& aGuid, std::uint32_t aFlags, const std::string& aNewPath,
                                const TMoveOptions& aMoveOptions);
