// SPDX-License-Identifier: GPL-3.0-or-later
// The layout itself: the weights of the folders below the one laid out, then squarified rows
// folder by folder, depth first.
#include "engine/results/TreemapLayout.h"

#include "engine/files/EntryWeigher.h"
#include "engine/files/FileExtension.h"
#include "platform/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Frames nest no deeper than this, whatever the border: the layout recurses once a frame.
constexpr std::uint16_t kDeepestFrame = 1024;

// How many tiles of one folder are added between looks at the stop flag.
constexpr std::size_t kPollEvery = 4096;

bool Raised(const std::atomic<bool>* aStop) { return aStop && aStop->load(std::memory_order_relaxed); }

// What a folder weighs itself beside its entries: by space on the drive its own blocks, as the
// scan's totals count them (engine/scan/DiskUsage.h); by length nothing.
std::int64_t OwnWeight(const TFileIndex& aIndex, std::uint32_t aFolder, TWeigh aWeigh)
{
    return aWeigh == TWeigh::wDiskUsage ? std::max<std::int64_t>(aIndex.OwnAllocated(aFolder), 0) : 0;
}

// The weight of an entry as the scan's totals count it: nothing at or below the size limit.
std::int64_t CountedWeight(const TEntryWeigher& aWeigh, const TEntryBlock& aBlock, TEntryPlace aPlace,
                           std::int64_t aLimit)
{
    const std::int64_t weight = aWeigh(aBlock, aPlace);
    return weight > aLimit ? weight : 0;
}

// The weight of every listed folder at and below aFolder, by folder number (0 elsewhere), the
// same figures as the scan's totals; nothing when stopped.
std::optional<std::vector<std::int64_t>> FolderWeights(const TFileIndex& aIndex, std::size_t aFolder,
                                                       const TEntryWeigher& aWeigh, TWeigh aKind, std::int64_t aLimit,
                                                       const std::atomic<bool>* aStop)
{
    std::vector<std::int64_t> weights(aIndex.FolderCount(), 0);
    std::vector<std::uint32_t> order; // depth first: each folder before those it holds
    std::vector<std::uint32_t> pending{static_cast<std::uint32_t>(aFolder)};
    const TWalkEntries& entries = aIndex.Entries();
    while (!pending.empty()) {
        const std::uint32_t folder = pending.back();
        pending.pop_back();
        if (aIndex.State(folder) != TFolderState::fsListed)
            continue;
        if (Raised(aStop))
            return std::nullopt;
        order.push_back(folder);
        std::int64_t own = OwnWeight(aIndex, folder, aKind);
        entries.VisitFolder(folder, [&](TEntryPlace aPlace) {
            own = SaturatedAdd(own, CountedWeight(aWeigh, entries.Block(aPlace.Block), aPlace, aLimit));
        });
        weights[folder] = own;
        for (const std::uint32_t sub : aIndex.SubFolders(folder))
            pending.push_back(sub);
    }
    for (std::size_t i = order.size(); i-- > 1;) {
        std::int64_t& parent = weights[aIndex.Parent(order[i])];
        parent = SaturatedAdd(parent, weights[order[i]]);
    }
    return weights;
}

// One child of a folder waiting for its place.
struct TPending {
    std::int64_t Size = 0;
    TIndexItem Item;
    TTileKind Kind = TTileKind::tkFile;
};

// The worse of the aspect ratios of a row of areas aLargest .. aSmallest summing to aSum laid
// along a side of length aSide.
double WorstRatio(double aSide, double aSum, double aLargest, double aSmallest)
{
    const double side2 = aSide * aSide;
    const double sum2 = aSum * aSum;
    return std::max(side2 * aLargest / sum2, sum2 / (side2 * aSmallest));
}

