// SPDX-License-Identifier: GPL-3.0-or-later
// The painted parts of the results screen: the list of folder
// and file rows (which also serves as the collected list), the drop area and the fade overlay.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QMimeData;
class QVariantAnimation;

// One row of a results list: a folder or a file of the folder on show, or a collected item.
// Checked exactly while it lies in the collected list.
struct TFolderListBoxItem {
    bool FIsFolder = false;
    std::int64_t FSpaceUsed = 0;
    std::uint32_t FColor = 0;
    std::string FPath;
    QString Text;    // the name
    QString Detail;  // the size
    QString ToolTip; // the full path
    bool IsChecked = false;
    bool ElideMiddle = false; // a path keeps its start and its end
    bool Gone = false;        // a folder of a compared scan that is no more: shown, not acted on
    QString Change;           // its change since a compared scan ("+1.2 GB", "new"), before the size
    QString Count;            // how many files lie below a folder ("1,234 files"), before the change
    QColor ChangeColor;
    std::int64_t Modified = 0; // a found file's last change (seconds since 1970), for sorting by date
};

// The row of one folder or file of the scan: its name, its size, its whole path as tool tip.
std::unique_ptr<TFolderListBoxItem> MakeResultRow(const std::string& aPath, std::int64_t aSize, std::uint32_t aColor,
                                                  bool aIsFolder);

// A list box of rows 26 high (27 apart), painted by the list itself: a coloured circle, the name cut
// with an ellipsis and the size at the right; the row under the mouse lights up, and on a checked
// row the circle grows and shows an "x". Rows are plain records, so rebuilding the list never
// destroys an object whose event is being handled.
class TFolderListBox : public QAbstractScrollArea {
    Q_OBJECT
    // The "x" over a collected row's circle: the screen's background, from the style sheet.
    Q_PROPERTY(QColor crossColor MEMBER FCrossColor)
public:
    static constexpr int kRowHeight = 26;
    static constexpr int kRowPitch = 27;
    static constexpr int kCircle = 12;
    static constexpr int kCircleHover = 15;
    static constexpr const char* kMimeType = "application/x-quarvel-result-row";

    explicit TFolderListBox(QWidget* aParent = nullptr);
    void Clear();
    void Append(std::unique_ptr<TFolderListBoxItem> aItem);
    // All rows at once (the list's scroll range is worked out once, not per row).
    void SetItems(std::vector<std::unique_ptr<TFolderListBoxItem>> aItems);
    // Puts the rows in a new order (stable); the current row moves with its item.
    void Sort(const std::function<bool(const TFolderListBoxItem&, const TFolderListBoxItem&)>& aLess);
    int Count() const { return static_cast<int>(FItems.size()); }
    const TFolderListBoxItem& Item(int aIndex) const { return *FItems[static_cast<std::size_t>(aIndex)]; }
    // Row under a point of the viewport, or -1.
    int RowAt(const QPoint& aPos) const;
    QRect RowRect(int aRow) const;
    // Where a row's circle is drawn, in viewport coordinates (its hover size on a checked row).
    QRect CircleRect(int aRow) const;
    // The drag data of a row and the rows selected with it (RowsActedOn): their paths under our
    // own format, NUL between them.
    QMimeData* MimeDataFor(int aRow) const;
    // The paths of drag data from MimeDataFor.
    static std::vector<std::string> PathsOf(const QMimeData* aData);
    int HoverRow() const { return FHover; }
    // The row the keyboard acts on (-1: none); it is outlined while the list has the focus. It
    // stays where it is when the rows are rebuilt, within the new count.
    int CurrentRow() const;
    void SetCurrentRow(int aRow);
    // A row that stands out as the one chosen elsewhere (the treemap's tile), also without the
    // focus; -1: none. Rebuilding the rows ends it.
    void SetMarkedRow(int aRow);
    int MarkedRow() const { return FMarked; }
    // What a screen reader says of a row: "name, size".
    QString AccessibleText(int aRow) const;

    // Several rows are selected with Ctrl+click or Ctrl+Space (one more or one less; Ctrl+arrows
    // move to another row without changing the selection), Shift+click or Shift+arrows (a run
    // from the anchor) and Ctrl+A (all); a plain click or move selects none.
    // Rows are selected by their paths; rebuilding the rows ends the selection.
    bool IsSelected(int aRow) const;
    int SelectedCount() const { return static_cast<int>(FSelected.size()); }
    // The rows an action on aRow acts on: every selected row when aRow is one of them, else aRow
    // alone; in the order of the list.
    std::vector<int> RowsActedOn(int aRow) const;

    // Set by the screen.
    std::function<void(int aRow, const QPoint& aPos)> OnItemClick; // aPos in viewport coordinates
    std::function<void(int aRow)> OnBeginDrag;
    std::function<void(int aRow, const QPoint& aGlobalPos)> OnContextMenu;
    std::function<void(int aRow)> OnActivate;     // Enter on the current row
    std::function<void(int aRow)> OnCurrentMoved; // the user moved the current row (keys)
    std::function<void(int aRow)> OnCollect;      // Space (without Ctrl) or Insert on the current row
    // Why a row's folder could not be read (wholly or in part), or empty: such a row shows a
    // warning mark before its size, and the reason in its tool tip.
    std::function<QString(const TFolderListBoxItem& aItem)> WarningOf;

protected:
    void paintEvent(QPaintEvent* aEvent) override;
    void mousePressEvent(QMouseEvent* aEvent) override;
    void mouseMoveEvent(QMouseEvent* aEvent) override;
    void mouseReleaseEvent(QMouseEvent* aEvent) override;
    void leaveEvent(QEvent* aEvent) override;
    void contextMenuEvent(QContextMenuEvent* aEvent) override;
    void keyPressEvent(QKeyEvent* aEvent) override;
    void focusInEvent(QFocusEvent* aEvent) override;
    void focusOutEvent(QFocusEvent* aEvent) override;
    void resizeEvent(QResizeEvent* aEvent) override;
    bool viewportEvent(QEvent* aEvent) override;

private:
    QColor FCrossColor{Qt::black};
    void UpdateScrollBar();
    void SetHover(int aRow);
    // A click on aRow with aModifiers; true when it changed the selection rather than being a click.
    bool SelectByClick(int aRow, Qt::KeyboardModifiers aModifiers);
    // How a key moves the current row: alone (the selection ends), with Shift (the run from the
    // anchor is selected), with Ctrl (the selection stays as it is).
    enum class TMove : std::uint8_t { mvPlain, mvExtend, mvKeep };
    void MoveCurrent(int aRow, TMove aMove);
    void SelectRun(int aFrom, int aTo);
    std::vector<std::unique_ptr<TFolderListBoxItem>> FItems;
    int FHover = -1;
    int FCurrent = -1;
    int FMarked = -1;
    int FAnchor = -1;                // where a Shift selection starts
    std::set<std::string> FSelected; // paths
    int FPressRow = -1;
    QPoint FPressPos;
    bool FDragStarted = false;
};

// The collected area: takes drops of result rows and hands them to the screen.
class TBinArea : public QWidget {
    Q_OBJECT
public:
    explicit TBinArea(QWidget* aParent = nullptr);
    std::function<bool(const QMimeData* aData, QObject* aSource)> OnDragOver; // true: accepted
    std::function<void(const QMimeData* aData, QObject* aSource)> OnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* aEvent) override;
    void dragMoveEvent(QDragMoveEvent* aEvent) override;
    void dropEvent(QDropEvent* aEvent) override;
    void paintEvent(QPaintEvent* aEvent) override;
};
