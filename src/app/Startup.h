// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up and shutdown, apart from main() so that a test can run them.
#pragma once

// Brings up the log, translation and settings in this order, shows the main window and runs the
// event loop until it closes. Returns 0 after a normal run; 1 when an error escaped start-up or
// shutdown, after showing its text in a message box (on stderr when there is no application object
// to show one). The command line is passed to Qt only.
int RunQuarvel(int argc, char** argv);
