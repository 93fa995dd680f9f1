// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultsScreen.h"

#include "results/ResultsFrame.h"

// Returns a new results frame as the results screen; aParent is passed to its constructor.
TScreen* CreateResultsScreen(QWidget* aParent) { return new TfrResultsFrame(aParent); }
