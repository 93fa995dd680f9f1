// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Screens.h"
#include "drives/DrivesFrame.h"

QWidget* CreateDrivesScreen(QWidget* aParent) { return new TfrDrivesFrame(aParent); }
