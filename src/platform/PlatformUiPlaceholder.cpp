// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the UI side of the platform layer lands.
#include "platform/FolderPicker.h"
#include "platform/PathIcon.h"

bool GetPathIcon(const std::string&, QPixmap&) { return false; }

bool SelectFolders(QWidget*, const std::string&, const std::string&, std::vector<std::string>& aFolders, bool)
{
    aFolders.clear();
    return false;
}
