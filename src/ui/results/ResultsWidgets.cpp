// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/results/ResultsWidgets.h"

#include "engine/scan/FormatSize.h"
#include "platform/LongPath.h"
#include "platform/PathUtil.h"
#include "ui/kit/FocusRing.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace {

// The width of the column at the left of each row; CircleRect centres the colour disc within it.
constexpr int kMarkWidth = 24;

// The mark of a folder that could not be read: an amber disc with "!", as the drives list draws it.
void DrawWarningMark(QPainter& aPainter, const QRect& aRect)
{
    // save and restore keep this pen, brush and font from leaking into the rest of the row's
    // painting.
    aPainter.save();
    aPainter.setPen(Qt::NoPen);
    aPainter.setBrush(QColor(0xFF, 0xB0, 0x30));
    aPainter.drawEllipse(QRectF(aRect));
    QFont bang = aPainter.font();
    bang.setBold(true);
    // The "!" is 3 pixels shorter than the disc but never below 8 pixels. A 14-pixel mark gives an
    // 11-pixel glyph.
    bang.setPixelSize(std::max(8, aRect.height() - 3));
    aPainter.setFont(bang);
    aPainter.setPen(QColor(0x1E, 0x20, 0x24));
    aPainter.drawText(aRect, Qt::AlignCenter, QStringLiteral("!"));
    aPainter.restore();
}
// The name starts 30 pixels in, just past the 24-pixel mark column. kDetailGap is the space kept
// between the size, the warning mark, the notes and the name.
constexpr int kTextLeft = 30;
constexpr int kDetailGap = 8;

} // namespace

// ---- TFolderListBox --------------------------------------------------------------------------

std::unique_ptr<TFolderListBoxItem> MakeResultRow(const std::string& aPath, std::int64_t aSize, std::uint32_t aColor,
                                                  bool aIsFolder)
{
    // The row shows only the last path component and the formatted size. The tooltip carries the
    // full path without its long-path prefix, and FPath keeps the path as given, for selection and
    // drags.
    auto row = std::make_unique<TFolderListBoxItem>();
    row->FIsFolder = aIsFolder;
    row->FSpaceUsed = aSize;
    row->FColor = aColor;
    row->FPath = aPath;
    row->Text = QString::fromStdString(LastPathComponent(aPath));
    row->Detail = QString::fromStdString(FormatSize(aSize));
    row->ToolTip = QString::fromStdString(RemoveLongPathPrefix(aPath));
    return row;
}

TFolderListBox::TFolderListBox(QWidget* aParent) : QAbstractScrollArea(aParent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, true);
    // Rows are painted at offsets taken from the scroll value, so each scroll needs a repaint.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    setFocusPolicy(Qt::StrongFocus);
}

// Clamps a stale FCurrent to the last row after the items shrink, and answers -1 when the list is
// empty. Example: FCurrent 7 with 5 rows answers 4.
int TFolderListBox::CurrentRow() const { return Count() == 0 ? -1 : std::min(FCurrent, Count() - 1); }

void TFolderListBox::SetCurrentRow(int aRow)
{
    // Clamps to the rows that exist. A row above the viewport scrolls up by its overhang. A row
    // below scrolls down by bottom − height + 1, because QRect::bottom is one pixel short of top +
    // height.
    FCurrent = Count() == 0 ? -1 : std::clamp(aRow, 0, Count() - 1);
    if (FCurrent >= 0) {
        // Into view.
        const QRect r = RowRect(FCurrent);
        QScrollBar* bar = verticalScrollBar();
        if (r.top() < 0)
            bar->setValue(bar->value() + r.top());
        else if (r.bottom() > viewport()->height())
            bar->setValue(bar->value() + r.bottom() - viewport()->height() + 1);
        // The description always follows the current row. A focus event naming that row is sent
        // only while an accessibility client is active and the list has focus.
        setAccessibleDescription(AccessibleText(FCurrent));
        if (QAccessible::isActive() && hasFocus()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(FCurrent);
            QAccessible::updateAccessibility(&focus);
        }
    }
    viewport()->update();
}

