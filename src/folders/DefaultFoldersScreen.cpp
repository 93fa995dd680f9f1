// SPDX-License-Identifier: GPL-3.0-or-later
#include "folders/DefaultFoldersScreen.h"

#include "folders/DefaultFoldersFrame.h"

// The frame is created with aParent as its Qt parent widget.
TScreen* CreateDefaultFoldersScreen(QWidget* aParent) { return new TfrDefaultFoldersFrame(aParent); }
