// SPDX-License-Identifier: GPL-3.0-or-later
// Enter and Return press the focused button, as Space does: the program's painted buttons and
// Qt's push buttons alike, in a screen or in a dialog.
#pragma once

class QKeyEvent;
class QObject;

// Whether aKey, sent to aReceiver, is an Enter or Return (without Ctrl, Alt or Meta) that presses
// a focused, enabled push button; if so the button is pressed (animated as a click) and true is
// returned. Checkable buttons toggle, as with Space.
bool PressFocusedButton(QObject* aReceiver, const QKeyEvent& aKey);

// Makes every push button of the application answer Enter and Return so (an application-wide
// event filter, installed once; it lives as long as the application).
void InstallEnterPressesButtons();
