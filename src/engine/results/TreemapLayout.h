// SPDX-License-Identifier: GPL-3.0-or-later
// A treemap of one folder of a scan's record of every file: nested rectangles whose areas are the
// weights of the folders and files they stand for, laid out as squarified treemaps (Bruls,
// Huizing, van Wijk: the biggest first, rows chosen to keep tiles near square), with the cushion
// of each tile (van Wijk, van de Wetering) computed here so that painting costs a few products a
// pixel. Tiles smaller than a pixel are merged into one rest tile of their folder, so the number
// of tiles is bounded by the view's pixels, not by the files below the folder. Also what a view
// asks of a layout: the tile under a point, the neighbour of a tile in a direction, the labels
// that fit, and the paths of what tiles stand for.
#pragma once

#include "engine/files/FileCategory.h"
#include "engine/files/IndexQueries.h"
#include "engine/scan/FileIndex.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A folder of a TFileIndex by its number, or a file by its place among the index's entries (the
// folder that lists it is kept beside it, for its path).
struct TIndexItem {
    std::uint32_t Folder = 0;
    bool IsFile = false;
    TEntryPlace Place; // files only
    bool operator==(const TIndexItem& aOther) const
    {
        return Folder == aOther.Folder && IsFile == aOther.IsFile &&
            (!IsFile || (Place.Block == aOther.Place.Block && Place.At == aOther.Place.At));
    }
};

// The item's path: the folder's key, or the file's folder key and name.
std::string ItemPath(const TFileIndex& aIndex, const TIndexItem& aItem);
// The item's name as listed (the start folder: the last component of its key).
std::string ItemName(const TFileIndex& aIndex, const TIndexItem& aItem);
// The item a path (a folder key or a file's full path) names in aIndex; nothing when the index
// holds no such folder or file.
std::optional<TIndexItem> ItemOfPath(const TFileIndex& aIndex, std::string_view aPath);

// Collected items: everything they hold shows as collected. Any order; duplicates do no harm.
struct TTreemapMarks {
    std::vector<std::uint32_t> Folders;
    std::vector<TEntryPlace> Files;
};
// The marks of the collected paths that aIndex holds (others are left out).
TTreemapMarks MarksOfPaths(const TFileIndex& aIndex, const std::vector<std::string>& aPaths);

// A rectangle in pixels; tiles that touch share their edge values exactly.
struct TTreemapRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    double Width() const { return Right - Left; }
    double Height() const { return Bottom - Top; }
    double Area() const { return Width() * Height(); }
    // Left and top edges inside, right and bottom outside: a point lies in one of two neighbours.
    bool Contains(double aX, double aY) const { return aX >= Left && aX < Right && aY >= Top && aY < Bottom; }
};

enum class TTileKind : std::uint8_t {
    tkFolder, // a folder: a frame around its contents, or one plain tile when it is too small
    tkFile,
    tkRest, // the files and folders of one folder that were each too small to show, and its own blocks
};

struct TTreemapTile {
    static constexpr std::uint32_t kNoTile = 0xFFFFFFFFu;
    TTreemapRect Rect;
    // Where a framed folder's contents lie (inside its border and below its header); the tile's
    // rectangle for every other tile.
    TTreemapRect Content;
    // The cushion's height over the tile: z = C[0] x² + C[1] x + C[2] y² + C[3] y, in pixels.
    std::array<double, 4> Cushion{};
    std::int64_t Size = 0;
    TIndexItem Item; // a rest tile: its folder
    std::uint32_t Parent = kNoTile;
    std::uint32_t End = 0; // one past its last descendant: tiles come in depth-first order
    std::uint16_t Depth = 0;
    TTileKind Kind = TTileKind::tkFolder;
    TFileCategory Category = TFileCategory::fcOther; // a file's, by its extension
    bool Framed = false;                             // a folder shown with its contents
    bool HasHeader = false;                          // a framed folder with a strip for its label
    bool Collected = false;                          // the item itself is collected
    bool UnderCollected = false;                     // it lies in a collected folder
};