// Reads as "name, size", then the count, the change and the warning, each only where it is not
// empty.
QString TFolderListBox::AccessibleText(int aRow) const
{
    if (aRow < 0 || aRow >= Count())
        return {};
    const TFolderListBoxItem& item = Item(aRow);
    QString text = item.Text + QStringLiteral(", ") + item.Detail;
    for (const QString& more : {item.Count, item.Change})
        if (!more.isEmpty())
            text += QStringLiteral(", ") + more;
    if (const QString warning = WarningOf ? WarningOf(item) : QString(); !warning.isEmpty())
        text += QStringLiteral(", ") + warning;
    return text;
}

void TFolderListBox::keyPressEvent(QKeyEvent* aEvent)
{
    const int row = CurrentRow();
    // A page is at least one row, even in a viewport shorter than a row.
    const int page = std::max(1, viewport()->height() / kRowPitch);
    const bool extend = aEvent->modifiers() & Qt::ShiftModifier;
    const bool control = aEvent->modifiers() & Qt::ControlModifier;
    // As in Qt's item views: Ctrl moves the current row and leaves the selection alone.
    const TMove move = extend ? TMove::mvExtend : control ? TMove::mvKeep : TMove::mvPlain;
    switch (aEvent->key()) {
    case Qt::Key_Up: MoveCurrent(row - 1, move); break;
    case Qt::Key_Down: MoveCurrent(row + 1, move); break;
    case Qt::Key_PageUp: MoveCurrent(row - page, move); break;
    case Qt::Key_PageDown: MoveCurrent(row + page, move); break;
    case Qt::Key_Home: MoveCurrent(0, move); break;
    case Qt::Key_End: MoveCurrent(Count() - 1, move); break;
    // A plain A goes to the base class unaccepted, so it is not swallowed; Ctrl+A selects every
    // row that has a path.
    case Qt::Key_A:
        if (!(aEvent->modifiers() & Qt::ControlModifier)) {
            QAbstractScrollArea::keyPressEvent(aEvent);
            return;
        }
        SelectRun(0, Count() - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (row >= 0 && OnActivate)
            OnActivate(row);
        break;
    // A plain Space falls through to Insert and collects the current row.
    case Qt::Key_Space:
        if (control) {
            // Ctrl+Space selects the current row or takes it out of the selection.
            if (row >= 0)
                SelectByClick(row, Qt::ControlModifier);
            break;
        }
        [[fallthrough]];
    case Qt::Key_Insert:
        if (row >= 0 && OnCollect)
            OnCollect(row);
        break;
    // Unhandled keys return before accept so they can reach the parent.
    default: QAbstractScrollArea::keyPressEvent(aEvent); return;
    }
    aEvent->accept();
}

bool TFolderListBox::IsSelected(int aRow) const
{
    // The selection is kept by path, not by row index. It therefore follows rows through Sort, and
    // a row with an empty path can never be selected.
    return aRow >= 0 && aRow < Count() && FSelected.count(Item(aRow).FPath) > 0;
}

// An unselected row is acted on alone; a selected one brings along every selected row, in display
// order.
std::vector<int> TFolderListBox::RowsActedOn(int aRow) const
{
    if (!IsSelected(aRow))
        return {aRow};
    std::vector<int> rows;
    for (int i = 0; i < Count(); ++i)
        if (IsSelected(i))
            rows.push_back(i);
    return rows;
}

// Replaces the selection; the ends may come in either order and are clamped. Example: (5, 2)
// selects rows 2 to 5.
void TFolderListBox::SelectRun(int aFrom, int aTo)
{
    FSelected.clear();
    if (Count() == 0)
        return;
    const int first = std::clamp(std::min(aFrom, aTo), 0, Count() - 1);
    const int last = std::clamp(std::max(aFrom, aTo), 0, Count() - 1);
    for (int i = first; i <= last; ++i)
        if (!Item(i).FPath.empty())
            FSelected.insert(Item(i).FPath);
    viewport()->update();
}

// Out-of-range rows clear the mark. A marked row also becomes current and is scrolled into view.
void TFolderListBox::SetMarkedRow(int aRow)
{
    FMarked = aRow >= 0 && aRow < Count() ? aRow : -1;
    if (FMarked >= 0)
        SetCurrentRow(FMarked);
    viewport()->update();
}

void TFolderListBox::MoveCurrent(int aRow, TMove aMove)
{
    // Captured before the move. Shift then extends from the fixed anchor, or from the old current
    // row when there is no anchor. Example: anchor 3 and Shift+Down from 5 selects rows 3 to 6.
    const int from = FAnchor >= 0 ? FAnchor : CurrentRow();
    SetCurrentRow(aRow);
    FMarked = -1;
    if (OnCurrentMoved)
        OnCurrentMoved(CurrentRow());
    // A plain move resets the anchor and drops the selection; mvKeep (Ctrl) changes neither.
    if (aMove == TMove::mvExtend) {
        FAnchor = from;
        SelectRun(from, CurrentRow());
    } else if (aMove == TMove::mvPlain) {
        FAnchor = CurrentRow();
        FSelected.clear();
    }
}

// Answers true when Shift or Ctrl made it a selection change. A plain click answers false: it
// drops the selection and sets the anchor without moving the current row, and mouseReleaseEvent
// then goes on to OnItemClick.
bool TFolderListBox::SelectByClick(int aRow, Qt::KeyboardModifiers aModifiers)
{
    const std::string& path = Item(aRow).FPath;
    if (aModifiers & Qt::ShiftModifier) {
        // With no anchor, Shift+click runs from the current row, or from row 0 if there is none.
        const int anchor = FAnchor >= 0 ? FAnchor : std::max(0, CurrentRow());
        SelectRun(anchor, aRow);
        FAnchor = anchor;
    } else if (aModifiers & Qt::ControlModifier) {
        // erase answers 0 when the path was not selected, so one call toggles it.
        if (!path.empty() && !FSelected.erase(path))
            FSelected.insert(path);
        FAnchor = aRow;
    } else {
        FSelected.clear();
        FAnchor = aRow;
        viewport()->update();
        return false;
    }
    SetCurrentRow(aRow);
    return true;
}

void TFolderListBox::focusInEvent(QFocusEvent* aEvent)
{
    // Gives the keys and the focus ring a row to work on as soon as the list takes focus.
    if (CurrentRow() < 0 && Count() > 0)
        SetCurrentRow(0);
    QAbstractScrollArea::focusInEvent(aEvent);
    viewport()->update();
}

void TFolderListBox::focusOutEvent(QFocusEvent* aEvent)
{
    QAbstractScrollArea::focusOutEvent(aEvent);
    viewport()->update();
}

// FCurrent is left as it is; CurrentRow clamps it to whatever rows follow.
void TFolderListBox::Clear()
{
    FItems.clear();
    FSelected.clear();
    FMarked = -1;
    FAnchor = -1;
    FHover = -1;
    FPressRow = -1;
    UpdateScrollBar();
    viewport()->update();
}

void TFolderListBox::SetItems(std::vector<std::unique_ptr<TFolderListBoxItem>> aItems)
{
    // Clear drops the selection, mark, anchor, hover and press first. These refer to rows of the
    // old list.
    Clear();
    FItems = std::move(aItems);
    UpdateScrollBar();
    viewport()->update();
}

void TFolderListBox::Append(std::unique_ptr<TFolderListBoxItem> aItem)
{
    FItems.push_back(std::move(aItem));
    UpdateScrollBar();
    viewport()->update();
}

void TFolderListBox::Sort(const std::function<bool(const TFolderListBoxItem&, const TFolderListBoxItem&)>& aLess)
{
    // The current row is found again by item pointer after sorting. stable_sort keeps equal items
    // in their previous order.
    const TFolderListBoxItem* current =
        CurrentRow() >= 0 ? FItems[static_cast<std::size_t>(CurrentRow())].get() : nullptr;
    std::stable_sort(FItems.begin(), FItems.end(), [&aLess](const auto& a, const auto& b) { return aLess(*a, *b); });
    for (int i = 0; current && i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].get() == current)
            FCurrent = i;
    viewport()->update();
}

