// SPDX-License-Identifier: GPL-3.0-or-later
// The user's text for the outcome of a folder move. The move runs on a worker thread and hands back
// codes and paths only; the text is built here, on the user-interface thread, where translation
// lives.
#pragma once

#include "platform/KnownFolderFacts.h"

#include <cstddef>
#include <string>

// At most this many items of each list are named in the text; the log names them all.
inline constexpr std::size_t kRelocateListedItems = 20;

// The translated text for aResult: the success, the refusal with what caused it, or the failure
// with the system's reason and the path it concerns, whether everything is back in its old place
// and, when not, which items are in which place. Calls Translate: user-interface thread only.
std::string RelocateMessage(const TRelocateResult& aResult);
