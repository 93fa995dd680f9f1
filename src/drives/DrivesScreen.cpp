// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the drives screen lands.
#include "app/PlaceholderScreen.h"
#include "app/Screens.h"

QWidget* CreateDrivesScreen(QWidget* aParent) { return new TPlaceholderScreen(aParent, "Drives"); }
