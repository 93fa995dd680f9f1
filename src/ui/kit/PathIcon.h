// SPDX-License-Identifier: GPL-3.0-or-later
// UI side of the platform layer: the picture of a drive or folder.
#pragma once

#include "platform/Drives.h"

#include <string>

class QPixmap;

// Fills aPixmap (48 x 48 device-independent pixels) with the picture of a drive of kind aKind:
// the desktop theme's drive, removable, network or memory icon, else the program's own.
bool GetDriveIcon(TDriveKind aKind, QPixmap& aPixmap);

// The same for a folder (the theme's folder icon, else the program's own) or a file (the theme's
// icon of its type, judged by the name alone). True on success.
bool GetPathIcon(const std::string& aPath, QPixmap& aPixmap);

// The icon-theme icon named aSpec (a known folder's Icon, e.g. "folder-documents") at 48 x 48.
bool LoadIconFromResourceSpec(const std::string& aSpec, QPixmap& aPixmap);
// The desktop theme's folder icon at 48 x 48, else the program's own folder picture.
bool LoadStockFolderIcon(QPixmap& aPixmap);
