// SPDX-License-Identifier: GPL-3.0-or-later
// Answering a modal dialog in a test: the call that opened it is still blocked in exec, so a timer
// looks for it and acts once it is on show.
#pragma once

#include "ui/kit/AppDialog.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <type_traits>

namespace testsupport {

// Runs aAction once on the next visible modal dialog of type T (the program's message dialog
// unless told otherwise).
template <typename T = TAppDialog>
void WhenDialogOpen(const std::type_identity_t<std::function<void(T*)>>& aAction)
{
    auto* probe = new QTimer;
    probe->setInterval(5);
    QObject::connect(probe, &QTimer::timeout, probe, [probe, aAction] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        probe->stop();
        probe->deleteLater();
        aAction(dialog);
    });
    probe->start();
}

} // namespace testsupport