void TFolderListBox::UpdateScrollBar()
{
    // The scroll range is the content height less the viewport, never negative. Rows totalling 240
    // pixels in a 300-pixel viewport give a range of 0, and the bar hides.
    const int content = Count() * kRowPitch;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(kRowPitch);
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void TFolderListBox::resizeEvent(QResizeEvent* aEvent)
{
    QAbstractScrollArea::resizeEvent(aEvent);
    // The page step and range depend on the viewport height, so both are recomputed on every
    // resize.
    UpdateScrollBar();
}

QRect TFolderListBox::RowRect(int aRow) const
{
    // Rows sit kRowPitch apart in content coordinates, shifted up by the scroll value, and each is
    // kRowHeight tall.
    return QRect(0, aRow * kRowPitch - verticalScrollBar()->value(), viewport()->width(), kRowHeight);
}

int TFolderListBox::RowAt(const QPoint& aPos) const
{
    // Converts to content coordinates. A point left or right of the viewport, or in the space
    // between kRowHeight and kRowPitch, hits no row.
    const int y = aPos.y() + verticalScrollBar()->value();
    if (y < 0 || aPos.x() < 0 || aPos.x() >= viewport()->width())
        return -1;
    const int row = y / kRowPitch;
    if (row >= Count() || y % kRowPitch >= kRowHeight)
        return -1;
    return row;
}

QRect TFolderListBox::CircleRect(int aRow) const
{
    const QRect r = RowRect(aRow);
    // The disc grows only on the hovered collected row, to make room for the "x" paintEvent draws
    // there.
    const bool big = aRow == FHover && Item(aRow).IsChecked;
    const int d = big ? kCircleHover : kCircle;
    return QRect(r.left() + (kMarkWidth - d) / 2, r.top() + (kRowHeight - d) / 2, d, d);
}

QMimeData* TFolderListBox::MimeDataFor(int aRow) const
{
    // Carries every row acted on, with paths joined by NUL bytes; the caller owns the returned
    // object.
    auto* data = new QMimeData();
    QByteArray paths;
    for (const int row : RowsActedOn(aRow)) {
        const std::string& path = Item(row).FPath;
        if (!paths.isEmpty())
            paths.append('\0');
        paths.append(path.data(), static_cast<qsizetype>(path.size()));
    }
    data->setData(QString::fromLatin1(kMimeType), paths);
    return data;
}

std::vector<std::string> TFolderListBox::PathsOf(const QMimeData* aData)
{
    std::vector<std::string> paths;
    const QByteArray bytes = aData->data(QString::fromLatin1(kMimeType));
    // Empty pieces are skipped, so PathsOf never yields an empty path.
    for (const QByteArray& path : bytes.split('\0'))
        if (!path.isEmpty())
            paths.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
    return paths;
}

void TFolderListBox::SetHover(int aRow)
{
    // Unchanged hover skips the repaint; mouse tracking calls this on every move.
    if (aRow == FHover)
        return;
    FHover = aRow;
    viewport()->update();
}

void TFolderListBox::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    for (int i = 0; i < Count(); ++i) {
        const QRect r = RowRect(i);
        // Rows wholly outside the viewport are not painted.
        if (r.bottom() < 0 || r.top() > viewport()->height())
            continue;
        const TFolderListBoxItem& item = Item(i);
        // Selection outshades the mark, and the mark outshades hover.
        if (IsSelected(i))
            p.fillRect(r, QColor(0x56, 0x7F, 0xD1, 90));
        else if (i == FMarked)
            p.fillRect(r, QColor(0x56, 0x7F, 0xD1, 55));
        else if (i == FHover)
            p.fillRect(r, QColor(255, 255, 255, 22));
        if (i == CurrentRow() && hasFocus())
            DrawFocusRing(p, r, 3);
        const QColor colour = QColor::fromRgba(item.FColor);
        const QRect circle = CircleRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(circle);
        if (i == FHover && item.IsChecked) {
            // The "x" that returns the row.
            p.setPen(QPen(FCrossColor, 1.6));
            const QRectF x = QRectF(circle).adjusted(4.5, 4.5, -4.5, -4.5);
            p.drawLine(x.topLeft(), x.bottomRight());
            p.drawLine(x.topRight(), x.bottomLeft());
        }
        // The row is laid out from the right: the size 4 pixels from the edge, then the warning
        // mark, then the notes. The name takes whatever width is left.
        const int detailWidth = fm.horizontalAdvance(item.Detail);
        const QRect detailRect(r.right() - detailWidth - 4, r.top(), detailWidth + 2, r.height());
        int textRight = detailRect.left() - kDetailGap;
        if (WarningOf && !WarningOf(item).isEmpty()) {
            // The warning mark is a square as tall as the font's ascent, centred in the row.
            const int d = fm.ascent();
            const QRect mark(textRight - d, r.top() + (r.height() - d) / 2, d, d);
            DrawWarningMark(p, mark);
            textRight = mark.left() - kDetailGap;
        }
        // The change, then the count, in a smaller type before the size; the count only where the
        // name keeps a third of the row.
        const std::pair<const QString*, QColor> notes[] = {{&item.Change, item.ChangeColor}, {&item.Count, QColor()}};
        for (const auto& [notePointer, noteColour] : notes) {
            const QString& note = *notePointer;
            if (note.isEmpty())
                continue;
            QFont small = font();
            // Three pixels smaller, with 9 as the floor. This also covers fonts sized in points,
            // whose pixelSize is -1.
            small.setPixelSize(std::max(9, font().pixelSize() - 3));
            const QFontMetrics smallMetrics(small);
            const int noteWidth = smallMetrics.horizontalAdvance(note);
            // The count is dropped when it would leave the name less than a third of the row. In a
            // 300-pixel row the name must keep 100 pixels past kTextLeft.
            if (notePointer == &item.Count && textRight - noteWidth - kDetailGap < r.left() + kTextLeft + r.width() / 3)
                continue;
            const QRect noteRect(textRight - noteWidth, r.top(), noteWidth + 1, r.height());
            p.save();
            p.setFont(small);
            p.setPen(noteColour.isValid() ? noteColour : QColor(0xA9, 0xA9, 0xA9));
            p.drawText(noteRect, Qt::AlignVCenter | Qt::AlignRight, note);
            p.restore();
            textRight = noteRect.left() - kDetailGap;
        }
        const QRect textRect(r.left() + kTextLeft, r.top(), textRight - kTextLeft, r.height());
        // Gone rows are grey, folders white, and files take their disc's colour.
        p.setPen(item.Gone ? QColor(0x8A, 0x8A, 0x8A) : item.FIsFolder ? QColor(Qt::white) : colour);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(item.Text, item.ElideMiddle ? Qt::ElideMiddle : Qt::ElideRight, textRect.width()));
        p.setPen(QColor(0xC7, 0xC7, 0xC7));
        p.drawText(detailRect, Qt::AlignVCenter | Qt::AlignRight, item.Detail);
    }
}

