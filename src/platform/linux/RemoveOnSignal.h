// SPDX-License-Identifier: GPL-3.0-or-later
// Files the program made and has not put in place yet are removed when SIGINT, SIGTERM or SIGHUP
// end the process, so that Ctrl+C, a kill or a closed terminal leave nothing half-made behind.
// The handlers are set whenever a name is held, and only for signals left at their default: a
// signal the program ignores (as under nohup) stays ignored, one it handles itself stays its own.
// After the removal the process ends as the signal would have ended it.
#pragma once

#include <string_view>

#include <sys/types.h>

// Holds aName in the folder aFolderFd (which must stay open while held) as a file to remove on
// one of those signals, but only while that name is still the file (aDevice, aInode): a name
// taken over by another file is left be. -1 when no place is free (the name is then not held),
// else the place to let go of it by.
int HoldForRemovalOnSignal(int aFolderFd, std::string_view aName, dev_t aDevice, ino_t aInode);

// Stops holding the name at aSlot (from HoldForRemovalOnSignal; -1 does nothing). The file is
// not removed. Once this returns, a signal handler no longer reads that place.
void ReleaseRemovalOnSignal(int aSlot);
