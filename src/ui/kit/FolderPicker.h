// SPDX-License-Identifier: GPL-3.0-or-later
// UI side of the platform layer: the folder picker (Qt's own dialog, several folders at once).
#pragma once

#include <optional>
#include <string>
#include <vector>

class QString;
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

// The bytes of the path that the dialog shows as aShown. Qt shows a name that is not UTF-8 with
// replacement characters and cannot turn it back into its bytes, so such a name is looked up among
// the entries of the folder above it. nullopt when two or more entries there are shown alike; a
// name that matches no entry is kept as shown (the folder is gone, and scans as empty).
std::optional<std::string> PickedFolderPath(const QString& aShown);
