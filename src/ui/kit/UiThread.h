// SPDX-License-Identifier: GPL-3.0-or-later
// Handing work from a worker thread to the UI thread, safely against the receiver going away.
//
// The one way work reaches the UI thread: a TUiReceiver is made on the UI thread for a QObject
// that lives there, and copied to workers. Through it a worker posts work that runs on the UI
// thread only while that object still exists. It never touches the object from the worker, so the
// object may be destroyed at any moment. Workers never wait for the UI thread, and nothing on the
// UI thread ever waits for a worker, so closing the program never hangs on one.
#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

class TUiReceiver {
public:
    // On aReceiver's thread (the UI thread) only.
    explicit TUiReceiver(QObject* aReceiver);

    // Whether the receiver still exists (a snapshot: it may go away right after).
    bool Alive() const;
    // Queues aWork to run on the UI thread; it is dropped if the receiver is gone by then.
    // Returns false when the receiver is gone already.
    bool Post(std::function<void()> aWork) const;

private:
    struct TState;
    class TGate;
    std::shared_ptr<TState> FState;
};

// Called on the UI thread: runs aWork() on a new worker thread, then aApply(result) on the UI
// thread if aReceiver still exists by then (otherwise the result is dropped). aWork must not
// throw; the thread is detached, so the screen never waits for a slow source.
template <typename TWork, typename TApply>
void RunOnWorkerThread(QObject* aReceiver, TWork aWork, TApply aApply)
{
    using TResult = std::invoke_result_t<TWork&>;
    std::thread([receiver = TUiReceiver(aReceiver), work = std::move(aWork),
                 apply = std::make_shared<TApply>(std::move(aApply))]() mutable {
        auto result = std::make_shared<TResult>(work());
        receiver.Post([apply, result] { (*apply)(std::move(*result)); });
    }).detach();
}
