// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/ResultsScreen.h"

#include "ui/results/ResultsFrame.h"

// Gives the main window a new results frame under aParent.
TScreen* CreateResultsScreen(QWidget* aParent) { return new TfrResultsFrame(aParent); }
