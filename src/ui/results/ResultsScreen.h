// SPDX-License-Identifier: GPL-3.0-or-later
// The results screen, as the main window makes it.
#pragma once

class QWidget;
class TScreen;

TScreen* CreateResultsScreen(QWidget* aParent);
