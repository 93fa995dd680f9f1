// SPDX-License-Identifier: GPL-3.0-or-later
// What a view asks of a treemap's layout: the items' paths, the tile at a point or of an item, the
// neighbour in a direction, and the labels that fit.
#include "engine/results/TreemapLayout.h"

#include "platform/PathUtil.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {

// The entry named aName directly in aFolder.
std::optional<TEntryPlace> EntryNamed(const TFileIndex& aIndex, std::size_t aFolder, std::string_view aName)
{
    // Visits every entry of the folder without stopping early and keeps the first one whose name
    // matches, so a later entry with the same name is never returned.
    std::optional<TEntryPlace> found;
    const TWalkEntries& entries = aIndex.Entries();
    entries.VisitFolder(aFolder, [&](TEntryPlace aPlace) {
        if (!found && entries.Block(aPlace.Block).Name(aPlace.At) == aName)
            found = aPlace;
    });
    return found;
}

// Whether aInner lies below aOuter in the tree of tiles.
bool IsBelow(const TTreemapLayout& aLayout, std::uint32_t aInner, std::uint32_t aOuter)
{
    // Tiles are in depth-first order, so a tile's descendants are exactly the indices after it and
    // below its End; for example, tile 3 with End 7 has descendants 4, 5 and 6.
    return aInner > aOuter && aInner < aLayout.Tiles[aOuter].End;
}

// How far aTile lies beyond aFrom's side in aDirection (negative: not wholly beyond it); how far
// apart they lie across that direction (negative: by how much they overlap there); and how far
// apart their middles lie across it.
struct TDistances {
    double Gap = 0;
    double Apart = 0;
    double Middles = 0;
};
TDistances Distances(const TTreemapRect& aFrom, const TTreemapRect& aTile, TTreemapDirection aDirection)
{
    // Moving left or right, the across measures use the vertical extents; moving up or down, they
    // use the horizontal ones.
    const bool across = aDirection == TTreemapDirection::tdLeft || aDirection == TTreemapDirection::tdRight;
    TDistances distances;
    if (across) {
        // Apart is the start of the later extent minus the end of the earlier one. For from 0..10
        // and tile 10..20 it is 0 (they touch). For tile 5..15 it is 5 - 10 = -5 (they overlap by
        // 5).
        distances.Apart = std::max(aTile.Top, aFrom.Top) - std::min(aTile.Bottom, aFrom.Bottom);
        distances.Middles = std::abs(aTile.Top + aTile.Bottom - aFrom.Top - aFrom.Bottom) / 2;
    } else {
        distances.Apart = std::max(aTile.Left, aFrom.Left) - std::min(aTile.Right, aFrom.Right);
        distances.Middles = std::abs(aTile.Left + aTile.Right - aFrom.Left - aFrom.Right) / 2;
    }
    switch (aDirection) {
    // Gap is positive when the tile lies beyond that side. For example, from.Left 100 and
    // tile.Right 95 give 5 going left, and a tile overlapping the side gives a negative gap.
    case TTreemapDirection::tdLeft: distances.Gap = aFrom.Left - aTile.Right; break;
    case TTreemapDirection::tdRight: distances.Gap = aTile.Left - aFrom.Right; break;
    case TTreemapDirection::tdUp: distances.Gap = aFrom.Top - aTile.Bottom; break;
    case TTreemapDirection::tdDown: distances.Gap = aTile.Top - aFrom.Bottom; break;
    }
    return distances;
}