struct TTreemapOptions {
    double HeaderHeight = 16; // a framed folder's label strip
    double Border = 1;
    double MinFramed = 10;      // a folder narrower or lower than this is one plain tile
    double MinHeaderWidth = 48; // and one needs this width, and two headers' height, for its header
    double MinTileArea = 1;     // square pixels: smaller files and folders join their folder's rest
    double CushionHeight = 0.5; // of the outermost tiles' ridge; each level in is Falloff times as high
    double CushionFalloff = 0.75;
    // Files that weigh no more than this count nothing, as the scan's totals leave them out (its
    // size limit).
    std::int64_t SizeLimit = 0;
};

struct TTreemapLayout {
    // Depth first: [0] is the folder laid out (filling the view, without a frame's border or
    // header), each tile's descendants right after it. Empty when the folder weighs nothing or
    // the view has no area.
    std::vector<TTreemapTile> Tiles;
    TTreemapOptions Options;
    bool Stopped = false; // the stop flag was raised: the tiles are incomplete
};

// Lays out folder aFolder of aIndex, files weighed as aWeigh says, in aView: every tile weighs what
// the scan's totals count for it (by space on the drive a folder's own blocks too, shown in its
// rest tile; nothing at or below aOptions.SizeLimit). Polls *aStop (when given) as it goes and
// gives up once it is raised.
TTreemapLayout LayTreemap(const TFileIndex& aIndex, std::size_t aFolder, TWeigh aWeigh, TTreemapRect aView,
                          const TTreemapMarks& aMarks, const TTreemapOptions& aOptions = {},
                          const std::atomic<bool>* aStop = nullptr);

// The deepest tile at a point; nothing outside the layout. Walks down from the root.
std::optional<std::uint32_t> TileAt(const TTreemapLayout& aLayout, double aX, double aY);
// The tile that stands for aItem; else for a file the rest tile of its folder, else the nearest
// folder above it that has a tile.
std::optional<std::uint32_t> FindTile(const TTreemapLayout& aLayout, const TFileIndex& aIndex, const TIndexItem& aItem);
// Whether a tile holds no other: files, rests and folders that are not framed.
bool IsLeafTile(const TTreemapLayout& aLayout, std::uint32_t aTile);

enum class TTreemapDirection : std::uint8_t { tdLeft, tdRight, tdUp, tdDown };
// The leaf tile nearest to aFrom in aDirection, among those that lie wholly beyond that side of
// it (not inside it): those that share a stretch of that side first, then the nearest, then the
// closest across. Nothing when no tile lies that way.
std::optional<std::uint32_t> NeighbourTile(const TTreemapLayout& aLayout, std::uint32_t aFrom,
                                           TTreemapDirection aDirection);

// How the view measures text: the width of a UTF-8 text in pixels, and the height of a line.
struct TLabelMetrics {
    std::function<double(std::string_view)> TextWidth;
    double LineHeight = 14;
    double Padding = 3; // kept free between a label and its tile's edges
};

// A label: one or two lines (name, then size) inside its tile, or the name in a folder's header.
struct TTreemapLabel {
    std::uint32_t Tile = 0;
    TTreemapRect Rect;
    std::vector<std::string> Lines;
};

// The labels that fit: each framed folder's header, and each file or plain folder tile with room
// for a line. Names that are too wide are cut with "…", and dropped where fewer than four of
// their characters would be left. Every label lies inside its tile (a header's inside the strip),
// so no two overlap.
// aSizeText writes a tile's size.
std::vector<TTreemapLabel> PlaceLabels(const TTreemapLayout& aLayout, const TFileIndex& aIndex,
                                       const TLabelMetrics& aMetrics,
                                       const std::function<std::string(std::int64_t)>& aSizeText);
// aText cut to aWidth pixels: as it is when it fits, else its longest start of whole characters
// with "…" that fits; "" when none does.
std::string ElideText(std::string_view aText, double aWidth, const std::function<double(std::string_view)>& aTextWidth);
