// SPDX-License-Identifier: GPL-3.0-or-later
// UI side of the platform layer: the folder picker (Qt's own dialog, several folders at once).
#pragma once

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

// Shows the picker; fills aFolders with the chosen folders' full paths and returns true, or
// empties aFolders and returns false when the user cancels.
bool SelectFolders(QWidget* aParent, const std::string& aTitle, const std::string& aInitialFolder,
                   std::vector<std::string>& aFolders, bool aMultiSelect, const TFolderPickerLabels& aLabels = {});
