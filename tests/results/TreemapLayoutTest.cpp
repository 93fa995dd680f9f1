// SPDX-License-Identifier: GPL-3.0-or-later
// The treemap's layout on generated records of every file (random sizes with zeros, one huge file
// among many tiny ones, a deep chain, empty folders): areas in proportion to sizes, siblings apart,
// every tile inside its folder, squarer than slices, every byte accounted for where tiny files are
// merged; the tile at a point, the neighbour in a direction, the labels, collected items, paths,
// weighing by space on the drive and stopping half-way.
#include "engine/results/TreemapLayout.h"

#include "engine/scan/Scanner.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr TTreemapRect kView{0, 0, 640, 400};
constexpr double kEpsilon = 1e-3;

TWalkEntry File(std::string_view aName, std::int64_t aSize)
{
    TWalkEntry entry;
    entry.Name = aName;
    entry.Size = aSize;
    entry.Allocated = (aSize + 4095) / 4096 * 4096;
    return entry;
}

// A record of every file built folder by folder, as a saved scan is read back.
class TTreeMaker {
public:
    TTreeMaker() { FBuilder.AddFolder(TFileIndex::kNoParent, "", TFolderState::fsListed, 0, 0, false); }
    std::uint32_t Folder(std::uint32_t aParent, const std::string& aName)
    {
        return FBuilder.AddFolder(aParent, aName, TFolderState::fsListed, 0, 0, false);
    }
    void Add(std::uint32_t aFolder, const TWalkEntry& aEntry) { FBuilder.AddEntry(aFolder, aEntry); }
    void Add(std::uint32_t aFolder, const std::string& aName, std::int64_t aSize) { Add(aFolder, File(aName, aSize)); }
    std::shared_ptr<const TFileIndex> Finish() { return FBuilder.Finish(); }

private:
    TFileIndex::TBuilder FBuilder{"/scan"};
};

// Folders three levels deep, a few to a dozen files each, a fifth of them empty.
std::shared_ptr<const TFileIndex> RandomTree(unsigned aSeed)
{
    std::mt19937 random(aSeed);
    TTreeMaker tree;
    std::vector<std::uint32_t> level{0};
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<std::uint32_t> next;
        for (const std::uint32_t parent : level)
            for (unsigned i = random() % 5; i > 0; --i)
                next.push_back(tree.Folder(parent, "d" + std::to_string(next.size())));
        level.insert(level.end(), next.begin(), next.end());
    }
    for (const std::uint32_t folder : level)
        for (unsigned i = random() % 13; i > 0; --i) {
            const std::int64_t size = random() % 5 == 0 ? 0 : std::int64_t{1} << (random() % 30);
            tree.Add(folder, "f" + std::to_string(i) + (i % 3 == 0 ? ".jpg" : ".txt"), size);
        }
    return tree.Finish();
}

