// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/LogFlushTimer.h"

#include "engine/core/AppLog.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace {

constexpr int kFlushIntervalMs = 1000;

// Atomic because Qt can call the message handler from any thread; null when there is no handler to
// chain to or after the forwarder is destroyed.
std::atomic<QtMessageHandler> gPreviousHandler{nullptr};

void ForwardQtMessage(QtMsgType aType, const QMessageLogContext& aContext, const QString& aMessage)
{
    // Debug and info messages keep None and go only to the previous handler.
    TLogLevel level = TLogLevel::None;
    if (aType == QtWarningMsg)
        level = TLogLevel::Warnings;
    else if (aType == QtCriticalMsg || aType == QtFatalMsg)
        level = TLogLevel::Errors;
    if (level != TLogLevel::None) {
        try {
            AppLog().WriteLog(aMessage.toStdString(), level);
        } catch (const std::exception&) {
            // The log cannot take it; the previous handler below still shows the message.
        }
    }
    if (const QtMessageHandler previous = gPreviousHandler.load())
        previous(aType, aContext, aMessage);
}

} // namespace

TLogFlushTimer::TLogFlushTimer(QObject* aParent) : QObject(aParent)
{
    FTimer.setInterval(kFlushIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, &TLogFlushTimer::Tick);
    FTimer.start();
}

void TLogFlushTimer::Tick()
{
    // Stopped while the tick commits, so the next tick is counted from the end of the commit: a
    // 300 ms commit puts it 1300 ms after this one began.
    FTimer.stop();
    AppLog().FlushTick();
    FTimer.start();
}

TQtLogForwarder::TQtLogForwarder()
{
    // The previous handler is kept twice: in the member to put back in the destructor, and in the
    // global for ForwardQtMessage to chain to.
    FPrevious = qInstallMessageHandler(ForwardQtMessage);
    gPreviousHandler.store(FPrevious);
}

TQtLogForwarder::~TQtLogForwarder()
{
    qInstallMessageHandler(FPrevious);
    // Cleared after the old handler is back, so a message handled during the switch can still
    // reach it.
    gPreviousHandler.store(nullptr);
}
