// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlaceholderScreen.h"
#include "app/Screens.h"

QWidget* CreateDefaultFoldersScreen(QWidget* aParent) { return new TPlaceholderScreen(aParent, "Default folders"); }