std::shared_ptr<const TFileIndex> HugeAmongTiny()
{
    TTreeMaker tree;
    tree.Add(0, "huge.iso", std::int64_t{1} << 40);
    const std::uint32_t tiny = tree.Folder(0, "tiny");
    for (int i = 0; i < 20'000; ++i)
        tree.Add(i % 2 ? 0 : tiny, "t" + std::to_string(i) + ".txt", 1 + i % 7);
    return tree.Finish();
}

std::shared_ptr<const TFileIndex> DeepChain()
{
    TTreeMaker tree;
    std::uint32_t folder = 0;
    for (int i = 0; i < 300; ++i) {
        tree.Add(folder, "level" + std::to_string(i) + ".bin", 1000 + i);
        folder = tree.Folder(folder, "sub");
    }
    return tree.Finish();
}

std::shared_ptr<const TFileIndex> EmptyFolders()
{
    TTreeMaker tree;
    tree.Folder(0, "empty");
    const std::uint32_t zeros = tree.Folder(0, "zeros");
    tree.Add(zeros, "nothing.txt", 0);
    const std::uint32_t some = tree.Folder(0, "some");
    tree.Folder(some, "empty too");
    tree.Add(some, "a.mp3", 5000);
    tree.Add(0, "b.pdf", 3000);
    return tree.Finish();
}

double Overlap(const TTreemapRect& a, const TTreemapRect& b)
{
    const double width = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const double height = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return width > 0 && height > 0 ? width * height : 0;
}

bool Inside(const TTreemapRect& aInner, const TTreemapRect& aOuter)
{
    return aInner.Left >= aOuter.Left - kEpsilon && aInner.Top >= aOuter.Top - kEpsilon &&
        aInner.Right <= aOuter.Right + kEpsilon && aInner.Bottom <= aOuter.Bottom + kEpsilon;
}

double Aspect(const TTreemapRect& aRect)
{
    return std::max(aRect.Width() / aRect.Height(), aRect.Height() / aRect.Width());
}

std::vector<std::uint32_t> ChildrenOf(const TTreemapLayout& aLayout, std::uint32_t aTile)
{
    std::vector<std::uint32_t> children;
    for (std::uint32_t child = aTile + 1; child < aLayout.Tiles[aTile].End; child = aLayout.Tiles[child].End)
        children.push_back(child);
    return children;
}

// The aspect ratios of aSizes of aTotal laid out as slices across aSpace's longer side, summed.
double SlicedAspects(const std::vector<std::int64_t>& aSizes, std::int64_t aTotal, const TTreemapRect& aSpace)
{
    const auto total = static_cast<double>(aTotal);
    double sum = 0;
    for (const std::int64_t size : aSizes) {
        const double share = static_cast<double>(size) / total;
        const double along = std::max(aSpace.Width(), aSpace.Height()) * share;
        const double across = std::min(aSpace.Width(), aSpace.Height());
        sum += std::max(along / across, across / along);
    }
    return sum;
}

// What every layout must hold, checked tile by tile; the sum of the aspect ratios of the tiles
// laid out and of slices of the same sizes in the same spaces.
void CheckLayout(const TTreemapLayout& aLayout, const TFileIndex& aIndex, double* aSquarified = nullptr,
                 double* aSliced = nullptr)
{
    const std::vector<TTreemapTile>& tiles = aLayout.Tiles;
    ASSERT_FALSE(tiles.empty());
    EXPECT_EQ(tiles[0].End, tiles.size());
    EXPECT_LE(tiles.size(), 2 * static_cast<std::size_t>(kView.Area())); // bounded by the pixels
    const double viewArea = kView.Area();
    for (std::uint32_t at = 0; at < tiles.size(); ++at) {
        const TTreemapTile& tile = tiles[at];
        if (at > 0) {
            EXPECT_EQ(tile.Depth, tiles[tile.Parent].Depth + 1);
            EXPECT_TRUE(Inside(tile.Rect, tiles[tile.Parent].Content)) << ItemPath(aIndex, tile.Item);
            EXPECT_GT(tile.Size, 0);
            if (tile.Kind != TTileKind::tkRest) {
                EXPECT_GE(tile.Rect.Area(), aLayout.Options.MinTileArea * (1 - kEpsilon));
            }
        }
        const std::vector<std::uint32_t> children = ChildrenOf(aLayout, at);
        if (children.empty())
            continue;
        ASSERT_TRUE(tile.Framed);
        std::int64_t accounted = 0;
        std::vector<std::int64_t> sizes;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const TTreemapTile& child = tiles[children[i]];
            accounted += child.Size;
            const double share = static_cast<double>(child.Size) / static_cast<double>(tile.Size);
            EXPECT_NEAR(child.Rect.Area(), share * tile.Content.Area(), 0.01 * viewArea);
            if (aSquarified && child.Rect.Area() >= 1) {
                *aSquarified += Aspect(child.Rect);
                sizes.push_back(child.Size);
            }
            for (std::size_t j = i + 1; j < children.size(); ++j)
                EXPECT_LT(Overlap(child.Rect, tiles[children[j]].Rect), kEpsilon);
        }
        EXPECT_EQ(accounted, tile.Size) << "every byte of " << ItemPath(aIndex, tile.Item) << " has a tile";
        if (aSliced)
            *aSliced += SlicedAspects(sizes, tile.Size, tile.Content);
    }
}

