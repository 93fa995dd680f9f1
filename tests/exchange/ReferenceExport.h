// SPDX-License-Identifier: GPL-3.0-or-later
// An export that walks the disk on its own, one folder at a time, written as it goes: the
// reference the program's export (written from a scan's record of every file) is checked against,
// entry for entry. Linux only (POSIX descriptors).
#pragma once

#include "engine/exchange/ExportIndex.h"
#include "engine/exchange/NcduWriter.h"

#include <string>

// Writes the folder aPath and everything below it through aWriter, whose Begin has been called
// and whose Finish is the caller's. The start is named by its folder key (FolderKeyOf); entries
// come in the order the file system lists them. Links are never followed and folders of another
// mount are not entered (written as excluded "othfs"); a folder that cannot be read, or is read
// only in part, carries "read_error". False, with aError and nothing written, when aPath cannot
// be opened as a folder.
bool ReferenceExport(const std::string& aPath, TNcduWriter& aWriter, TExportCounts& aCounts, std::string& aError);
