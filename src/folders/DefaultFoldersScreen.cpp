// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Screens.h"
#include "folders/DefaultFoldersFrame.h"

QWidget* CreateDefaultFoldersScreen(QWidget* aParent) { return new TfrDefaultFoldersFrame(aParent); }