// The deepest tile holding a point, by looking at every tile.
std::optional<std::uint32_t> DeepestByScan(const TTreemapLayout& aLayout, double aX, double aY)
{
    std::optional<std::uint32_t> deepest;
    for (std::uint32_t at = 0; at < aLayout.Tiles.size(); ++at)
        if (aLayout.Tiles[at].Rect.Contains(aX, aY) &&
            (!deepest || aLayout.Tiles[at].Depth > aLayout.Tiles[*deepest].Depth))
            deepest = at;
    return deepest;
}

TLabelMetrics FixedWidthText()
{
    TLabelMetrics metrics;
    metrics.LineHeight = 12;
    metrics.TextWidth = [](std::string_view aText) {
        return 7.0 * static_cast<double>(std::count_if(aText.begin(), aText.end(), [](char aByte) {
                   return (static_cast<unsigned char>(aByte) & 0xC0) != 0x80;
               }));
    };
    return metrics;
}

std::string SizeText(std::int64_t aBytes) { return std::to_string(aBytes) + " B"; }

} // namespace

TEST(TreemapLayout, GeneratedTreesAreLaidOutInProportionWithoutOverlapOrLoss)
{
    struct TCase {
        const char* Name;
        std::shared_ptr<const TFileIndex> Index;
    };
    const TCase cases[] = {
        {"random 1", RandomTree(1)},          {"random 2", RandomTree(2)}, {"random 3", RandomTree(3)},
        {"huge among tiny", HugeAmongTiny()}, {"deep chain", DeepChain()}, {"empty folders", EmptyFolders()},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        double squarified = 0;
        double sliced = 0;
        const TTreemapLayout layout = LayTreemap(*test.Index, 0, TWeigh::wLength, kView, {});
        CheckLayout(layout, *test.Index, &squarified, &sliced);
        EXPECT_LE(squarified, sliced + kEpsilon);
        EXPECT_EQ(layout.Tiles[0].Rect.Right, kView.Right);
        EXPECT_EQ(layout.Tiles[0].Rect.Bottom, kView.Bottom);
    }
}

