// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/UiThread.h"

#include <QMetaObject>
#include <QThread>

#include <cassert>
#include <mutex>

// Shared by the receiver's gate and every copy of the handle. Alive turns false, under Lock, when
// the gate is destroyed; posting happens under Lock too, so a post never meets a half-destroyed
// gate.
struct TUiReceiver::TState {
    std::mutex Lock;
    bool Alive = true;
    QObject* Gate = nullptr;
};

// A child of the receiver: destroyed with it, on its thread, before the receiver's memory goes.
class TUiReceiver::TGate : public QObject {
public:
    TGate(QObject* aParent, std::shared_ptr<TState> aState) : QObject(aParent), FState(std::move(aState))
    {
        setObjectName(QStringLiteral("UiReceiverGate"));
    }
    ~TGate() override
    {
        std::lock_guard guard(FState->Lock);
        FState->Alive = false;
        FState->Gate = nullptr;
    }
    const std::shared_ptr<TState>& State() const { return FState; }

private:
    std::shared_ptr<TState> FState;
};

TUiReceiver::TUiReceiver(QObject* aReceiver)
{
    assert(aReceiver && aReceiver->thread() == QThread::currentThread());
    // One gate per receiver, whatever the number of handles made for it.
    for (QObject* child : aReceiver->children())
        if (auto* gate = dynamic_cast<TGate*>(child)) {
            FState = gate->State();
            return;
        }
    FState = std::make_shared<TState>();
    FState->Gate = new TGate(aReceiver, FState);
}

bool TUiReceiver::Alive() const
{
    std::lock_guard guard(FState->Lock);
    return FState->Alive;
}

bool TUiReceiver::Post(std::function<void()> aWork) const
{
    std::lock_guard guard(FState->Lock);
    if (!FState->Alive)
        return false;
    // Qt drops the event if the gate is destroyed before it runs.
    QMetaObject::invokeMethod(FState->Gate, std::move(aWork), Qt::QueuedConnection);
    return true;
}
