// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/files/IndexQueries.h"

#include "engine/files/EntryWeigher.h"
#include "engine/files/FileExtension.h"
#include "platform/Platform.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace {

// Calls aVisit(folder, path below aFolder with a trailing separator, or "" for aFolder) for aFolder
// and every folder below it that was listed, depth first.
template <typename TVisit>
void VisitFoldersBelow(const TFileIndex& aIndex, std::size_t aFolder, TVisit&& aVisit)
{
    // One open folder: Next is the index of its next subfolder, and PathLength the length of path
    // up to and including its own separator.
    struct TLevel {
        std::size_t Folder = 0;
        std::size_t Next = 0;
        std::size_t PathLength = 0;
    };
    std::string path;
    std::vector<TLevel> stack{{aFolder, 0, 0}};
    // aFolder is visited first with an empty path and is not checked for fsListed itself; every
    // folder is visited as it is pushed, before anything below it.
    aVisit(aFolder, std::string_view(path));
    while (!stack.empty()) {
        // level is not used after the push_back below, which may move the stack's elements.
        TLevel& level = stack.back();
        const std::span<const std::uint32_t> subFolders = aIndex.SubFolders(level.Folder);
        if (level.Next == subFolders.size()) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t sub = subFolders[level.Next++];
        // A folder that is not fsListed is skipped together with everything below it.
        if (aIndex.State(sub) != TFolderState::fsListed)
            continue;
        // Cut back to the parent's path before adding the name: after "a/b/", b's sibling c gives
        // "a/c/".
        path.resize(level.PathLength);
        path += aIndex.FolderName(sub);
        path += kPathDelim;
        stack.push_back({sub, 0, path.size()});
        aVisit(sub, std::string_view(path));
    }
}

// Calls aVisit(block, place, weight) for every regular file below aFolder.
template <typename TVisit>
void VisitRegularFiles(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh, TVisit&& aVisit)
{
    const TEntryWeigher weigh(aIndex, aWeigh);
    const TWalkEntries& entries = aIndex.Entries();
    VisitFoldersBelow(aIndex, aFolder, [&](std::size_t aListed, std::string_view) {
        entries.VisitFolder(aListed, [&](TEntryPlace aPlace) {
            const TEntryBlock& block = entries.Block(aPlace.Block);
            // Only ekFile entries are passed on; entries of every other kind are left out.
            if (block.Kind(aPlace.At) == TEntryKind::ekFile)
                aVisit(block, aPlace.At, weigh(block, aPlace));
        });
    });
}

// The folder key of aFolder with a trailing separator.
std::string FolderPrefix(const TFileIndex& aIndex, std::size_t aFolder)
{
    std::string prefix = aIndex.FolderKey(aFolder);
    // A separator is added unless the key already ends with one, so the prefix and a path below
    // join into one path.
    if (prefix.empty() || prefix.back() != kPathDelim)
        prefix += kPathDelim;
    return prefix;
}

} // namespace

std::vector<TSizedPath> FindFiles(const TFileIndex& aIndex, std::size_t aFolder, const TNameMatcher* aMatcher,
                                  const TFileFilter& aFilter, std::size_t aTop, TWeigh aWeigh, TFindTally* aTally,
                                  const std::atomic<bool>* aStop)
{
    TFindTally tally;
    // Cleared at once, so a caller sees zeros even when the folder is out of range.
    if (aTally)
        *aTally = tally;
    TTopFiles top(aTop);
    if (aFolder >= aIndex.FolderCount())
        return top.Take();
    const std::string prefix = FolderPrefix(aIndex, aFolder);
    const TWalkEntries& entries = aIndex.Entries();
    const TEntryWeigher weigh(aIndex, aWeigh);
    // Reused for every entry under a whole-path matcher, so matching allocates only when a path
    // outgrows it.
    std::string below;
    // Looked at for every entry: a relaxed load costs next to nothing, and an expression followed
    // state set by state set may take milliseconds on one long name.
    const auto stopped = [&] {
        // Once stopped, no further load happens; the walk still passes through the remaining
        // folders, but every callback returns at once.
        tally.Stopped = tally.Stopped || (aStop && aStop->load(std::memory_order_relaxed));
        return tally.Stopped;
    };
    VisitFoldersBelow(aIndex, aFolder, [&](std::size_t aListed, std::string_view aPath) {
        if (stopped())
            return;
        entries.VisitFolder(aListed, [&](TEntryPlace aPlace) {
            if (stopped())
                return;
            const TEntryBlock& block = entries.Block(aPlace.Block);
            const std::uint32_t at = aPlace.At;
            if (block.Kind(at) == TEntryKind::ekExcluded)
                return; // left out by the scan's rules: it is no file of the scan
            // This one weight is both the size the filter tests and what the tally adds up.
            const std::int64_t weight = weigh(block, aPlace);
            const std::string_view name = block.Name(at);
            const bool regular = block.Kind(at) == TEntryKind::ekFile;
            // Non-regular entries pass an empty name, which Accepts reads as a link or a special
            // file.
            if (!aFilter.Accepts(weight, block.Modified(at), regular ? name : std::string_view()))
                return;
            if (aMatcher) {
                if (aMatcher->WholePath()) {
                    // A whole-path matcher sees the path below aFolder plus the name, such as
                    // "sub/x.txt", without the folder key.
                    below.assign(aPath);
                    below += name;
                    if (!aMatcher->Matches(below))
                        return;
                } else if (!aMatcher->Matches(name)) {
                    return;
                }
            }
            // Counted before TTopFiles decides, so matches beyond aTop are in the tally too.
            ++tally.Count;
            tally.Bytes += weight;
            top.Offer(
                weight,
                [&] {
                    std::string path = prefix;
                    path += aPath;
                    path += name;
                    return path;
                },
                block.Modified(at));
        });
    });
    // Written again with the final counts and Stopped, so a stopped search still reports what it
    // found.
    if (aTally)
        *aTally = tally;
    return top.Take();
}

TTypeTotals TypesBelow(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh)
{
    TTypeTotals totals;
    if (aFolder < aIndex.FolderCount())
        VisitRegularFiles(aIndex, aFolder, aWeigh,
                          [&](const TEntryBlock& aBlock, std::uint32_t aAt, std::int64_t aWeight) {
                              // Lowered per file, so "Photo.JPG" and "a.jpg" are both added under
                              // "jpg", and a file without an extension under "".
                              totals.Add(ExtensionOf(aBlock.Name(aAt)), aWeight);
                          });
    return totals;
}

TAgeTotals AgesBelow(const TFileIndex& aIndex, std::size_t aFolder, std::int64_t aNow, TWeigh aWeigh)
{
    TAgeTotals totals(aNow);
    if (aFolder < aIndex.FolderCount())
        VisitRegularFiles(aIndex, aFolder, aWeigh,
                          [&](const TEntryBlock& aBlock, std::uint32_t aAt, std::int64_t aWeight) {
                              totals.Add(aBlock.Modified(aAt), aWeight);
                          });
    return totals;
}
