// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system redirection switch of LongPath.h as a scope: off for this thread while the guard
// lives, and back as it was when it ends, however the scope is left. Guards nest.
#pragma once

#include "platform/LongPath.h"

class TFsRedirectionOff {
public:
    TFsRedirectionOff() { DisableFsRedirection(); }
    ~TFsRedirectionOff() { RestoreFsRedirection(); }
    TFsRedirectionOff(const TFsRedirectionOff&) = delete;
    TFsRedirectionOff& operator=(const TFsRedirectionOff&) = delete;
};
