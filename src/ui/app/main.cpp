// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app/Startup.h"

// Passes the command line unchanged to RunQuarvel and returns its result as the exit code.
int main(int argc, char** argv) { return RunQuarvel(argc, argv); }
