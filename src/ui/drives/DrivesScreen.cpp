// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/drives/DrivesScreen.h"

#include "ui/drives/DrivesFrame.h"

// Builds the drives screen as a new TfrDrivesFrame, created with aParent as its parent.
TScreen* CreateDrivesScreen(QWidget* aParent) { return new TfrDrivesFrame(aParent); }
