// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/folders/DefaultFoldersScreen.h"

#include "ui/folders/DefaultFoldersFrame.h"

// Returns a new TfrDefaultFoldersFrame as a TScreen; a non-null aParent owns it.
TScreen* CreateDefaultFoldersScreen(QWidget* aParent) { return new TfrDefaultFoldersFrame(aParent); }