TEST(TreemapLayout, TinyFilesAreMergedIntoTheirFoldersRest)
{
    const std::shared_ptr<const TFileIndex> index = HugeAmongTiny();
    const TTreemapLayout layout = LayTreemap(*index, 0, TWeigh::wLength, kView, {});
    CheckLayout(layout, *index);
    // 20,000 files of a few bytes beside a terabyte: one tile for the big one, and one rest for
    // the start's tiny files and the folder of the others, too small to show as well.
    ASSERT_EQ(layout.Tiles.size(), 3u);
    EXPECT_EQ(ItemName(*index, layout.Tiles[1].Item), "huge.iso");
    std::int64_t tiny = 0;
    for (int i = 0; i < 20'000; ++i)
        tiny += 1 + i % 7;
    const auto rest = std::find_if(layout.Tiles.begin(), layout.Tiles.end(),
                                   [](const TTreemapTile& aTile) { return aTile.Kind == TTileKind::tkRest; });
    ASSERT_NE(rest, layout.Tiles.end());
    EXPECT_EQ(rest->Size, tiny);
    EXPECT_EQ(rest->Item.Folder, 0u);
}

TEST(TreemapLayout, FramesHeadersAndPlainFoldersFollowTheRoomTheyGet)
{
    TTreeMaker tree;
    const std::uint32_t big = tree.Folder(0, "big");
    tree.Add(big, "a.png", 600);
    tree.Add(big, "b.png", 400);
    const std::uint32_t small = tree.Folder(0, "small");
    tree.Add(small, "c.png", 1);
    const std::shared_ptr<const TFileIndex> index = tree.Finish();
    TTreemapOptions options;
    options.MinFramed = 20;
    const TTreemapLayout layout = LayTreemap(*index, 0, TWeigh::wLength, kView, {}, options);
    CheckLayout(layout, *index);
    const std::optional<std::uint32_t> bigTile = FindTile(layout, *index, {big, false, {}});
    const std::optional<std::uint32_t> smallTile = FindTile(layout, *index, {small, false, {}});
    ASSERT_TRUE(bigTile && smallTile);
    const TTreemapTile& framed = layout.Tiles[*bigTile];
    EXPECT_TRUE(framed.Framed && framed.HasHeader);
    EXPECT_NEAR(framed.Content.Top - framed.Rect.Top, options.HeaderHeight + options.Border, kEpsilon);
    EXPECT_NEAR(framed.Rect.Right - framed.Content.Right, options.Border, kEpsilon);
    const TTreemapTile& plain = layout.Tiles[*smallTile];
    EXPECT_FALSE(plain.Framed);
    EXPECT_TRUE(IsLeafTile(layout, *smallTile));
}

TEST(TreemapLayout, CushionsRiseInsideEachTileAndRidgesAddUpWithDepth)
{
    const std::shared_ptr<const TFileIndex> index = RandomTree(4);
    const TTreemapLayout layout = LayTreemap(*index, 0, TWeigh::wLength, kView, {});
    for (std::uint32_t at = 1; at < layout.Tiles.size(); ++at) {
        const TTreemapTile& tile = layout.Tiles[at];
        const TTreemapTile& parent = layout.Tiles[tile.Parent];
        if (tile.Rect.Width() < 1 || tile.Rect.Height() < 1)
            continue;
        // Each level adds a ridge that bends down: its x² and y² terms only fall.
        EXPECT_LT(tile.Cushion[0], parent.Cushion[0]);
        EXPECT_LT(tile.Cushion[2], parent.Cushion[2]);
        // The tile's own ridge peaks at its middle: the slope of what it added is 0 there.
        const double middle = (tile.Rect.Left + tile.Rect.Right) / 2;
        const double added = 2 * (tile.Cushion[0] - parent.Cushion[0]) * middle + (tile.Cushion[1] - parent.Cushion[1]);
        EXPECT_NEAR(added, 0, 1e-6 * std::abs(tile.Cushion[1] - parent.Cushion[1]) + 1e-9);
    }
}

TEST(TreemapLayout, TileAtFindsTheDeepestTileByWalkingDown)
{
    const std::shared_ptr<const TFileIndex> index = RandomTree(5);
    const TTreemapLayout layout = LayTreemap(*index, 0, TWeigh::wLength, kView, {});
    std::mt19937 random(9);
    std::uniform_real_distribution<double> x(-5, kView.Right + 5);
    std::uniform_real_distribution<double> y(-5, kView.Bottom + 5);
    for (int i = 0; i < 2000; ++i) {
        const double px = x(random);
        const double py = y(random);
        EXPECT_EQ(TileAt(layout, px, py), DeepestByScan(layout, px, py)) << px << "," << py;
    }
    EXPECT_FALSE(TileAt(layout, -1, 10));
    EXPECT_FALSE(TileAt(TTreemapLayout{}, 1, 1));
}

TEST(TreemapLayout, NeighboursLieInTheDirectionAsked)
{
    // Four equal files fill a square view two by two.
    TTreeMaker tree;
    for (const char* name : {"a", "b", "c", "d"})
        tree.Add(0, name, 100);
    const std::shared_ptr<const TFileIndex> index = tree.Finish();
    const TTreemapLayout layout = LayTreemap(*index, 0, TWeigh::wLength, {0, 0, 200, 200}, {});
    ASSERT_EQ(layout.Tiles.size(), 5u);
    const auto at = [&](double aX, double aY) { return *TileAt(layout, aX, aY); };
    const std::uint32_t topLeft = at(50, 50);
    const std::uint32_t topRight = at(150, 50);
    const std::uint32_t bottomLeft = at(50, 150);
    const std::uint32_t bottomRight = at(150, 150);
    EXPECT_EQ(NeighbourTile(layout, topLeft, TTreemapDirection::tdRight), topRight);
    EXPECT_EQ(NeighbourTile(layout, topLeft, TTreemapDirection::tdDown), bottomLeft);
    EXPECT_EQ(NeighbourTile(layout, bottomRight, TTreemapDirection::tdUp), topRight);
    EXPECT_EQ(NeighbourTile(layout, bottomRight, TTreemapDirection::tdLeft), bottomLeft);
    EXPECT_FALSE(NeighbourTile(layout, topLeft, TTreemapDirection::tdLeft));
    EXPECT_FALSE(NeighbourTile(layout, topLeft, TTreemapDirection::tdUp));

    // On a bigger map every step goes the way asked, and walking right from any tile ends.
    const std::shared_ptr<const TFileIndex> random = RandomTree(6);
    const TTreemapLayout map = LayTreemap(*random, 0, TWeigh::wLength, kView, {});
    for (std::uint32_t from = 1; from < map.Tiles.size(); ++from) {
        const std::optional<std::uint32_t> right = NeighbourTile(map, from, TTreemapDirection::tdRight);
        if (right) {
            EXPECT_TRUE(IsLeafTile(map, *right));
            EXPECT_GE(map.Tiles[*right].Rect.Left, map.Tiles[from].Rect.Right - kEpsilon);
        }
        const std::optional<std::uint32_t> down = NeighbourTile(map, from, TTreemapDirection::tdDown);
        if (down) {
            EXPECT_GE(map.Tiles[*down].Rect.Top, map.Tiles[from].Rect.Bottom - kEpsilon);
        }
    }
}

TEST(TreemapLayout, LabelsLieInsideTheirTilesAndNeverOverlap)
{
    const TLabelMetrics metrics = FixedWidthText();
    for (const unsigned seed : {7u, 8u, 9u}) {
        const std::shared_ptr<const TFileIndex> index = RandomTree(seed);
        const TTreemapLayout layout = LayTreemap(*index, 0, TWeigh::wLength, kView, {});
        const std::vector<TTreemapLabel> labels = PlaceLabels(layout, *index, metrics, SizeText);
        ASSERT_FALSE(labels.empty());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const TTreemapLabel& label = labels[i];
            const TTreemapTile& tile = layout.Tiles[label.Tile];
            const TTreemapRect room = tile.HasHeader
                ? TTreemapRect{tile.Rect.Left, tile.Rect.Top, tile.Rect.Right, tile.Content.Top}
                : tile.Rect;
            EXPECT_TRUE(Inside(label.Rect, room)) << label.Lines[0];
            EXPECT_GE(label.Rect.Height(), metrics.LineHeight * static_cast<double>(label.Lines.size()) - kEpsilon);
            for (const std::string& line : label.Lines)
                EXPECT_LE(metrics.TextWidth(line), label.Rect.Width() + kEpsilon) << line;
            for (std::size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_LT(Overlap(label.Rect, labels[j].Rect), kEpsilon)
                    << label.Lines[0] << " / " << labels[j].Lines[0];
        }
    }
}

TEST(TreemapLayout, ElisionCutsWholeCharactersOrDrops)
{
    const TLabelMetrics metrics = FixedWidthText();
    struct TCase {
        std::string Text;
        double Width;
        std::string Expected;
    };
    const TCase cases[] = {
        {"holiday.jpg", 77, "holiday.jpg"},           // fits exactly
        {"holiday.jpg", 76, "holiday.j\xE2\x80\xA6"}, // ten characters' room: nine and the ellipsis
        {"holiday.jpg", 14, "h\xE2\x80\xA6"},
        {"holiday.jpg", 13, ""}, // not even one letter and the ellipsis
        {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 28, "\xD0\x9F\xD1\x80\xD0\xB8\xE2\x80\xA6"},
        {"", 10, ""},
    };
    for (const TCase& test : cases)
        EXPECT_EQ(ElideText(test.Text, test.Width, metrics.TextWidth), test.Expected)
            << test.Text << " in " << test.Width;
}

TEST(TreemapLayout, CollectedItemsAndWhatLiesInThemAreMarked)
{
    TTreeMaker tree;
    const std::uint32_t photos = tree.Folder(0, "Photos");
    const std::uint32_t year = tree.Folder(photos, "2024");
    tree.Add(year, "a.jpg", 5000);
    tree.Add(photos, "b.jpg", 4000);
    tree.Add(0, "c.iso", 6000);
    tree.Add(0, "d.txt", 3000);
    const std::shared_ptr<const TFileIndex> index = tree.Finish();
    const TTreemapMarks marks = MarksOfPaths(*index, {"/scan/Photos", "/scan/c.iso", "/elsewhere/x"});
    ASSERT_EQ(marks.Folders, std::vector<std::uint32_t>{photos});
    ASSERT_EQ(marks.Files.size(), 1u);
    const TTreemapLayout layout = LayTreemap(*index, 0, TWeigh::wLength, kView, marks);
    for (const TTreemapTile& tile : layout.Tiles) {
        const std::string path = ItemPath(*index, tile.Item);
        SCOPED_TRACE(path);
        EXPECT_EQ(tile.Collected, path == "/scan/Photos" || path == "/scan/c.iso");
        EXPECT_EQ(tile.UnderCollected, path.starts_with("/scan/Photos/"));
    }
}

TEST(TreemapLayout, ItemsAndPathsNameEachOther)
{
    TTreeMaker tree;
    const std::uint32_t docs = tree.Folder(0, "Docs");
    tree.Add(docs, "report.pdf", 10);
    tree.Add(0, "top.txt", 5);
    const std::shared_ptr<const TFileIndex> index = tree.Finish();
    for (const std::string path : {"/scan", "/scan/Docs", "/scan/Docs/report.pdf", "/scan/top.txt"}) {
        const std::optional<TIndexItem> item = ItemOfPath(*index, path);
        ASSERT_TRUE(item) << path;
        EXPECT_EQ(ItemPath(*index, *item), path);
    }
    EXPECT_EQ(ItemName(*index, *ItemOfPath(*index, "/scan")), "scan");
    EXPECT_FALSE(ItemOfPath(*index, "/scan/Docs/missing.pdf"));
    EXPECT_FALSE(ItemOfPath(*index, "/other/top.txt"));
    // A file merged into a rest is found as that rest; a folder without a tile as the one above it.
    const TTreemapLayout layout = LayTreemap(*index, 0, TWeigh::wLength, kView, {});
    const std::optional<std::uint32_t> report = FindTile(layout, *index, *ItemOfPath(*index, "/scan/Docs/report.pdf"));
    ASSERT_TRUE(report);
    EXPECT_EQ(layout.Tiles[*report].Kind, TTileKind::tkFile);
}

TEST(TreemapLayout, SpaceOnTheDriveCountsAFileWithTwoNamesOnce)
{
    TTreeMaker tree;
    for (const char* name : {"one", "two"}) {
        TWalkEntry linked = File(name, 8192);
        linked.Names = 2;
        linked.Inode = 77;
        tree.Add(0, linked);
    }
    TWalkEntry link = File("link", 0);
    link.Kind = TEntryKind::ekLink;
    link.Allocated = 4096;
    tree.Add(0, link);
    const std::shared_ptr<const TFileIndex> index = tree.Finish();
    const TTreemapLayout byLength = LayTreemap(*index, 0, TWeigh::wLength, kView, {});
    const TTreemapLayout bySpace = LayTreemap(*index, 0, TWeigh::wDiskUsage, kView, {});
    ASSERT_FALSE(byLength.Tiles.empty());
    ASSERT_FALSE(bySpace.Tiles.empty());
    EXPECT_EQ(byLength.Tiles[0].Size, 2 * 8192); // each name by its length; the link weighs nothing
    EXPECT_EQ(bySpace.Tiles[0].Size, 8192 + 4096);
    EXPECT_EQ(bySpace.Tiles.size(), 3u);
}

// The treemap weighs what the list beside it shows: every folder tile of a real scan, weighed by
// length or by space on the drive (folders' own blocks and hard links once included), with and
// without a size limit, is the scan's total of that folder, and the tiles of a folder add up to it.
TEST(TreemapLayout, FolderTilesWeighTheScansTotals)
{
    testsupport::TTempFolder temp;
    const std::string root = temp / "tree";
    testsupport::WriteFile(root + "/docs/letter.txt", std::string(10'000, 'x'));
    testsupport::WriteFile(root + "/docs/note.txt", std::string(300, 'x'));
    testsupport::WriteFile(root + "/docs/deep/er/f.bin", std::string(70'000, 'x'));
    testsupport::WriteFile(root + "/own.bin", std::string(9'000, 'x'));
    std::filesystem::create_directories(root + "/empty/inside");
    std::filesystem::create_hard_link(root + "/own.bin", root + "/docs/twin.bin");
    for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{5'000}}) {
        const std::shared_ptr<TScanner> scan = TScanner::Create();
        scan->Scan(root, limit);
        ASSERT_TRUE(scan->Wait());
        const std::shared_ptr<const TScanner> bySpace = scan->ByDiskUsage();
        ASSERT_TRUE(bySpace);
        for (const auto& [weigh, totals] :
             {std::pair<TWeigh, const TScanner*>{TWeigh::wLength, scan.get()}, {TWeigh::wDiskUsage, bySpace.get()}}) {
            SCOPED_TRACE(std::string(weigh == TWeigh::wLength ? "by length" : "by space") + ", limit " +
                         std::to_string(limit));
            TTreemapOptions options;
            options.SizeLimit = limit;
            options.MinTileArea = 0; // no tile joins a rest, so that every folder has its own
            const TTreemapLayout layout = LayTreemap(*scan->Files(), 0, weigh, {0, 0, 4000, 4000}, {}, options);
            ASSERT_FALSE(layout.Tiles.empty());
            std::ostringstream wrong;
            int folders = 0;
            for (std::uint32_t i = 0; i < layout.Tiles.size(); ++i) {
                const TTreemapTile& tile = layout.Tiles[i];
                if (tile.Kind != TTileKind::tkFolder)
                    continue;
                ++folders;
                const std::string key = ItemPath(*scan->Files(), tile.Item);
                if (tile.Size != totals->FolderSize(key).value_or(0))
                    wrong << " " << key << ": " << tile.Size << " not " << totals->FolderSize(key).value_or(0) << ";";
                if (!tile.Framed)
                    continue;
                std::int64_t inside = 0;
                for (std::uint32_t j = i + 1; j < tile.End; ++j)
                    if (layout.Tiles[j].Parent == i)
                        inside += layout.Tiles[j].Size;
                if (inside != tile.Size)
                    wrong << " the tiles in " << key << " add up to " << inside << ";";
            }
            EXPECT_EQ(wrong.str(), "");
            EXPECT_GE(folders, weigh == TWeigh::wDiskUsage ? 6 : 4); // empty folders weigh their blocks
        }
    }
}

TEST(TreemapLayout, NothingToShowAndARaisedStopGiveNoTiles)
{
    const std::shared_ptr<const TFileIndex> empty = EmptyFolders();
    EXPECT_TRUE(LayTreemap(*empty, 1, TWeigh::wLength, kView, {}).Tiles.empty()); // "empty"
    EXPECT_TRUE(LayTreemap(*empty, 0, TWeigh::wLength, {0, 0, 0, 300}, {}).Tiles.empty());
    EXPECT_TRUE(LayTreemap(*empty, 99, TWeigh::wLength, kView, {}).Tiles.empty());
    const std::atomic<bool> stop{true};
    const TTreemapLayout stopped = LayTreemap(*RandomTree(10), 0, TWeigh::wLength, kView, {}, {}, &stop);
    EXPECT_TRUE(stopped.Stopped);
    EXPECT_TRUE(stopped.Tiles.empty());
}