// Places a row of areas aAreas[aFirst, aEnd) (summing to aSum) along the shorter side of aFree and
// takes its strip off aFree. The last row, and the last tile of a row, end exactly on aFree's edge.
void PlaceRow(const std::vector<double>& aAreas, std::size_t aFirst, std::size_t aEnd, double aSum, bool aLastRow,
              TTreemapRect& aFree, std::vector<TTreemapRect>& aRects)
{
    const bool column = aFree.Width() >= aFree.Height(); // a column at the left of a wide space
    const double along = column ? aFree.Height() : aFree.Width();
    const double thick = aSum / along;
    TTreemapRect strip = aFree;
    if (column) {
        strip.Right = aLastRow ? aFree.Right : aFree.Left + thick;
        aFree.Left = strip.Right;
    } else {
        strip.Bottom = aLastRow ? aFree.Bottom : aFree.Top + thick;
        aFree.Top = strip.Bottom;
    }
    double at = column ? strip.Top : strip.Left;
    for (std::size_t i = aFirst; i < aEnd; ++i) {
        TTreemapRect rect = strip;
        const double next = at + aAreas[i] / thick;
        if (column) {
            rect.Top = at;
            rect.Bottom = i + 1 == aEnd ? strip.Bottom : next;
            at = rect.Bottom;
        } else {
            rect.Left = at;
            rect.Right = i + 1 == aEnd ? strip.Right : next;
            at = rect.Right;
        }
        aRects.push_back(rect);
    }
}

// Squarified rows: aAreas (biggest first, summing to aSpace's area) into rectangles, in order.
std::vector<TTreemapRect> Squarify(const std::vector<double>& aAreas, TTreemapRect aSpace)
{
    std::vector<TTreemapRect> rects;
    rects.reserve(aAreas.size());
    TTreemapRect free = aSpace;
    std::size_t first = 0;
    while (first < aAreas.size()) {
        const double side = std::min(free.Width(), free.Height());
        double sum = 0;
        double worst = std::numeric_limits<double>::infinity();
        std::size_t end = first;
        while (end < aAreas.size()) {
            const double grown = WorstRatio(side, sum + aAreas[end], aAreas[first], aAreas[end]);
            if (end > first && grown > worst)
                break;
            worst = grown;
            sum += aAreas[end++];
        }
        PlaceRow(aAreas, first, end, sum, end == aAreas.size(), free, rects);
        first = end;
    }
    return rects;
}

// Adds a tile's own ridge to the cushion it inherits (van Wijk and van de Wetering's AddRidge, in
// both directions).
void AddRidges(std::array<double, 4>& aCushion, const TTreemapRect& aRect, double aHeight)
{
    if (aRect.Width() > 0) {
        aCushion[1] += 4 * aHeight * (aRect.Right + aRect.Left) / aRect.Width();
        aCushion[0] -= 4 * aHeight / aRect.Width();
    }
    if (aRect.Height() > 0) {
        aCushion[3] += 4 * aHeight * (aRect.Bottom + aRect.Top) / aRect.Height();
        aCushion[2] -= 4 * aHeight / aRect.Height();
    }
}

bool HasMark(const std::vector<std::uint32_t>& aSorted, std::uint32_t aFolder)
{
    return std::binary_search(aSorted.begin(), aSorted.end(), aFolder);
}

bool PlaceBefore(TEntryPlace aLeft, TEntryPlace aRight)
{
    return aLeft.Block != aRight.Block ? aLeft.Block < aRight.Block : aLeft.At < aRight.At;
}

class TLayoutBuilder {
public:
    TLayoutBuilder(const TFileIndex& aIndex, TWeigh aWeigh, const TTreemapMarks& aMarks,
                   const TTreemapOptions& aOptions, const std::atomic<bool>* aStop)
        : FIndex(aIndex),
          FKind(aWeigh),
          FWeigh(aIndex, aWeigh),
          FMarks(aMarks),
          FOptions(aOptions),
          FStop(aStop)
    {
        std::sort(FMarks.Folders.begin(), FMarks.Folders.end());
        std::sort(FMarks.Files.begin(), FMarks.Files.end(), PlaceBefore);
    }