void TFolderListBox::mousePressEvent(QMouseEvent* aEvent)
{
    FDragStarted = false;
    // Only a left press can start a click or a drag; other buttons go on to the base class.
    FPressRow = aEvent->button() == Qt::LeftButton ? RowAt(aEvent->position().toPoint()) : -1;
    FPressPos = aEvent->position().toPoint();
    if (aEvent->button() != Qt::LeftButton)
        QAbstractScrollArea::mousePressEvent(aEvent);
}

void TFolderListBox::mouseMoveEvent(QMouseEvent* aEvent)
{
    const QPoint pos = aEvent->position().toPoint();
    SetHover(RowAt(pos));
    if (FPressRow < 0 || FDragStarted || !(aEvent->buttons() & Qt::LeftButton))
        return;
    // A drag starts once per press, and only after the pointer moves Qt's start-drag distance with
    // the left button held.
    if ((pos - FPressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Collected (checked) rows do not start drags.
    if (FPressRow >= Count() || Item(FPressRow).IsChecked)
        return;
    FDragStarted = true;
    const int row = FPressRow;
    // The index is copied and the press cleared before OnBeginDrag, because the rows may be
    // rebuilt while the drag runs.
    FPressRow = -1;
    if (OnBeginDrag)
        OnBeginDrag(row); // runs the drag; the rows may have been rebuilt when it returns
}

void TFolderListBox::mouseReleaseEvent(QMouseEvent* aEvent)
{
    const int pressed = FPressRow;
    FPressRow = -1;
    // A release that ended a drag, or one from another button, is not a click.
    if (aEvent->button() != Qt::LeftButton || FDragStarted) {
        FDragStarted = false;
        return;
    }
    const QPoint pos = aEvent->position().toPoint();
    const int row = RowAt(pos);
    // A click counts only if it is released on the row it was pressed on. Shift and Ctrl clicks
    // end in SelectByClick; a plain click reaches OnItemClick.
    if (row < 0 || row != pressed || SelectByClick(row, aEvent->modifiers()))
        return;
    if (OnItemClick)
        OnItemClick(row, pos);
}

void TFolderListBox::leaveEvent(QEvent* aEvent)
{
    SetHover(-1);
    QAbstractScrollArea::leaveEvent(aEvent);
}

void TFolderListBox::contextMenuEvent(QContextMenuEvent* aEvent)
{
    // The menu key opens the current row's menu beside it.
    const bool keyboard = aEvent->reason() == QContextMenuEvent::Keyboard;
    // The menu key acts on the current row; a pointer click finds the row under the event
    // position, mapped into the viewport where RowAt measures.
    const int row = keyboard ? CurrentRow() : RowAt(viewport()->mapFrom(this, aEvent->pos()));
    if (row < 0 || !OnContextMenu)
        return;
    // A row outside the selection is acted on alone. Clearing the selection makes RowsActedOn
    // answer just that row.
    if (!IsSelected(row)) { // a row outside the selection is acted on alone
        FSelected.clear();
        viewport()->update();
    }
    // From the keyboard, the menu opens at the centre of the row.
    OnContextMenu(row, keyboard ? viewport()->mapToGlobal(RowRect(row).center()) : aEvent->globalPos());
}

bool TFolderListBox::viewportEvent(QEvent* aEvent)
{
    // The tip is the row's path with any warning on a second line. Passing RowRect makes Qt hide
    // the tip once the pointer leaves that row. Returning true keeps the base class from showing a
    // tip of its own.
    if (aEvent->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(aEvent);
        const int row = RowAt(help->pos());
        const QString warning = row >= 0 && WarningOf ? WarningOf(Item(row)) : QString();
        const QString tip = row < 0 ? QString()
            : warning.isEmpty()     ? Item(row).ToolTip
                                    : Item(row).ToolTip + QLatin1Char('\n') + warning;
        if (!tip.isEmpty())
            QToolTip::showText(help->globalPos(), tip, viewport(), RowRect(row));
        else
            QToolTip::hideText();
        return true;
    }
    if (aEvent->type() == QEvent::Leave)
        SetHover(-1);
    return QAbstractScrollArea::viewportEvent(aEvent);
}

// ---- TBinArea --------------------------------------------------------------------------------

TBinArea::TBinArea(QWidget* aParent) : QWidget(aParent) { setAcceptDrops(true); }

void TBinArea::dragEnterEvent(QDragEnterEvent* aEvent)
{
    // Hovering is accepted, as a copy, only when OnDragOver approves the data and its source; any
    // drag is refused while OnDragOver is unset.
    if (OnDragOver && OnDragOver(aEvent->mimeData(), aEvent->source())) {
        aEvent->setDropAction(Qt::CopyAction);
        aEvent->accept();
    } else {
        aEvent->ignore();
    }
}

void TBinArea::dragMoveEvent(QDragMoveEvent* aEvent)
{
    if (OnDragOver && OnDragOver(aEvent->mimeData(), aEvent->source())) {
        aEvent->setDropAction(Qt::CopyAction);
        aEvent->accept();
    } else {
        aEvent->ignore();
    }
}

void TBinArea::dropEvent(QDropEvent* aEvent)
{
    // Every drop is accepted as a copy, and OnDrop decides what becomes of the data.
    aEvent->setDropAction(Qt::CopyAction);
    aEvent->accept();
    if (OnDrop)
        OnDrop(aEvent->mimeData(), aEvent->source());
}

void TBinArea::paintEvent(QPaintEvent*)
{
    // rcCollected: the rounded frame of the collected list.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x3E, 0x3E, 0x3E), 1));
    // A translucent dark fill. The half-pixel insets put the 1-pixel frame on whole pixels.
    p.setBrush(QColor::fromRgba(0x55353535));
    p.drawRoundedRect(QRectF(rect()).adjusted(10.5, 4.5, -10.5, -6.5), 8, 8);
}