// The start of every whole character of aText (bytes that do not continue one), and its end.
std::vector<std::size_t> CharacterStarts(std::string_view aText)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < aText.size(); ++i)
        if ((static_cast<unsigned char>(aText[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(aText.size());
    return starts;
}

// Appended by ElideText after the kept start of a cut text.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
// A cut name keeps at least this many characters, or it is not worth a label.
constexpr std::size_t kLeastKept = 4;

// aName cut to aWidth, or "" where too little of it would be left to tell what it is.
std::string LabelText(std::string_view aName, double aWidth, const std::function<double(std::string_view)>& aTextWidth)
{
    std::string text = ElideText(aName, aWidth, aTextWidth);
    // A size change means the text was cut or emptied. The character count includes the ellipsis,
    // so a cut text needs at least five characters. For example, "abc…" (3 kept) is dropped, while
    // "abcd…" is kept. An empty cut text counts 0 characters and is dropped as well.
    if (text.size() != aName.size() && CharacterStarts(text).size() - 1 < kLeastKept + 1)
        return {};
    return text;
}

std::optional<TTreemapLabel> HeaderLabel(const TTreemapLayout& aLayout, std::uint32_t aTile, const TFileIndex& aIndex,
                                         const TLabelMetrics& aMetrics,
                                         const std::function<std::string(std::int64_t)>& aSizeText)
{
    const TTreemapTile& tile = aLayout.Tiles[aTile];
    const TTreemapOptions& options = aLayout.Options;
    // A header label needs a whole line inside the strip, or none is placed.
    if (aMetrics.LineHeight > options.HeaderHeight)
        return std::nullopt;
    const double left = tile.Rect.Left + options.Border + aMetrics.Padding;
    // The width lies inside the border and the padding on both sides. It can be negative for a
    // narrow tile, and then ElideText returns "" and the header gets no label.
    const double width = tile.Rect.Right - options.Border - aMetrics.Padding - left;
    const std::string name = ItemName(aIndex, tile.Item);
    // Name and size are tried first on one line, two spaces apart. When that is too wide, the name
    // alone is cut to fit, and the size is never shown cut.
    std::string text = name + "  " + aSizeText(tile.Size);
    if (aMetrics.TextWidth(text) > width)
        text = LabelText(name, width, aMetrics.TextWidth);
    if (text.empty())
        return std::nullopt;
    // The line is centred vertically in the strip below the top border. For example, HeaderHeight
    // 16 and LineHeight 14 put it 1 pixel below the border.
    const double top = tile.Rect.Top + options.Border + (options.HeaderHeight - aMetrics.LineHeight) / 2;
    const double textWidth = std::min(width, aMetrics.TextWidth(text));
    const TTreemapRect rect{left, top, left + textWidth, top + aMetrics.LineHeight};
    return TTreemapLabel{aTile, rect, {std::move(text)}};
}

std::optional<TTreemapLabel> TileLabel(const TTreemapLayout& aLayout, std::uint32_t aTile, const TFileIndex& aIndex,
                                       const TLabelMetrics& aMetrics,
                                       const std::function<std::string(std::int64_t)>& aSizeText)
{
    const TTreemapTile& tile = aLayout.Tiles[aTile];
    // Padding is taken from each side of the whole tile. For example, a 40×20 tile with Padding 3
    // leaves 34×14. That holds one 14-pixel line but not the 28 needed for a size line.
    const double width = tile.Rect.Width() - 2 * aMetrics.Padding;
    const double height = tile.Rect.Height() - 2 * aMetrics.Padding;
    if (height < aMetrics.LineHeight || width <= 0)
        return std::nullopt;
    TTreemapLabel label{aTile, {}, {LabelText(ItemName(aIndex, tile.Item), width, aMetrics.TextWidth)}};
    if (label.Lines[0].empty())
        return std::nullopt;
    // The size line is added only when two lines fit in height and the size fits unshortened;
    // otherwise the label is the name alone.
    if (height >= 2 * aMetrics.LineHeight) {
        std::string size = aSizeText(tile.Size);
        if (aMetrics.TextWidth(size) <= width)
            label.Lines.push_back(std::move(size));
    }
    double textWidth = 0;
    for (const std::string& line : label.Lines)
        textWidth = std::max(textWidth, std::min(width, aMetrics.TextWidth(line)));
    const double textHeight = static_cast<double>(label.Lines.size()) * aMetrics.LineHeight;
    // The block of lines is centred in the tile both ways.
    const double left = tile.Rect.Left + (tile.Rect.Width() - textWidth) / 2;
    const double top = tile.Rect.Top + (tile.Rect.Height() - textHeight) / 2;
    label.Rect = {left, top, left + textWidth, top + textHeight};
    return label;
}

} // namespace

std::string ItemName(const TFileIndex& aIndex, const TIndexItem& aItem)
{
    if (aItem.IsFile)
        return std::string(aIndex.Entries().Block(aItem.Place.Block).Name(aItem.Place.At));
    // Folder 0 is the start folder, named by the last component of its key; other folders use
    // their listed name.
    if (aItem.Folder == 0)
        return LastPathComponent(aIndex.StartKey());
    return std::string(aIndex.FolderName(aItem.Folder));
}

std::string ItemPath(const TFileIndex& aIndex, const TIndexItem& aItem)
{
    const std::string folder = aIndex.FolderKey(aItem.Folder);
    // A file's path is its holding folder's key joined with its entry's name.
    return aItem.IsFile ? ChildPath(folder, aIndex.Entries().Block(aItem.Place.Block).Name(aItem.Place.At)) : folder;
}

std::optional<TIndexItem> ItemOfPath(const TFileIndex& aIndex, std::string_view aPath)
{
    // A path that names a folder is taken as that folder. Only otherwise is it read as a file
    // listed in its parent folder.
    if (const std::optional<std::size_t> folder = aIndex.FindFolder(aPath))
        return TIndexItem{static_cast<std::uint32_t>(*folder), false, {}};
    const std::optional<std::size_t> holder = aIndex.FindFolder(ParentFolderOf(aPath, ""));
    if (!holder)
        return std::nullopt;
    const std::optional<TEntryPlace> place = EntryNamed(aIndex, *holder, LastPathComponent(aPath));
    if (!place)
        return std::nullopt;
    // The file item keeps the folder that lists it, so ItemPath can rebuild its full path.
    return TIndexItem{static_cast<std::uint32_t>(*holder), true, *place};
}

TTreemapMarks MarksOfPaths(const TFileIndex& aIndex, const std::vector<std::string>& aPaths)
{
    TTreemapMarks marks;
    for (const std::string& path : aPaths) {
        const std::optional<TIndexItem> item = ItemOfPath(aIndex, path);
        // Paths the index does not hold yield no item and are left out.
        if (item && item->IsFile)
            marks.Files.push_back(item->Place);
        else if (item)
            marks.Folders.push_back(item->Folder);
    }
    return marks;
}

std::optional<std::uint32_t> TileAt(const TTreemapLayout& aLayout, double aX, double aY)
{
    const std::vector<TTreemapTile>& tiles = aLayout.Tiles;
    // The root must hold the point. Because rectangles exclude their right and bottom edges, a
    // point on the view's right or bottom edge finds no tile.
    if (tiles.empty() || !tiles[0].Rect.Contains(aX, aY))
        return std::nullopt;
    std::uint32_t at = 0;
    // Scans the children of the current tile. A child that holds the point becomes current, and
    // child++ moves to its first child while the bound becomes that child's End; otherwise the
    // child's subtree is skipped by jumping to its End. For example, with the root's End at 10,
    // child 1 (End 5) missing the point jumps to 5. If tile 5 holds it, the scan continues at 6 up
    // to tiles[5].End.
    for (std::uint32_t child = 1; child < tiles[at].End;) {
        if (tiles[child].Rect.Contains(aX, aY))
            at = child++;
        else
            child = tiles[child].End;
    }
    return at;
}

std::optional<std::uint32_t> FindTile(const TTreemapLayout& aLayout, const TFileIndex& aIndex, const TIndexItem& aItem)
{
    const std::vector<TTreemapTile>& tiles = aLayout.Tiles;
    const auto find = [&](auto aMatches) -> std::optional<std::uint32_t> {
        const auto found = std::find_if(tiles.begin(), tiles.end(), aMatches);
        if (found == tiles.end())
            return std::nullopt;
        return static_cast<std::uint32_t>(found - tiles.begin());
    };
    // Each lookup is a linear scan over all tiles. Rest tiles are excluded here because they carry
    // their folder as Item and would otherwise match that folder.
    if (const auto exact =
            find([&](const TTreemapTile& aTile) { return aTile.Kind != TTileKind::tkRest && aTile.Item == aItem; }))
        return exact;
    if (aItem.IsFile)
        if (const auto rest = find([&](const TTreemapTile& aTile) {
                return aTile.Kind == TTileKind::tkRest && aTile.Item.Folder == aItem.Folder;
            }))
            return rest;
    // Starts at the item's own folder, so a file whose folder has a tile gets that folder. Then it
    // climbs parents until kNoParent or a number outside the index.
    for (std::uint32_t folder = aItem.Folder; folder != TFileIndex::kNoParent && folder < aIndex.FolderCount();
         folder = aIndex.Parent(folder))
        if (const auto above = find([&](const TTreemapTile& aTile) {
                return aTile.Kind == TTileKind::tkFolder && aTile.Item.Folder == folder;
            }))
            return above;
    return std::nullopt;
}

// A tile has no descendants exactly when its End is the next index.
bool IsLeafTile(const TTreemapLayout& aLayout, std::uint32_t aTile) { return aLayout.Tiles[aTile].End == aTile + 1; }

std::optional<std::uint32_t> NeighbourTile(const TTreemapLayout& aLayout, std::uint32_t aFrom,
                                           TTreemapDirection aDirection)
{
    const std::vector<TTreemapTile>& tiles = aLayout.Tiles;
    // A start outside the layout has no neighbour.
    if (aFrom >= tiles.size())
        return std::nullopt;
    const TTreemapRect& from = tiles[aFrom].Rect;
    constexpr double kSlack = 1e-3; // edges that touch count as beyond
    std::optional<std::uint32_t> best;
    // Sharing a stretch with aFrom first, then the nearest, then the closest across, then the
    // best lined up.
    std::tuple<bool, double, double, double> bestScore{true, 0, 0, 0};
    // Starts at 1 because the root holds every tile. Tiles inside aFrom, tiles that hold others
    // and aFrom itself are never candidates.
    for (std::uint32_t tile = 1; tile < tiles.size(); ++tile) {
        if (tile == aFrom || !IsLeafTile(aLayout, tile) || IsBelow(aLayout, tile, aFrom))
            continue;
        const TDistances distances = Distances(from, tiles[tile].Rect, aDirection);
        // Tiles that reach into aFrom's side by more than the slack are not beyond it; touching
        // ones are.
        if (distances.Gap < -kSlack)
            continue;
        // Tuples compare element by element, and false sorts first, so tiles overlapping aFrom
        // across (Apart below -kSlack) win before any that do not. After that the smaller gap
        // wins, then the smaller separation (all overlaps tie at 0), then the closer middles. For
        // example, moving right from x 0..10, y 0..10, a tile at y 5..15 (Apart -5) beats one at y
        // 10..20 (Apart 0) even though both touch.
        const std::tuple<bool, double, double, double> score{distances.Apart > -kSlack, distances.Gap,
                                                             std::max(0.0, distances.Apart), distances.Middles};
        // A strict comparison keeps the lowest-numbered tile among equal scores.
        if (!best || score < bestScore) {
            best = tile;
            bestScore = score;
        }
    }
    return best;
}

std::string ElideText(std::string_view aText, double aWidth, const std::function<double(std::string_view)>& aTextWidth)
{
    if (aTextWidth(aText) <= aWidth)
        return std::string(aText);
    const std::vector<std::size_t> starts = CharacterStarts(aText);
    const auto cut = [&](std::size_t aCharacters) {
        std::string text(aText.substr(0, starts[aCharacters]));
        text += kEllipsis;
        return text;
    };
    // The most characters that fit with the ellipsis: at least one, fewer than all.
    std::size_t fits = 0;
    std::size_t low = 1;
    // The search covers 1 to one fewer than all characters. For a text with no characters the
    // subtraction wraps around, and the second loop test then skips the search.
    std::size_t high = starts.size() - 2;
    while (low <= high && high < starts.size()) {
        const std::size_t mid = (low + high) / 2;
        // A binary search, which relies on a longer start never measuring narrower than a shorter
        // one.
        if (aTextWidth(cut(mid)) <= aWidth) {
            fits = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    // When not even one character fits with the ellipsis, the result is "".
    return fits == 0 ? std::string() : cut(fits);
}

std::vector<TTreemapLabel> PlaceLabels(const TTreemapLayout& aLayout, const TFileIndex& aIndex,
                                       const TLabelMetrics& aMetrics,
                                       const std::function<std::string(std::int64_t)>& aSizeText)
{
    std::vector<TTreemapLabel> labels;
    // Starts at 1, so the root, which fills the view without a header, gets no label. Framed
    // folders without a header, and rest tiles, get none either.
    for (std::uint32_t tile = 1; tile < aLayout.Tiles.size(); ++tile) {
        const TTreemapTile& at = aLayout.Tiles[tile];
        std::optional<TTreemapLabel> label;
        if (at.HasHeader)
            label = HeaderLabel(aLayout, tile, aIndex, aMetrics, aSizeText);
        else if (IsLeafTile(aLayout, tile) && at.Kind != TTileKind::tkRest)
            label = TileLabel(aLayout, tile, aIndex, aMetrics, aSizeText);
        if (label)
            labels.push_back(std::move(*label));
    }
    return labels;
}
