// SPDX-License-Identifier: GPL-3.0-or-later
// The behaviour of a borderless window's own title bar (the bar's widgets are in
// app/WindowHeader.h). TWindowHeaderHelper works on a header widget whose
// parts are found by object name (compared without regard to case):
//   "caption"  covers the header; dragging it moves the window, a double click maximises/restores
//   "title"    the title text (one line, elided when too long)
//   "min", "max", "Res", "close"  the window buttons ("Res" stands in the place of "max" while the
//              window is maximised)
//   "icon", "left", "right", "top", "bottom"  optional system-menu and resize areas
// A part that is missing or of another kind is skipped. The helper also makes the window's outer
// 5-pixel frame resize it wherever no control that takes the mouse lies under the cursor, and keeps
// the window at least 320 x 240 device pixels. With a window manager the system's own move and
// resize are used (snapping, maximise by drag); without one the helper moves and resizes the window
// itself.
#pragma once

#include "engine/app/WindowRules.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWindow>
#include <functional>

class QAbstractButton;
class QWidget;

class TWindowHeaderHelper : public QObject {
    Q_OBJECT
public:
    // aControl is the header widget; its window is the one it manages. Owned by aControl.
    explicit TWindowHeaderHelper(QWidget* aControl);
    ~TWindowHeaderHelper() override;

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& aTitle);
    QSize Size() const;

    // Finds the parts again, binds and enables the buttons and swaps maximise/restore.
    void ApplyStyle();
    // What lies under a point given in global coordinates.
    THitArea HitTest(const QPoint& aGlobalPos) const;

    void DoCloseClick();
    void DoMaxClick();
    void DoMinClick();
    void DoResClick();

    // Maximised by the window system, or by this helper where no window manager answered.
    bool IsMaximized() const;

    // Hands the window to the window system's own move; false when nobody took it (no window
    // manager), and the helper then moves the window itself. Replaceable so that tests can see
    // when a move starts.
    std::function<bool(QWindow*)> StartSystemMove = [](QWindow* aWindow) { return aWindow->startSystemMove(); };

    QWidget* Control() const { return FControl; }
    QWidget* Form() const { return FForm; }

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
    void Attach();
    void UpdateMinimumSize();
    void SwapMaxRestore();
    bool HandleMouse(QWidget* aWidget, QEvent* aEvent);
    void BeginDrag(THitArea aArea, const QPoint& aGlobalPos);
    void DragTo(const QPoint& aGlobalPos);
    void SetEdgeCursor(THitArea aArea);
    void EnsureMaximizedGeometry();
    QWidget* FindPart(const char* aName) const;
    bool TakesMouse(QWidget* aWidget) const;

    QPointer<QWidget> FControl;
    QPointer<QWidget> FForm;
    QString FTitle;
    QPointer<QWidget> FCloseObject;
    QPointer<QWidget> FTitleObject;
    QPointer<QWidget> FMinObject;
    QPointer<QWidget> FMaxObject;
    QPointer<QWidget> FResObject;
    QPointer<QWidget> FCaptionObject;
    QRect FNormalGeometry;       // where "restore" returns to when no window manager does it
    bool FSelfMaximized = false; // this helper filled the work area itself (no window manager)
    // Manual move/resize (no window manager).
    THitArea FDragArea = THitArea::haClient;
    bool FDragging = false;
    QPoint FDragStartGlobal;
    QRect FDragStartGeometry;
    bool FCursorOverridden = false;
    // A press on the caption that has not moved the mouse far enough to be a drag yet: the system
    // move takes the pointer away, so it must not start before a double click could have come.
    bool FCaptionPressed = false;
    QPoint FPressGlobal;
};
