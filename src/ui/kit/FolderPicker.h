// SPDX-License-Identifier: GPL-3.0-or-later
// UI side of the platform layer: the folder picker (Qt's own dialog, several folders at once).
#pragma once

#include "ui/kit/PickerDialog.h" // PickedFolderPath, for the callers of the picker

#include <string>
#include <vector>

class QWidget;

// The picker's own captions in the interface language (Qt's are English only); an empty one
// keeps Qt's caption.
struct TFolderPickerLabels {
    std::string LookIn;
    std::string FileName;
    std::string Accept;
    std::string Reject;
};

// Shows the picker; fills aFolders with the chosen folders' full paths (the names' own bytes) and
// returns true, or empties aFolders and returns false when the user cancels. A chosen folder whose
// name cannot be told apart from another's (see PickedFolderPath) is left out and the user is told.
bool SelectFolders(QWidget* aParent, const std::string& aTitle, const std::string& aInitialFolder,
                   std::vector<std::string>& aFolders, bool aMultiSelect, const TFolderPickerLabels& aLabels = {});