    TTreemapLayout Build(std::size_t aFolder, TTreemapRect aView)
    {
        TTreemapLayout layout;
        layout.Options = FOptions;
        std::optional<std::vector<std::int64_t>> weights =
            FolderWeights(FIndex, aFolder, FWeigh, FKind, FOptions.SizeLimit, FStop);
        if (!weights) {
            layout.Stopped = true;
            return layout;
        }
        FWeights = std::move(*weights);
        if (FWeights[aFolder] <= 0 || aView.Area() <= 0)
            return layout;
        FTiles = &layout.Tiles;
        TTreemapTile root;
        root.Rect = aView;
        root.Content = aView;
        root.Size = FWeights[aFolder];
        root.Item.Folder = static_cast<std::uint32_t>(aFolder);
        root.Framed = true;
        root.Collected = HasMark(FMarks.Folders, root.Item.Folder);
        AddRidges(root.Cushion, aView, FOptions.CushionHeight);
        layout.Tiles.push_back(root);
        FillFolder(0);
        layout.Tiles[0].End = static_cast<std::uint32_t>(layout.Tiles.size());
        layout.Stopped = FStopped;
        return layout;
    }

private:
    // Lays out the contents of framed folder tile aTile, and everything below them.
    void FillFolder(std::uint32_t aTile)
    {
        if (FStopped || (FStopped = Raised(FStop)))
            return;
        const TTreemapTile folder = (*FTiles)[aTile];
        const TTreemapRect space = folder.Content;
        if (space.Area() <= 0 || folder.Size <= 0)
            return;
        std::vector<TPending> children = Children(folder.Item.Folder, folder.Size, space.Area());
        if ((FStopped = Raised(FStop)))
            return;
        std::vector<double> areas;
        areas.reserve(children.size());
        const double scale = space.Area() / static_cast<double>(folder.Size);
        for (const TPending& child : children)
            areas.push_back(static_cast<double>(child.Size) * scale);
        const std::vector<TTreemapRect> rects = Squarify(areas, space);
        if (FTiles->capacity() - FTiles->size() < children.size())
            FTiles->reserve(std::max(FTiles->size() + children.size(), 2 * FTiles->capacity()));
        for (std::size_t i = 0; i < children.size() && !FStopped; ++i) {
            // A folder of a million files is looked at as it goes, not only between folders.
            if (i % kPollEvery == kPollEvery - 1 && (FStopped = Raised(FStop)))
                break;
            const std::uint32_t tile = AddTile(aTile, children[i], rects[i]);
            if ((*FTiles)[tile].Framed)
                FillFolder(tile);
            (*FTiles)[tile].End = static_cast<std::uint32_t>(FTiles->size());
        }
    }

    // The folder's subfolders and files that weigh something, those too small for aArea's share
    // joined in one rest with what the folder weighs itself; biggest first.
    std::vector<TPending> Children(std::uint32_t aFolder, std::int64_t aSize, double aArea)
    {
        // Below this weight an item would take less than the smallest tile.
        const double least = FOptions.MinTileArea * static_cast<double>(aSize) / aArea;
        std::vector<TPending> children;
        std::int64_t rest = OwnWeight(FIndex, aFolder, FKind);
        const auto offer = [&](const TPending& aChild) {
            if (aChild.Size <= 0)
                return;
            if (static_cast<double>(aChild.Size) < least)
                rest += aChild.Size;
            else
                children.push_back(aChild);
        };
        for (const std::uint32_t sub : FIndex.SubFolders(aFolder))
            offer({FWeights[sub], TIndexItem{sub, false, {}}, TTileKind::tkFolder});
        const TWalkEntries& entries = FIndex.Entries();
        entries.VisitFolder(aFolder, [&](TEntryPlace aPlace) {
            offer({CountedWeight(FWeigh, entries.Block(aPlace.Block), aPlace, FOptions.SizeLimit),
                   TIndexItem{aFolder, true, aPlace}, TTileKind::tkFile});
        });
        if (rest > 0)
            children.push_back({rest, TIndexItem{aFolder, false, {}}, TTileKind::tkRest});
        std::stable_sort(children.begin(), children.end(),
                         [](const TPending& aLeft, const TPending& aRight) { return aLeft.Size > aRight.Size; });
        return children;
    }

