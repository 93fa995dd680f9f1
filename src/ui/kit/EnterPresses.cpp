// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/EnterPresses.h"

#include "ui/kit/GradientButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {

// Consumes a key press that PressFocusedButton handles, so the button's dialog never sees that
// Enter.
class TEnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override
    {
        if (aEvent->type() == QEvent::KeyPress && PressFocusedButton(aWatched, *static_cast<QKeyEvent*>(aEvent)))
            return true;
        return QObject::eventFilter(aWatched, aEvent);
    }
};

} // namespace

bool PressFocusedButton(QObject* aReceiver, const QKeyEvent& aKey)
{
    if (aKey.key() != Qt::Key_Return && aKey.key() != Qt::Key_Enter)
        return false;
    // Enter with Ctrl, Alt or Meta is left to other handlers; with Shift alone it still presses
    // the button.
    if (aKey.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // Push buttons only: a check box or a radio button keeps Enter for its dialog's default button.
    auto* button = qobject_cast<QAbstractButton*>(aReceiver);
    // Only QPushButton and the program's TGradientButton qualify; other QAbstractButton kinds fall
    // through.
    if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<TGradientButton*>(button)))
        return false;
    if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return false;
    // An auto-repeated Enter is still consumed but does not click, so holding the key presses the
    // button once.
    if (!aKey.isAutoRepeat())
        button->animateClick();
    return true;
}

void InstallEnterPressesButtons()
{
    // The QPointer turns null if the filter is destroyed, which would let a later call install it
    // anew; while it lives, repeat calls do nothing.
    static QPointer<QObject> installed;
    if (!qApp || installed)
        return;
    installed = new TEnterPresses(qApp);
    qApp->installEventFilter(installed);
}
