// SPDX-License-Identifier: GPL-3.0-or-later
// The drives screen, as the main window makes it.
#pragma once

class QWidget;
class TScreen;

TScreen* CreateDrivesScreen(QWidget* aParent);