    std::uint32_t AddTile(std::uint32_t aParent, const TPending& aChild, const TTreemapRect& aRect)
    {
        const TTreemapTile& parent = (*FTiles)[aParent];
        TTreemapTile tile;
        tile.Rect = aRect;
        tile.Content = aRect;
        tile.Size = aChild.Size;
        tile.Item = aChild.Item;
        tile.Parent = aParent;
        tile.Depth = static_cast<std::uint16_t>(parent.Depth + 1);
        tile.Kind = aChild.Kind;
        tile.UnderCollected = parent.Collected || parent.UnderCollected;
        tile.Cushion = parent.Cushion;
        AddRidges(tile.Cushion, aRect, RidgeHeight(tile.Depth));
        if (aChild.Kind == TTileKind::tkFile) {
            const TEntryBlock& block = FIndex.Entries().Block(aChild.Item.Place.Block);
            if (block.Kind(aChild.Item.Place.At) == TEntryKind::ekFile)
                tile.Category = CategoryOfWritten(RawExtension(block.Name(aChild.Item.Place.At)));
            tile.Collected =
                std::binary_search(FMarks.Files.begin(), FMarks.Files.end(), aChild.Item.Place, PlaceBefore);
        } else if (aChild.Kind == TTileKind::tkFolder) {
            tile.Collected = HasMark(FMarks.Folders, aChild.Item.Folder);
            Frame(tile);
        }
        FTiles->push_back(tile);
        return static_cast<std::uint32_t>(FTiles->size() - 1);
    }

    // A folder with room for a frame gets one, and a header where there is room for that too.
    void Frame(TTreemapTile& aTile) const
    {
        const TTreemapRect& rect = aTile.Rect;
        if (rect.Width() < FOptions.MinFramed || rect.Height() < FOptions.MinFramed || aTile.Depth >= kDeepestFrame)
            return;
        aTile.Framed = true;
        const double border = FOptions.Border;
        aTile.HasHeader =
            rect.Height() >= 2 * (FOptions.HeaderHeight + border) && rect.Width() >= FOptions.MinHeaderWidth;
        aTile.Content.Left = rect.Left + border;
        aTile.Content.Right = rect.Right - border;
        aTile.Content.Top = rect.Top + border + (aTile.HasHeader ? FOptions.HeaderHeight : 0);
        aTile.Content.Bottom = rect.Bottom - border;
    }

    // The height of the ridges of tiles aDepth levels in.
    double RidgeHeight(std::uint16_t aDepth)
    {
        while (FRidgeHeights.size() <= aDepth)
            FRidgeHeights.push_back(FRidgeHeights.empty() ? FOptions.CushionHeight
                                                          : FRidgeHeights.back() * FOptions.CushionFalloff);
        return FRidgeHeights[aDepth];
    }

    const TFileIndex& FIndex;
    TWeigh FKind;
    TEntryWeigher FWeigh;
    std::vector<double> FRidgeHeights; // by depth
    TTreemapMarks FMarks;
    TTreemapOptions FOptions;
    const std::atomic<bool>* FStop;
    std::vector<std::int64_t> FWeights;
    std::vector<TTreemapTile>* FTiles = nullptr;
    bool FStopped = false;
};

} // namespace

TTreemapLayout LayTreemap(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh, TTreemapRect aView,
                          const TTreemapMarks& aMarks, const TTreemapOptions& aOptions, const std::atomic<bool>* aStop)
{
    if (aFolder >= aIndex.FolderCount()) {
        TTreemapLayout empty;
        empty.Options = aOptions;
        return empty;
    }
    return TLayoutBuilder(aIndex, aWeigh, aMarks, aOptions, aStop).Build(aFolder, aView);
}
