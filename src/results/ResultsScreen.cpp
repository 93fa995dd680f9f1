// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Screens.h"
#include "results/ResultsFrame.h"

QWidget* CreateResultsScreen(QWidget* aParent) { return new TfrResultsFrame(aParent); }
