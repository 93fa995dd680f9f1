// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the files of a scan on show are within reach, to be deleted, opened or scanned again.
#pragma once

#include "engine/core/AppTypes.h"
#include "engine/core/TranslationSupport.h"
#include "platform/FolderWalk.h"
#include "platform/PathUtil.h"
#include "platform/StringUtil.h"

#include <string>

// A saved scan, whoever made it, is shown from its file and never acted on: its figures are the
// file's, and a host name is a weak proof that its paths are this machine's. Deleting a row the
// file lists as 3 bytes could delete a folder that holds gigabytes here. Only a scan made here is
// within reach; a saved scan offers an ordinary scan of its folder instead.
inline bool ScanIsSaved(const TScanItemInfo& aItem) { return !aItem.SavedFrom.empty(); }

// Whether a saved scan's folder is a folder here, which an ordinary scan can then walk.
inline bool SavedScanFolderIsHere(const TScanItemInfo& aItem)
{
    std::string reason;
    return !aItem.Path.empty() && LexicalAbsolutePath(aItem.Path) == aItem.Path &&
        ExamineStartFolder(StartPathOf(aItem.Path), reason) == TStartKind::skFolder;
}

// Why a saved scan's folder cannot be scanned here, in the program's language; empty when it can.
// Only a folder that is not there is called so: one that cannot be looked at says why.
inline std::string SavedScanFolderAbsence(const TScanItemInfo& aItem)
{
    std::string reason;
    if (aItem.Path.empty() || LexicalAbsolutePath(aItem.Path) != aItem.Path)
        return Translate("There is no such folder here.");
    switch (ExamineStartFolder(StartPathOf(aItem.Path), reason)) {
    case TStartKind::skFolder: return {};
    case TStartKind::skUnexamined:
    case TStartKind::skUnreadable:
    case TStartKind::skNoSearch: return FillPlaceholders(Translate("The folder cannot be read here: %s"), {reason});
    case TStartKind::skMissing:
    case TStartKind::skNotFolder:
    case TStartKind::skLink: break;
    }
    return Translate("There is no such folder here.");
}
