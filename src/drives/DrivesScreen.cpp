// SPDX-License-Identifier: GPL-3.0-or-later
#include "drives/DrivesScreen.h"

#include "drives/DrivesFrame.h"

// Each call builds a new drives frame and returns it as its TScreen.
TScreen* CreateDrivesScreen(QWidget* aParent) { return new TfrDrivesFrame(aParent); }
