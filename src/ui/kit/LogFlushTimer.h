// SPDX-License-Identifier: GPL-3.0-or-later
// The UI side of the log: the 1000 ms flush timer and the bridge from Qt's own messages.
#pragma once

#include <QObject>
#include <QTimer>
#include <QtGlobal>

// Calls AppLog().FlushTick() every 1000 ms on the thread that creates it (the UI thread). The timer
// runs from construction on; it is stopped while the tick commits and started again afterwards.
// A tick never waits: a log that cannot be written backs off by itself (TAppLog::Commit).
class TLogFlushTimer : public QObject {
    Q_OBJECT
public:
    explicit TLogFlushTimer(QObject* aParent = nullptr);

    const QTimer& Timer() const { return FTimer; }
    // One tick, as the timer runs it.
    void Tick();

private:
    QTimer FTimer;
};

// While it lives, Qt's warnings are written to the log as Warning entries and its critical and fatal
// messages as Error entries; debug and info messages are not logged. Every message still reaches
// the handler that was installed before, which the destructor puts back.
class TQtLogForwarder {
public:
    TQtLogForwarder();
    ~TQtLogForwarder();
    TQtLogForwarder(const TQtLogForwarder&) = delete;
    TQtLogForwarder& operator=(const TQtLogForwarder&) = delete;

private:
    QtMessageHandler FPrevious;
};
