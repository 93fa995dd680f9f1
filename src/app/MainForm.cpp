// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainForm.h"

TfmMain::TfmMain(QWidget* aParent) : QWidget(aParent)
{
    setWindowTitle(QStringLiteral("Quarvel"));
    // The window gets only a title and a starting size of 790 by 520 pixels; no child widgets are
    // made here.
    resize(790, 520);
}
