// SPDX-License-Identifier: GPL-3.0-or-later
// The treemap view offscreen on a small generated record of files: a click selects and calls back
// with the tile's item, a double click or Enter opens the folder, Backspace goes up, the arrows move
// to the neighbour that way, the menu key asks for the menu; selecting from outside calls nothing
// back and survives a new layout; collected items are hatched; tiles take their type's colour;
// the newest request wins; screen readers hear "name, size".
#include "ui/results/TreemapView.h"
#include "app/UiTestMain.h"
#include "engine/scan/FormatSize.h"

#include <QToolTip>
#include <QtTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

// Builds a bare file entry with only a name and a size, so every other field keeps TWalkEntry's
// defaults.
TWalkEntry File(const char* aName, std::int64_t aSize)
{
    TWalkEntry entry;
    entry.Name = aName;
    entry.Size = aSize;
    return entry;
}

// Centre of a tile's rectangle, with the averaged coordinates truncated to int; a tile from Left 0
// to Right 101 gives x 50, so clicks land inside the tile rather than on its edge.
QPoint Middle(const TTreemapTile& aTile)
{
    return QPoint(static_cast<int>((aTile.Rect.Left + aTile.Rect.Right) / 2),
                  static_cast<int>((aTile.Rect.Top + aTile.Rect.Bottom) / 2));
}

} // namespace

// Qt Test runs initTestCase once, then init, the slot and cleanup around every test slot.
class TTreemapViewTest : public QObject {
    Q_OBJECT

    std::shared_ptr<const TFileIndex> FIndex;
    // Folder numbers handed back by the builder, kept so Show calls and OnOpenFolder records can
    // be compared with them.
    std::uint32_t FPhotos = 0;
    std::uint32_t FEmpty = 0;
    // Recreated in init for every test, so one test's clicks and selections never reach the next.
    std::unique_ptr<TTreemapView> FView;
    // Records of each callback in call order; init empties them and zeroes FUps so every test
    // counts from nothing.
    std::vector<TIndexItem> FSelected;
    std::vector<std::size_t> FOpened;
    int FUps = 0;
    std::vector<TIndexItem> FMenus;

    // /scan: Photos (a.jpg, b.jpg), c.iso, d.txt, an empty folder.
    void MakeIndex()
    {
        TFileIndex::TBuilder builder("/scan");
        // The root goes first with kNoParent so the later folders, c.iso and d.txt can all name
        // folder 0.
        builder.AddFolder(TFileIndex::kNoParent, "", TFolderState::fsListed, 0, 0, false);
        FPhotos = builder.AddFolder(0, "Photos", TFolderState::fsListed, 0, 0, false);
        FEmpty = builder.AddFolder(0, "Empty", TFolderState::fsListed, 0, 0, false);
        // Photos gets 40 MB and 20 MB, 60 MB in all, which outweighs c.iso at 30 MB and d.txt at
        // 10 MB; Empty holds nothing.
        builder.AddEntry(FPhotos, File("a.jpg", 40'000'000));
        builder.AddEntry(FPhotos, File("b.jpg", 20'000'000));
        builder.AddEntry(0, File("c.iso", 30'000'000));
        builder.AddEntry(0, File("d.txt", 10'000'000));
        FIndex = builder.Finish();
    }

    TIndexItem Item(const char* aPath) const { return *ItemOfPath(*FIndex, aPath); }
    const TTreemapLayout& Layout() const { return FView->Picture()->Layout; }
    const TTreemapTile& TileOf(const char* aPath) const
    {
        // The tile that draws the item in the current layout; the reference is only good until the
        // view builds a new picture.
        return Layout().Tiles[*FindTile(Layout(), *FIndex, Item(aPath))];
    }
    // Show and resize lay out in the background, so tests poll this with QTRY_VERIFY until the
    // view is idle and has a picture.
    bool Ready() const { return !FView->Busy() && FView->Picture(); }

private slots:
    // Built once and shared by every test, since no test changes the index.
    void initTestCase() { MakeIndex(); }

    void init()
    {
        FView = std::make_unique<TTreemapView>();
        FSelected.clear();
        FOpened.clear();
        FUps = 0;
        FMenus.clear();
        // Each callback only appends or counts, so tests check what the view reported by comparing
        // these records.
        FView->OnSelected = [this](const TIndexItem& aItem) { FSelected.push_back(aItem); };
        FView->OnOpenFolder = [this](std::size_t aFolder) { FOpened.push_back(aFolder); };
        FView->OnUp = [this] { ++FUps; };
        FView->OnContextMenu = [this](const TIndexItem& aItem, const QPoint&) { FMenus.push_back(aItem); };
        // Tile rectangles are in widget pixels, so the view is sized and exposed before Show lays
        // it out and before any click uses those rectangles.
        FView->resize(400, 300);
        FView->show();
        QVERIFY(QTest::qWaitForWindowExposed(FView.get()));
        // Shows folder 0, the root, weighed by length with no marks.
        FView->Show(FIndex, 0, TWeigh::wLength, {});
        QTRY_VERIFY(Ready());
    }

