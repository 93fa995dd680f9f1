// SPDX-License-Identifier: GPL-3.0-or-later
// The pickers of a saved scan's file, to open one and to save one: Qt's own file dialog, as the
// folder picker uses it, with the program's captions in the interface language.
#pragma once

#include <string>

class QWidget;

// Asks for a saved scan to open (plain or compressed exports, or any file). Fills aPath with the
// chosen file's full path (the name's own bytes) and returns true; false, aPath untouched, when the
// user cancels or the chosen name cannot be told apart from another name in its folder.
bool PickScanFileToOpen(QWidget* aParent, std::string& aPath);

// Asks where to save a scan. aSuggestedName is the name offered at first: a bare name starts in the
// folder last used by these pickers (the home folder at first), a full path in its own folder.
// Saved scans are shown, compressed ones too; ".json" is added to a name without an extension, and
// replacing an existing file is confirmed first. Fills aPath and returns true, or returns false with aPath untouched.
bool PickScanFileToSave(QWidget* aParent, const std::string& aSuggestedName, std::string& aPath);
