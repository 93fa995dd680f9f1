// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/app/WindowHeaderHelper.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>

namespace {

// Maps a frame area to the window edges it moves, for startSystemResize and for the manual drag;
// caption, client and any other area give no edges, which SetEdgeCursor takes as "not on the
// frame".
Qt::Edges EdgesOf(THitArea aArea)
{
    switch (aArea) {
    case THitArea::haLeft: return Qt::LeftEdge;
    case THitArea::haRight: return Qt::RightEdge;
    case THitArea::haTop: return Qt::TopEdge;
    case THitArea::haBottom: return Qt::BottomEdge;
    case THitArea::haTopLeft: return Qt::TopEdge | Qt::LeftEdge;
    case THitArea::haTopRight: return Qt::TopEdge | Qt::RightEdge;
    case THitArea::haBottomLeft: return Qt::BottomEdge | Qt::LeftEdge;
    case THitArea::haBottomRight: return Qt::BottomEdge | Qt::RightEdge;
    default: return {};
    }
}

// Opposite corners share a diagonal cursor: top-left and bottom-right the falling one, top-right
// and bottom-left the rising one.
Qt::CursorShape CursorOf(THitArea aArea)
{
    switch (aArea) {
    case THitArea::haLeft:
    case THitArea::haRight: return Qt::SizeHorCursor;
    case THitArea::haTop:
    case THitArea::haBottom: return Qt::SizeVerCursor;
    case THitArea::haTopLeft:
    case THitArea::haBottomRight: return Qt::SizeFDiagCursor;
    case THitArea::haTopRight:
    case THitArea::haBottomLeft: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

} // namespace

// ---- TWindowHeaderHelper ----

TWindowHeaderHelper::TWindowHeaderHelper(QWidget* aControl)
    : QObject(aControl),
      FControl(aControl),
      FForm(aControl ? aControl->window() : nullptr)
{
    if (FForm) {
        const Qt::WindowFlags wanted = FForm->windowFlags() | Qt::Window | Qt::FramelessWindowHint |
            Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        // Flags are set only when something is missing, since setWindowFlags on a window
        // re-parents it and hides it, which would take down a window already on screen.
        if (wanted != FForm->windowFlags())
            FForm->setWindowFlags(wanted);
        // Mouse moves without a button pressed are needed for the edge cursors.
        FForm->setMouseTracking(true);
    }
    // The native window may not exist yet; Attach runs again on Show and WinIdChange to reach the
    // handle.
    Attach();
    if (FControl)
        FControl->installEventFilter(this);
    // One filter for the whole window: the frame and the caption must be found under any widget.
    qApp->installEventFilter(this);
    // Finds and binds the header's parts now; ApplyStyle can be called again after the parts
    // change.
    ApplyStyle();
}

TWindowHeaderHelper::~TWindowHeaderHelper()
{
    // The helper keeps at most one override cursor pushed (see SetEdgeCursor), so one restore
    // leaves the application's cursor as it was.
    if (FCursorOverridden)
        QGuiApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

void TWindowHeaderHelper::Attach()
{
    if (!FForm)
        return;
    UpdateMinimumSize();
    // The native window is made when the form is first shown, and may be made again; the size
    // floor follows the screen the window is on.
    if (QWindow* w = FForm->windowHandle())
        connect(w, &QWindow::screenChanged, this, &TWindowHeaderHelper::UpdateMinimumSize, Qt::UniqueConnection);
}

void TWindowHeaderHelper::UpdateMinimumSize()
{
    if (!FForm)
        return;
    // The floor is in logical pixels for the form's current device pixel ratio, so it is computed
    // again whenever the window moves to another screen.
    const TPointI m = MinWindowLogicalSize(FForm->devicePixelRatioF());
    FForm->setMinimumSize(m.X, m.Y);
}

// Searches all descendants of the header, not only direct children, and returns the first whose
// name matches without regard to case; null without a header or a match.
QWidget* TWindowHeaderHelper::FindPart(const char* aName) const
{
    if (!FControl)
        return nullptr;
    const QString name = QString::fromLatin1(aName);
    const auto children = FControl->findChildren<QWidget*>();
    for (QWidget* w : children)
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

void TWindowHeaderHelper::ApplyStyle()
{
    // The title text is kept in FTitle, so a title set before the parts existed, or before they
    // were rebuilt, is shown again here.
    FTitleObject = qobject_cast<QLabel*>(FindPart("title"));
    if (auto* l = qobject_cast<QLabel*>(FTitleObject.data()))
        l->setText(FTitle);
    FCaptionObject = FindPart("caption");

    const Qt::WindowFlags flags = FForm ? FForm->windowFlags() : Qt::WindowFlags();
    // Each button is disconnected from this helper before it is connected, so calling ApplyStyle
    // more than once still leaves one handler per click; the button is enabled by the matching
    // window flag.
    auto bind = [this](const char* aName, bool aEnabled, void (TWindowHeaderHelper::*aHandler)()) -> QWidget* {
        auto* b = qobject_cast<QAbstractButton*>(FindPart(aName));
        if (!b)
            return nullptr;
        b->setEnabled(aEnabled);
        disconnect(b, &QAbstractButton::clicked, this, nullptr);
        connect(b, &QAbstractButton::clicked, this, aHandler);
        return b;
    };
    // The close button follows the system-menu hint, which the constructor adds to the form's
    // flags.
    FCloseObject = bind("close", flags.testFlag(Qt::WindowSystemMenuHint), &TWindowHeaderHelper::DoCloseClick);
    FMaxObject = bind("max", flags.testFlag(Qt::WindowMaximizeButtonHint), &TWindowHeaderHelper::DoMaxClick);
    FMinObject = bind("min", flags.testFlag(Qt::WindowMinimizeButtonHint), &TWindowHeaderHelper::DoMinClick);
    // Only when all three buttons exist: if none of them is enabled, all three are hidden rather
    // than shown disabled.
    if (FCloseObject && FMaxObject && FMinObject) {
        const bool any = FCloseObject->isEnabled() || FMaxObject->isEnabled() || FMinObject->isEnabled();
        FCloseObject->setVisible(any);
        FMinObject->setVisible(any);
        FMaxObject->setVisible(any); // corrected by the swap below
    }
    // "Res" is enabled unconditionally; whether it shows is left to SwapMaxRestore, which runs
    // last so it sees the visibility set just above.
    FResObject = bind("Res", true, &TWindowHeaderHelper::DoResClick);
    if (FForm)
        FForm->update();
    SwapMaxRestore();
}

void TWindowHeaderHelper::SetTitle(const QString& aTitle)
{
    // An unchanged title costs nothing; otherwise it is stored and shown on the title label if
    // there is one.
    if (aTitle == FTitle)
        return;
    FTitle = aTitle;
    if (auto* l = qobject_cast<QLabel*>(FTitleObject.data()))
        l->setText(FTitle);
}

QSize TWindowHeaderHelper::Size() const { return FControl ? FControl->size() : QSize(); }

void TWindowHeaderHelper::SwapMaxRestore()
{
    if (!FForm)
        return;
    // The close button stands for the whole group: with it hidden by ApplyStyle, neither "max" nor
    // "Res" comes back; with no close button found, they are shown.
    const bool buttonsShown = !FCloseObject || !FCloseObject->isHidden();
    if (IsMaximized()) {
        // "Res" sits next to "max" in the row, so hiding one and showing the other swaps them in place.
        if (FResObject)
            FResObject->setVisible(buttonsShown);
        if (FMaxObject)
            FMaxObject->hide();
    } else {
        if (FMaxObject)
            FMaxObject->setVisible(buttonsShown);
        if (FResObject)
            FResObject->hide();
    }
}

void TWindowHeaderHelper::DoCloseClick()
{
    // close() asks the window first (its closeEvent may refuse).
    if (FForm)
        FForm->close();
}

// Maximised either by the window system or by EnsureMaximizedGeometry; the second holds only while
// the geometry still equals the screen's work area exactly, so moving or resizing the window ends
// it.
bool TWindowHeaderHelper::IsMaximized() const
{
    if (!FForm)
        return false;
    if (FForm->isMaximized())
        return true;
    return FSelfMaximized && FForm->screen() && FForm->geometry() == FForm->screen()->availableGeometry();
}

void TWindowHeaderHelper::DoMaxClick()
{
    if (!FForm || IsMaximized())
        return;
    // Kept for the restore, and as the reference EnsureMaximizedGeometry uses to tell whether
    // anything moved the window in the meantime.
    FNormalGeometry = FForm->geometry();
    FForm->showMaximized();
    // Without a window manager nobody answers the request: fill the work area ourselves.
    QTimer::singleShot(400, this, &TWindowHeaderHelper::EnsureMaximizedGeometry);
}

// Two ways back: a window this helper maximised itself gets its stored geometry directly;
// otherwise showNormal asks the window system, and if after 150 ms the window still has exactly
// its maximised geometry, the stored one is set.
void TWindowHeaderHelper::DoResClick()
{
    if (!FForm)
        return;
    if (FSelfMaximized) {
        FSelfMaximized = false;
        if (FNormalGeometry.isValid())
            FForm->setGeometry(FNormalGeometry);
        SwapMaxRestore();
        return;
    }
    const QRect maximized = FForm->geometry();
    FForm->showNormal();
    const QRect normal = FNormalGeometry;
    QTimer::singleShot(150, this, [this, maximized, normal] {
        if (FForm && !FForm->isMaximized() && FForm->geometry() == maximized && normal.isValid())
            FForm->setGeometry(normal);
    });
}

// Runs 400 ms after DoMaxClick. Example: a 1920 × 1080 screen with a 40-pixel panel at the bottom
// has a 1920 × 1040 work area; if the window is not maximised and still has FNormalGeometry, or is
// maximised but neither its geometry nor its frame is that area, the helper sets it to that area.
void TWindowHeaderHelper::EnsureMaximizedGeometry()
{
    if (!FForm || !FForm->screen())
        return;
    const QRect area = FForm->screen()->availableGeometry();
    if (FForm->isMaximized() && (FForm->geometry() == area || FForm->frameGeometry() == area))
        return; // the window system did it
    if (!FForm->isMaximized() && FForm->geometry() != FNormalGeometry)
        return; // something else changed the window meanwhile
    // Setting the geometry drops Qt's maximised state, so remember it here.
    FSelfMaximized = true;
    FForm->setGeometry(area);
    SwapMaxRestore();
}

void TWindowHeaderHelper::DoMinClick()
{
    if (FForm && FForm->isVisible())
        FForm->showMinimized();
}

// The qrvHitTest property makes any widget keep the mouse; a widget with its own cursor or one
// that takes focus on click counts as a control too, so the frame never acts through it.
bool TWindowHeaderHelper::TakesMouse(QWidget* aWidget) const
{
    if (aWidget->testAttribute(Qt::WA_TransparentForMouseEvents))
        return false;
    if (aWidget->property("qrvHitTest").toBool())
        return true;
    // Plain containers, labels and pictures let the frame act through them; controls keep the mouse.
    return qobject_cast<QAbstractButton*>(aWidget) || qobject_cast<QAbstractSlider*>(aWidget) ||
        qobject_cast<QAbstractScrollArea*>(aWidget) || qobject_cast<QLineEdit*>(aWidget) ||
        qobject_cast<QComboBox*>(aWidget) || qobject_cast<QAbstractSpinBox*>(aWidget) ||
        aWidget->testAttribute(Qt::WA_SetCursor) || (aWidget->focusPolicy() & Qt::ClickFocus) != 0;
}

// Walks from the deepest widget under the point up to the form and stops at the first that is the
// header or keeps the mouse. Reaching the header means the point lies on it or on a part that lets
// the mouse through, so its direct children are tried from the top of the stacking order down:
// over the mouse-transparent title this finds the lowered caption. The part's name then gives the
// area.
THitArea TWindowHeaderHelper::HitTest(const QPoint& aGlobalPos) const
{
    if (!FForm)
        return THitArea::haClient;
    const QPoint pos = FForm->mapFromGlobal(aGlobalPos);
    QWidget* found = nullptr;
    for (QWidget* w = FForm->childAt(pos); w && w != FForm; w = w->parentWidget()) {
        if (w == FControl || TakesMouse(w)) {
            found = w;
            break;
        }
    }
    if (found == FControl && FControl) {
        // The header itself: the part under the point, topmost first.
        found = nullptr;
        const auto kids = FControl->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            auto* w = qobject_cast<QWidget*>(*it);
            if (w && w->isVisible() && !w->testAttribute(Qt::WA_TransparentForMouseEvents) &&
                w->geometry().contains(FControl->mapFrom(FForm, pos))) {
                found = w;
                break;
            }
        }
    }
    if (found)
        return HitAreaForPartName(found->objectName().toStdString());
    // A maximised or full-screen window has no frame to resize: the rest is client area.
    if (IsMaximized() || FForm->isFullScreen())
        return THitArea::haClient;
    // Form-local coordinates against the form's size decide which frame edge or corner, if any,
    // the point is on.
    return FrameHitTest(pos.x(), pos.y(), FForm->width(), FForm->height());
}

void TWindowHeaderHelper::SetEdgeCursor(THitArea aArea)
{
    // changeOverrideCursor replaces the top of the override stack instead of pushing another, so
    // however many edge cursors are shown in a row, one restore clears them.
    const bool edge = EdgesOf(aArea) != Qt::Edges();
    if (edge) {
        if (FCursorOverridden)
            QGuiApplication::changeOverrideCursor(CursorOf(aArea));
        else
            QGuiApplication::setOverrideCursor(CursorOf(aArea));
        FCursorOverridden = true;
    } else if (FCursorOverridden) {
        QGuiApplication::restoreOverrideCursor();
        FCursorOverridden = false;
    }
}

// The window system's own move or resize is tried first; StartSystemMove is a hook that may be
// unset. When it is unset or refused, the helper records the press point and geometry and moves
// the window itself in DragTo.
void TWindowHeaderHelper::BeginDrag(THitArea aArea, const QPoint& aGlobalPos)
{
    QWindow* handle = FForm->windowHandle();
    if (aArea == THitArea::haCaption) {
        if (IsMaximized())
            return; // a maximised window stays put; double click restores it
        if (handle && StartSystemMove && StartSystemMove(handle))
            return;
    } else if (handle && handle->startSystemResize(EdgesOf(aArea))) {
        return;
    }
    FDragging = true;
    FDragArea = aArea;
    FDragStartGlobal = aGlobalPos;
    FDragStartGeometry = FForm->geometry();
}

// Each move starts again from the geometry at the press plus the total travel from the press
// point. The moved edges stop at the minimum size: with right = 799 and a minimum width of 300,
// the left edge goes no further right than 500, which leaves 500 to 799, 300 pixels.
void TWindowHeaderHelper::DragTo(const QPoint& aGlobalPos)
{
    const QPoint d = aGlobalPos - FDragStartGlobal;
    QRect g = FDragStartGeometry;
    if (FDragArea == THitArea::haCaption) {
        g.moveTopLeft(g.topLeft() + d);
        FForm->setGeometry(g);
        return;
    }
    const Qt::Edges e = EdgesOf(FDragArea);
    const QSize minSize = FForm->minimumSize();
    if (e & Qt::LeftEdge)
        g.setLeft(std::min(g.left() + d.x(), g.right() + 1 - minSize.width()));
    if (e & Qt::RightEdge)
        g.setRight(std::max(g.right() + d.x(), g.left() + minSize.width() - 1));
    if (e & Qt::TopEdge)
        g.setTop(std::min(g.top() + d.y(), g.bottom() + 1 - minSize.height()));
    if (e & Qt::BottomEdge)
        g.setBottom(std::max(g.bottom() + d.y(), g.top() + minSize.height() - 1));
    FForm->setGeometry(g);
}

// Returning true swallows the event, so the widget under the mouse does not see a press or drag
// that belongs to the frame.
bool TWindowHeaderHelper::HandleMouse(QWidget* aWidget, QEvent* aEvent)
{
    auto* me = static_cast<QMouseEvent*>(aEvent);
    const QPoint global = me->globalPosition().toPoint();
    switch (aEvent->type()) {
    case QEvent::MouseMove:
        if (FCaptionPressed) {
            // A move with the button already up means the release went elsewhere: the pending
            // caption press is dropped.
            if (!(me->buttons() & Qt::LeftButton)) {
                FCaptionPressed = false;
            } else if ((global - FPressGlobal).manhattanLength() >=
                       QGuiApplication::styleHints()->startDragDistance()) {
                FCaptionPressed = false;
                // The drag starts from the press point, so the first DragTo catches up with the
                // distance already travelled.
                BeginDrag(THitArea::haCaption, FPressGlobal);
                // FDragging stays false when the window system took over the move.
                if (FDragging)
                    DragTo(global);
                return true;
            } else {
                return true;
            }
        }
        if (FDragging) {
            if (me->buttons() & Qt::LeftButton) {
                DragTo(global);
                return true;
            }
            FDragging = false;
        }
        // Cursor shapes follow the mouse only while no button is held.
        if (me->buttons() == Qt::NoButton)
            SetEdgeCursor(HitTest(global));
        return false;
    case QEvent::MouseButtonPress: {
        if (me->button() != Qt::LeftButton)
            return false;
        const THitArea area = HitTest(global);
        // Client area and system menu go on to the widget under the mouse.
        if (area == THitArea::haClient || area == THitArea::haSysMenu)
            return false;
        if (area == THitArea::haCaption) {
            // The move starts once the mouse has travelled the drag distance (see MouseMove).
            FCaptionPressed = true;
            FPressGlobal = global;
            return true;
        }
        BeginDrag(area, global);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (FCaptionPressed && me->button() == Qt::LeftButton) {
            FCaptionPressed = false;
            return true;
        }
        if (FDragging && me->button() == Qt::LeftButton) {
            FDragging = false;
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        // A double click on the caption toggles between maximised and normal, and drops a pending
        // caption press so the second click starts no move.
        if (me->button() == Qt::LeftButton && HitTest(global) == THitArea::haCaption) {
            FCaptionPressed = false;
            if (IsMaximized())
                DoResClick();
            else
                DoMaxClick();
            return true;
        }
        return false;
    default: (void)aWidget; return false;
    }
}

bool TWindowHeaderHelper::eventFilter(QObject* aWatched, QEvent* aEvent)
{
    if (!FForm)
        return false;
    switch (aEvent->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // The filter sees every event of the application: mouse events count only for enabled
        // widgets of this helper's form, so other windows and disabled controls are left alone.
        if (auto* w = qobject_cast<QWidget*>(aWatched); w && w->window() == FForm && w->isEnabled())
            return HandleMouse(w, aEvent);
        return false;
    case QEvent::Leave:
        // Leaving the form puts the normal cursor back, except during a manual drag, where the
        // mouse may run ahead of the edge.
        if (aWatched == FForm && !FDragging)
            SetEdgeCursor(THitArea::haClient);
        return false;
    case QEvent::WindowStateChange:
    case QEvent::Resize:
    case QEvent::Move:
        // Any change of state, size or position may start or end maximisation, including the
        // helper's own, so the max and restore buttons are swapped again.
        if (aWatched == FForm)
            SwapMaxRestore();
        return false;
    case QEvent::WinIdChange:
    case QEvent::Show:
        // A new or re-created native window needs its screenChanged signal connected and the size
        // floor set again.
        if (aWatched == FForm)
            Attach();
        return false;
    default: return false;
    }
}