    void cleanup() { FView.reset(); }

    void aClickSelectsTheTileAndTellsItsItem()
    {
        // A click on c.iso's centre must call OnSelected exactly once, with the same item the view
        // then reports as selected.
        QTest::mouseClick(FView.get(), Qt::LeftButton, {}, Middle(TileOf("/scan/c.iso")));
        QCOMPARE(FSelected.size(), std::size_t{1});
        QVERIFY(FSelected[0] == Item("/scan/c.iso"));
        QVERIFY(FView->Selected() == Item("/scan/c.iso"));
        // The spoken text is the name, a comma and a space, then FormatSize of 30,000,000;
        // SelectionText and the accessible description must both equal it.
        const QString spoken = QStringLiteral("c.iso, ") + QString::fromStdString(FormatSize(30'000'000));
        QCOMPARE(FView->SelectionText(), spoken);
        QCOMPARE(FView->accessibleDescription(), spoken);
        QVERIFY(!FView->accessibleName().isEmpty());
        // The header of a framed folder selects the folder.
        const TTreemapTile& photos = TileOf("/scan/Photos");
        // Photos holds files, so it is framed with a header; 5 pixels in from its top-left corner
        // falls on that header, not on a.jpg or b.jpg.
        QVERIFY(photos.HasHeader);
        QTest::mouseClick(FView.get(), Qt::LeftButton, {},
                          QPoint(static_cast<int>(photos.Rect.Left) + 5, static_cast<int>(photos.Rect.Top) + 5));
        QVERIFY(FSelected.back() == Item("/scan/Photos"));
    }

    void aDoubleClickOrEnterOpensTheFolder()
    {
        // Double-clicking a file inside Photos opens Photos, the folder holding it.
        QTest::mouseDClick(FView.get(), Qt::LeftButton, {}, Middle(TileOf("/scan/Photos/a.jpg")));
        QCOMPARE(FOpened, std::vector<std::size_t>{FPhotos});
        QTest::mouseDClick(FView.get(), Qt::LeftButton, {}, Middle(TileOf("/scan/c.iso")));
        QCOMPARE(FOpened.size(), std::size_t{1}); // a file of the folder on show opens nothing
        // Enter opens the folder selected from outside, so Photos is opened a second time.
        FView->Select(Item("/scan/Photos"));
        FView->setFocus();
        QTest::keyClick(FView.get(), Qt::Key_Return);
        QCOMPARE(FOpened, (std::vector<std::size_t>{FPhotos, FPhotos}));
        // Backspace asks to go up, counted once.
        QTest::keyClick(FView.get(), Qt::Key_Backspace);
        QCOMPARE(FUps, 1);
    }

