// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/TreemapView.h"

#include "engine/scan/FormatSize.h"
#include "platform/LongPath.h"
#include "ui/kit/Tr.h"
#include "ui/kit/UiThread.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <exception>
#include <utility>

namespace {

// Fills the view while there is no picture.
constexpr QRgb kBackground = 0xFF292C32; // the results screen's
constexpr QRgb kQuietText = 0xFF8894A1;

QString SizeText(std::int64_t aBytes) { return QString::fromStdString(FormatSize(aBytes)); }

// The tool tip shows the item's path with the long-path prefix removed.
QString ShownPath(const TFileIndex& aIndex, const TIndexItem& aItem)
{
    return QString::fromStdString(RemoveLongPathPrefix(ItemPath(aIndex, aItem)));
}

} // namespace

TTreemapView::TTreemapView(QWidget* aParent) : QWidget(aParent)
{
    setObjectName(QStringLiteral("TreemapView"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // paintEvent covers every pixel, with the image or the background fill, so Qt need not clear
    // the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont shown = font();
    shown.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    // This font also becomes FRequest.Font, so labels are measured and drawn in the same font.
    shown.setPixelSize(12);
    setFont(shown);
    UpdateTranslation();
}

TTreemapView::~TTreemapView()
{
    // Tells a worker still running to finish early.
    if (FStop)
        FStop->store(true);
}

void TTreemapView::Show(std::shared_ptr<const TFileIndex> aIndex, std::size_t aFolder, TWeigh aWeigh,
                        TTreemapMarks aMarks, std::int64_t aSizeLimit)
{
    FIndex = std::move(aIndex);
    FRequest.Folder = aFolder;
    FRequest.Weigh = aWeigh;
    FRequest.SizeLimit = aSizeLimit;
    FRequest.Marks = std::move(aMarks);
    AskAgain();
}

void TTreemapView::UpdateTranslation()
{
    setAccessibleName(Tr("Map of the folder's files"));
    update();
}

void TTreemapView::AskAgain()
{
    // Raising the generation makes every picture asked for before now outdated, whether it is
    // still running or already done.
    ++FGeneration;
    Request();
}

void TTreemapView::Request()
{
    // Size, ratio and font are read afresh on each request, so the worker gets the widget's
    // current state. Nothing starts without an index, when the view is empty, or when PictureFits
    // already holds.
    FRequest.Size = size();
    FRequest.PixelRatio = devicePixelRatioF();
    FRequest.Font = font();
    if (!FIndex || PictureFits() || size().isEmpty())
        return;
    if (FRunning) {
        // The newest request wins: the one under way stops soon, and this one follows it.
        FAgain = true;
        FStop->store(true);
        return;
    }
    FRunning = true;
    // Each job gets its own stop flag, so stopping one job cannot stop the job after it.
    FStop = std::make_shared<std::atomic<bool>>(false);
    RunOnWorkerThread(
        this,
        [index = FIndex, request = FRequest, stop = FStop]() -> std::optional<TTreemapPicture> {
            try {
                return MakeTreemapPicture(*index, request, stop.get());
            } catch (const std::exception&) {
                return std::nullopt; // out of memory, or a record's spilled entries unreadable
            }
        },
        [this, generation = FGeneration, index = FIndex](std::optional<TTreemapPicture> aPicture) {
            // The index is recorded under the same condition that PictureDone uses to keep a
            // picture, so FPictureIndex always belongs to FPicture.
            if (aPicture && generation == FGeneration)
                FPictureIndex = index;
            PictureDone(generation, std::move(aPicture));
        });
    // Repaints so the "Drawing the map…" text shows.
    update();
}

void TTreemapView::PictureDone(std::uint64_t aGeneration, std::optional<TTreemapPicture> aPicture)
{
    FRunning = false;
    const bool again = std::exchange(FAgain, false);
    // A current picture replaces the old one. Tile numbers change with it, so hover is dropped and
    // the selection is looked up again from the remembered item.
    if (aPicture && aGeneration == FGeneration) {
        FPicture = std::move(aPicture);
        FPictureGeneration = aGeneration;
        FHover.reset();
        FSelected.reset();
        if (FSelectedItem)
            FSelected = FindTile(FPicture->Layout, *FPictureIndex, *FSelectedItem);
    } else if (again || aGeneration != FGeneration) {
        Request();
    }
    update();
}

QString TTreemapView::SelectionText() const
{
    if (!FSelected || !FPicture)
        return {};
    const TTreemapTile& tile = FPicture->Layout.Tiles[*FSelected];
    const QString name = tile.Kind == TTileKind::tkRest ? Tr("Smaller items")
                                                        : QString::fromStdString(ItemName(*FPictureIndex, tile.Item));
    return name + QStringLiteral(", ") + SizeText(tile.Size);
}

// The selection is kept as an item, so it survives new pictures. Unlike SelectTile with aTell,
// this does not call OnSelected.
void TTreemapView::Select(const TIndexItem& aItem)
{
    FSelectedItem = aItem;
    FSelected.reset();
    if (FPicture)
        FSelected = FindTile(FPicture->Layout, *FPictureIndex, aItem);
    Announce();
    update();
}

void TTreemapView::SelectTile(std::optional<std::uint32_t> aTile, bool aTell)
{
    // A tile number is valid only with a current FPicture; the item is kept so the tile can be
    // found again in later pictures.
    FSelected = aTile;
    FSelectedItem.reset();
    if (aTile)
        FSelectedItem = FPicture->Layout.Tiles[*aTile].Item;
    Announce();
    update();
    if (aTell && FSelectedItem && OnSelected)
        OnSelected(*FSelectedItem);
}

void TTreemapView::Announce()
{
    const QString text = SelectionText();
    setAccessibleDescription(text);
    // Sending a focus event again makes a screen reader read the new description.
    if (hasFocus() && !text.isEmpty()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void TTreemapView::OpenTile(std::uint32_t aTile)
{
    const TTreemapLayout& layout = FPicture->Layout;
    const TTreemapTile& tile = layout.Tiles[aTile];
    // A file opens the folder that holds it, so that a double click zooms in wherever it falls.
    const std::uint32_t folder = tile.Item.Folder;
    // Nothing opens for tile 0, or for a tile whose folder is the one already on show, such as a
    // file lying directly in it.
    if (aTile == 0 || folder == layout.Tiles[0].Item.Folder || !OnOpenFolder)
        return;
    OnOpenFolder(folder);
}

void TTreemapView::ShowMenu(std::uint32_t aTile, const QPoint& aGlobalPos)
{
    // Tile 0, the folder on show, gets no menu.
    if (OnContextMenu && aTile > 0)
        OnContextMenu(FPicture->Layout.Tiles[aTile].Item, aGlobalPos);
}

void TTreemapView::MoveSelection(TTreemapDirection aDirection)
{
    if (!FPicture || FPicture->Layout.Tiles.size() < 2)
        return;
    // With no selection, or the shown folder selected, the arrows start at tile 1.
    if (!FSelected || *FSelected == 0) {
        SelectTile(FPicture->Layout.Tiles.size() > 1 ? std::optional<std::uint32_t>(1) : std::nullopt, true);
        return;
    }
    // At an edge there is no neighbour, and the selection stays where it is.
    if (const std::optional<std::uint32_t> next = NeighbourTile(FPicture->Layout, *FSelected, aDirection))
        SelectTile(next, true);
}

std::optional<std::uint32_t> TTreemapView::TileAtPoint(const QPointF& aPoint) const
{
    // Hit tests work only on a picture that fits; a stretched, outdated picture no longer matches
    // its own layout.
    if (!PictureFits())
        return std::nullopt;
    return TileAt(FPicture->Layout, aPoint.x(), aPoint.y());
}

QRectF TTreemapView::TileRect(std::uint32_t aTile) const
{
    const TTreemapRect& rect = FPicture->Layout.Tiles[aTile].Rect;
    return {rect.Left, rect.Top, rect.Width(), rect.Height()};
}

QString TTreemapView::ToolTipAt(const QPointF& aPoint) const
{
    const std::optional<std::uint32_t> tile = TileAtPoint(aPoint);
    if (!tile)
        return {};
    const TTreemapTile& at = FPicture->Layout.Tiles[*tile];
    const QString path = ShownPath(*FPictureIndex, at.Item);
    const QString size = SizeText(at.Size);
    // The rest tile's text names the path of its item.
    if (at.Kind == TTileKind::tkRest)
        return Tr("Items too small to show in %1").arg(path) + QLatin1Char('\n') + size;
    return path + QLatin1Char('\n') + size;
}

bool TTreemapView::event(QEvent* aEvent)
{
    if (aEvent->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(aEvent);
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // The event is handled here in every case, so no default tool tip appears.
        return true;
    }
    return QWidget::event(aEvent);
}

void TTreemapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (FPicture && !FPicture->Image.isNull()) {
        // An outdated picture is stretched to the new size until its successor is ready.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, !PictureFits());
        painter.drawImage(QRectF(rect()), FPicture->Image);
    } else {
        painter.fillRect(rect(), QColor::fromRgba(kBackground));
    }
    // No outlines are drawn while the picture does not fit. A message shows while a job runs, or
    // once a finished layout turns out empty.
    if (!PictureFits() || FPicture->Layout.Tiles.empty()) {
        const bool empty = !FRunning && FPicture && FPicture->Layout.Tiles.empty();
        if (FRunning || empty) {
            painter.setPen(QColor::fromRgba(kQuietText));
            painter.drawText(rect(), Qt::AlignCenter,
                             empty ? Tr("Nothing here takes up space") : Tr("Drawing the map…"));
        }
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Hover is not outlined on the selected tile or on tile 0. The half-pixel inset centres the
    // 1-pixel line on whole pixels.
    if (FHover && FHover != FSelected && *FHover > 0) {
        painter.setPen(QPen(QColor(255, 255, 255, 140), 1));
        painter.drawRect(TileRect(*FHover).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (FSelected) {
        // A white outline with a black one inside it shows on both light and dark tiles.
        const QRectF selected = TileRect(*FSelected);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRect(selected.adjusted(1, 1, -1, -1));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(selected.adjusted(2.5, 2.5, -2.5, -2.5));
    }
}

void TTreemapView::resizeEvent(QResizeEvent* aEvent)
{
    QWidget::resizeEvent(aEvent);
    // A new size outdates the picture; the old one is stretched until the new one is ready.
    AskAgain();
}

void TTreemapView::changeEvent(QEvent* aEvent)
{
    QWidget::changeEvent(aEvent);
    // A font change alters label sizes, and a screen change can alter the pixel ratio, so both
    // need a new picture.
    if (aEvent->type() == QEvent::FontChange || aEvent->type() == QEvent::ScreenChangeInternal)
        AskAgain();
}

void TTreemapView::mousePressEvent(QMouseEvent* aEvent)
{
    // Taking focus on click lets the arrow keys work right after.
    setFocus(Qt::MouseFocusReason);
    const std::optional<std::uint32_t> tile = TileAtPoint(aEvent->position());
    // The right button also selects, so a following context menu acts on the tile that was
    // clicked.
    if (aEvent->button() == Qt::LeftButton || aEvent->button() == Qt::RightButton)
        if (tile && tile != FSelected)
            SelectTile(tile, true);
    QWidget::mousePressEvent(aEvent);
}

void TTreemapView::mouseDoubleClickEvent(QMouseEvent* aEvent)
{
    if (aEvent->button() != Qt::LeftButton)
        return;
    if (const std::optional<std::uint32_t> tile = TileAtPoint(aEvent->position()))
        OpenTile(*tile);
}

void TTreemapView::mouseMoveEvent(QMouseEvent* aEvent)
{
    const std::optional<std::uint32_t> tile = TileAtPoint(aEvent->position());
    if (tile != FHover) {
        FHover = tile;
        update();
    }
    QWidget::mouseMoveEvent(aEvent);
}

void TTreemapView::leaveEvent(QEvent* aEvent)
{
    FHover.reset();
    update();
    QWidget::leaveEvent(aEvent);
}

void TTreemapView::keyPressEvent(QKeyEvent* aEvent)
{
    // The Menu key or Shift+F10 opens the menu at the centre of the selected tile.
    const bool menu =
        aEvent->key() == Qt::Key_Menu || (aEvent->key() == Qt::Key_F10 && aEvent->modifiers() == Qt::ShiftModifier);
    switch (aEvent->key()) {
    case Qt::Key_Left: MoveSelection(TTreemapDirection::tdLeft); break;
    case Qt::Key_Right: MoveSelection(TTreemapDirection::tdRight); break;
    case Qt::Key_Up: MoveSelection(TTreemapDirection::tdUp); break;
    case Qt::Key_Down: MoveSelection(TTreemapDirection::tdDown); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (FSelected && PictureFits())
            OpenTile(*FSelected);
        break;
    case Qt::Key_Backspace:
        if (OnUp)
            OnUp();
        break;
    default:
        // Other keys go to the base class and are not accepted here.
        if (!menu) {
            QWidget::keyPressEvent(aEvent);
            return;
        }
        if (FSelected && PictureFits())
            ShowMenu(*FSelected, mapToGlobal(TileRect(*FSelected).center().toPoint()));
    }
    aEvent->accept();
}

void TTreemapView::contextMenuEvent(QContextMenuEvent* aEvent)
{
    // A mouse menu uses the tile under the pointer; a keyboard menu uses the selected tile.
    if (aEvent->reason() == QContextMenuEvent::Mouse) {
        if (const std::optional<std::uint32_t> tile = TileAtPoint(aEvent->pos()))
            ShowMenu(*tile, aEvent->globalPos());
    } else if (FSelected && PictureFits()) {
        ShowMenu(*FSelected, mapToGlobal(TileRect(*FSelected).center().toPoint()));
    }
    aEvent->accept();
}
