// SPDX-License-Identifier: GPL-3.0-or-later
// The screen of the user's standard folders, as the main window makes it.
#pragma once

class QWidget;
class TScreen;

TScreen* CreateDefaultFoldersScreen(QWidget* aParent);