    void arrowsMoveToTheNeighbourThatWay()
    {
        FView->setFocus();
        QTest::keyClick(FView.get(), Qt::Key_Right); // nothing selected: the first tile
        QCOMPARE(FSelected.size(), std::size_t{1});
        // Each key is paired with the direction NeighbourTile is asked about, so the view's move
        // can be checked against the layout's own neighbour search.
        const struct {
            Qt::Key Key;
            TTreemapDirection Direction;
        } keys[] = {{Qt::Key_Right, TTreemapDirection::tdRight},
                    {Qt::Key_Down, TTreemapDirection::tdDown},
                    {Qt::Key_Left, TTreemapDirection::tdLeft},
                    {Qt::Key_Up, TTreemapDirection::tdUp}};
        int moves = 0;
        // Three rounds of right, down, left, up; where NeighbourTile finds nothing, the selection
        // must stay on the same tile and no move is counted.
        for (int round = 0; round < 3; ++round)
            for (const auto& key : keys) {
                const std::uint32_t from = *FindTile(Layout(), *FIndex, *FView->Selected());
                const std::optional<std::uint32_t> expected = NeighbourTile(Layout(), from, key.Direction);
                QTest::keyClick(FView.get(), key.Key);
                const std::uint32_t now = *FindTile(Layout(), *FIndex, *FView->Selected());
                QCOMPARE(now, expected.value_or(from));
                if (!expected)
                    continue;
                ++moves;
                // The tile reached must lie wholly on that side of the old one, with 0.01 of slack
                // for edges that touch.
                const TTreemapRect& a = Layout().Tiles[from].Rect;
                const TTreemapRect& b = Layout().Tiles[now].Rect;
                switch (key.Direction) {
                case TTreemapDirection::tdRight: QVERIFY(b.Left >= a.Right - 0.01); break;
                case TTreemapDirection::tdLeft: QVERIFY(b.Right <= a.Left + 0.01); break;
                case TTreemapDirection::tdDown: QVERIFY(b.Top >= a.Bottom - 0.01); break;
                case TTreemapDirection::tdUp: QVERIFY(b.Bottom <= a.Top + 0.01); break;
                }
            }
        // At least four real moves, and each of them plus the first Right press called OnSelected
        // once, giving moves + 1 records.
        QVERIFY(moves >= 4);
        QCOMPARE(FSelected.size(), std::size_t(moves + 1));
        // Both the Menu key and Shift+F10 ask for the menu, and the first request carries the
        // current selection.
        QTest::keyClick(FView.get(), Qt::Key_Menu);
        QTest::keyClick(FView.get(), Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(FMenus.size(), std::size_t{2});
        QVERIFY(FMenus[0] == *FView->Selected());
    }

    void selectingFromOutsideTellsNothingAndSurvivesANewLayout()
    {
        // Select from code changes the selection but must not call OnSelected.
        FView->Select(Item("/scan/Photos/b.jpg"));
        QVERIFY(FSelected.empty());
        QVERIFY(FView->Selected() == Item("/scan/Photos/b.jpg"));
        // The new layout is awaited until the first tile's right edge reaches the new width of
        // 300, so the old picture cannot pass the check.
        FView->resize(300, 400);
        QTRY_VERIFY(Ready() && Layout().Tiles[0].Rect.Right == 300);
        QVERIFY(FView->Selected() == Item("/scan/Photos/b.jpg"));
        QVERIFY(FView->SelectionText().startsWith(QStringLiteral("b.jpg, ")));
        QVERIFY(FSelected.empty());
    }

    void collectedItemsAreHatchedAndTilesTakeTheirTypesColour()
    {
        const QImage plain = FView->Picture()->Image;
        const TTreemapTile a = TileOf("/scan/Photos/a.jpg");
        // A pixel 20 below a.jpg's centre must have a hue within 6 of the pictures category
        // colour.
        const QColor shade = plain.pixelColor(Middle(a) + QPoint(0, 20));
        QVERIFY(std::abs(shade.hslHue() - QColor::fromRgba(CategoryColor(TFileCategory::fcPictures)).hslHue()) <= 6);

        TTreemapMarks marks;
        // Marking Photos as collected must flag Photos as Collected and a.jpg, inside it, as
        // UnderCollected.
        marks.Folders.push_back(FPhotos);
        FView->Show(FIndex, 0, TWeigh::wLength, marks);
        QTRY_VERIFY(Ready() && TileOf("/scan/Photos").Collected);
        QVERIFY(TileOf("/scan/Photos/a.jpg").UnderCollected);
        const QImage marked = FView->Picture()->Image;
        // Compares the two pictures inside a tile, one pixel in from each edge so borders are
        // skipped; any changed pixel counts.
        const auto differs = [&](const TTreemapTile& aTile) {
            const TTreemapRect& r = aTile.Rect;
            for (int y = static_cast<int>(r.Top) + 1; y < static_cast<int>(r.Bottom) - 1; ++y)
                for (int x = static_cast<int>(r.Left) + 1; x < static_cast<int>(r.Right) - 1; ++x)
                    if (plain.pixel(x, y) != marked.pixel(x, y))
                        return true;
            return false;
        };
        // b.jpg, under the collected folder, must be drawn differently, while c.iso, outside it,
        // must stay pixel for pixel the same.
        QVERIFY(differs(TileOf("/scan/Photos/b.jpg")));
        QVERIFY(!differs(TileOf("/scan/c.iso")));
    }

    void theNewestRequestWinsAndNothingIsQuiet()
    {
        // Three requests in a row: only the last, Photos, may show, with 3 tiles whose first item
        // has Folder equal to Photos.
        FView->Show(FIndex, FPhotos, TWeigh::wLength, {});
        FView->Show(FIndex, 0, TWeigh::wLength, {});
        FView->Show(FIndex, FPhotos, TWeigh::wLength, {});
        QTRY_VERIFY(Ready() && Layout().Tiles.size() == 3);
        QCOMPARE(Layout().Tiles[0].Item.Folder, FPhotos);
        // The empty folder lays out no tiles, so a click and an arrow key have nothing to select
        // and must call nothing back.
        FView->Show(FIndex, FEmpty, TWeigh::wLength, {});
        QTRY_VERIFY(Ready() && Layout().Tiles.empty());
        QTest::mouseClick(FView.get(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(FView.get(), Qt::Key_Right);
        QVERIFY(FSelected.empty());
    }

    void theToolTipNamesThePathAndSize()
    {
        // A tooltip event at a.jpg's centre must show the full path, a newline and the formatted
        // 40,000,000.
        const QPoint at = Middle(TileOf("/scan/Photos/a.jpg"));
        QHelpEvent help(QEvent::ToolTip, at, FView->mapToGlobal(at));
        QApplication::sendEvent(FView.get(), &help);
        QCOMPARE(QToolTip::text(),
                 QStringLiteral("/scan/Photos/a.jpg\n") + QString::fromStdString(FormatSize(40'000'000)));
    }
};

// The moc output is included after it because the Q_OBJECT class is declared only in this .cpp.
QUARVEL_UI_TEST_MAIN(TTreemapViewTest)
#include "TreemapViewTest.moc"
