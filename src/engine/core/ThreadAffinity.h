// SPDX-License-Identifier: GPL-3.0-or-later
// Which thread is the UI thread, for the debug checks of code that must only run there
// (translation, message delivery). The engine knows no Qt, so the UI names its thread at start-up.
#pragma once

#include <thread>

// Names the UI thread. A default id forgets it again (tests, the command-line tool).
void SetUiThread(std::thread::id aId);
// True on the named UI thread, and everywhere while none is named.
bool IsUiThread();
