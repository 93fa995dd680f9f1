// SPDX-License-Identifier: GPL-3.0-or-later
// A folder of a scan as a treemap, for the chart's place on the results screen: every file below
// it as a shaded tile in the colour of its type, folders as frames with their names, collected
// items hatched. The picture is made on a worker thread (one at a time, the newest request wins)
// and kept until the folder, the collected items or the size change; meanwhile the old picture
// is shown scaled. A click selects a tile; a double click or Enter opens a folder (on a file: the
// folder that holds it, unless that is the folder on show); the arrows move to the neighbouring
// tile; Backspace goes up; the menu key or Shift+F10 asks for the selected item's menu.
#pragma once

#include "engine/results/TreemapLayout.h"
#include "ui/results/TreemapPicture.h"

#include <QWidget>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TTreemapView : public QWidget {
    Q_OBJECT
public:
    explicit TTreemapView(QWidget* aParent = nullptr);
    ~TTreemapView() override;

    // Shows folder aFolder of aIndex, files weighed by aWeigh (those that weigh no more than
    // aSizeLimit count nothing, as in the scan's totals), aMarks collected. The selection stays
    // where its item is still shown.
    void Show(std::shared_ptr<const TFileIndex> aIndex, std::size_t aFolder, TWeigh aWeigh, TTreemapMarks aMarks,
              std::int64_t aSizeLimit = 0);
    // Selects the tile of aItem (or, where it has none, of what holds it) without calling back.
    void Select(const TIndexItem& aItem);
    std::optional<TIndexItem> Selected() const { return FSelectedItem; }
    void UpdateTranslation();

    // Whether a picture is being made for what is asked to be shown.
    bool Busy() const { return FRunning; }
    // The picture on show (of an earlier size or folder while a new one is made); null before the first.
    const TTreemapPicture* Picture() const { return FPicture ? &*FPicture : nullptr; }
    // The selected tile's text for screen readers: "name, size".
    QString SelectionText() const;

    std::function<void(const TIndexItem& aItem)> OnSelected;
    std::function<void(std::size_t aFolder)> OnOpenFolder;
    std::function<void()> OnUp;
    std::function<void(const TIndexItem& aItem, const QPoint& aGlobalPos)> OnContextMenu;

protected:
    bool event(QEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    void changeEvent(QEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void leaveEvent(QEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;
    void contextMenuEvent(QContextMenuEvent* aEvent) override;

private:
    // Starts a picture of what is asked unless the one on show is of it; stops an outdated one.
    void Request();
    void PictureDone(std::uint64_t aGeneration, std::optional<TTreemapPicture> aPicture);
    bool PictureFits() const { return FPicture && FPictureGeneration == FGeneration; }
    // Something new is asked: a picture of it follows.
    void AskAgain();
    std::optional<std::uint32_t> TileAtPoint(const QPointF& aPoint) const;
    // Selects aTile, calling back when aTell.
    void SelectTile(std::optional<std::uint32_t> aTile, bool aTell);
    void OpenTile(std::uint32_t aTile);
    void ShowMenu(std::uint32_t aTile, const QPoint& aGlobalPos);
    void MoveSelection(TTreemapDirection aDirection);
    QString ToolTipAt(const QPointF& aPoint) const;
    QRectF TileRect(std::uint32_t aTile) const;
    void Announce();

    std::shared_ptr<const TFileIndex> FIndex;
    TTreemapRequest FRequest;
    std::optional<TTreemapPicture> FPicture;
    std::shared_ptr<const TFileIndex> FPictureIndex; // what FPicture's tiles stand for
    std::uint64_t FGeneration = 0;                   // of what is asked
    std::uint64_t FPictureGeneration = 0;            // of what FPicture shows
    bool FRunning = false;
    bool FAgain = false;
    std::shared_ptr<std::atomic<bool>> FStop; // of the picture being made
    std::optional<std::uint32_t> FSelected;   // a tile of FPicture
    std::optional<TIndexItem> FSelectedItem;
    std::optional<std::uint32_t> FHover;
};
