// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/folders/RelocateMessage.h"

#include "engine/core/TranslationSupport.h"
#include "platform/FileUtil.h"
#include "platform/StringUtil.h"

#include <cerrno>
#include <initializer_list>
#include <vector>

namespace {

// The system's reason, with the path it concerns: "Permission denied: /home/ann/Target".
std::string Reason(const TRelocateResult& aResult)
{
    // The system's own sentence loses its full stop: the text puts one after the path.
    std::string text = !aResult.SystemText.empty() ? std::string(Trim(TrimControls(aResult.SystemText), "."))
                                                   : TFileError{aResult.Error != 0 ? aResult.Error : EIO, {}}.Text();
    // The path follows a colon without quotes.
    if (!aResult.Path.empty())
        text += ": " + aResult.Path;
    return text;
}

// aHeading (after a blank line when aText is not empty) and one path a line; nothing for an empty
// list.
void AppendList(std::string& aText, const std::string& aHeading, const std::vector<TRelocateItem>& aItems)
{
    // An empty list adds nothing, not even its heading.
    if (aItems.empty())
        return;
    // A blank line goes before the heading only when text already precedes it.
    aText += (aText.empty() ? "" : "\n\n") + aHeading;
    // At most kRelocateListedItems paths are named: with 23 items, 20 paths and then "... and 3
    // more".
    for (std::size_t i = 0; i < aItems.size() && i < kRelocateListedItems; ++i)
        aText += "\n" + aItems[i].Path;
    if (aItems.size() > kRelocateListedItems)
        aText += "\n" +
            FillPlaceholders(Translate("... and %s more (the log lists them all)"),
                             {std::to_string(aItems.size() - kRelocateListedItems)});
}

} // namespace

std::string RelocateMessage(const TRelocateResult& aResult)
{
    switch (aResult.Outcome) {
    case TRelocateOutcome::roMoved: return Translate("Operation completed successfully");
    case TRelocateOutcome::roMovedSourcesLeft: {
        std::string text;
        AppendList(text,
                   Translate("The folder was moved, but these items could not be removed from the old place; "
                             "their copies in the new place are complete:"),
                   aResult.LeftInOldPlace);
        return text;
    }
    case TRelocateOutcome::roTargetInside: return Translate("The new location lies inside the folder that is moved.");
    case TRelocateOutcome::roMountInside:
        return FillPlaceholders(Translate("%s is the mount point of another drive; unmount it first"), {aResult.Path});
    case TRelocateOutcome::roClash:
        return FillPlaceholders(Translate("The folder could not be moved: %s already exists in the new location."),
                                {aResult.Path});
    case TRelocateOutcome::roSystemError:
        // Reason gives the system's text without its full stop, so the full stop in the template
        // does not double it.
        return FillPlaceholders(Translate("The folder could not be moved: %s."), {Reason(aResult)});
    case TRelocateOutcome::roUndone:
        return FillPlaceholders(Translate("The folder could not be moved: %s. Everything is back in its old place."),
                                {Reason(aResult)});
    case TRelocateOutcome::roUndoFailed: {
        std::string text = FillPlaceholders(
            Translate("The folder could not be moved: %s. Not everything could be put back, but nothing was deleted."),
            {Reason(aResult)});
        // Either list may be empty and then adds nothing; the line naming the old place follows
        // them in every case.
        AppendList(text, Translate("These items are only in the new place:"), aResult.OnlyInNewPlace);
        AppendList(text, Translate("These items are in both places (the originals in the old place are complete):"),
                   aResult.CopiesInNewPlace);
        text += "\n\n" + FillPlaceholders(Translate("Everything else is in its old place: %s"), {aResult.OldPlace});
        return text;
    }
    }
    // Reached only for an Outcome that no case names; the user then gets the general failure text
    // with its reason.
    return FillPlaceholders(Translate("The folder could not be moved: %s."), {Reason(aResult)});
}
