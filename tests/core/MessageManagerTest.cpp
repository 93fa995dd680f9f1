// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/AppMessages.h"
#include "engine/core/ThreadAffinity.h"
#include "engine/core/TranslationSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Counts its own destruction, to show that a delivered message is disposed.
class TCountedMessage : public TMessage<int> {
public:
    // The counter belongs to the test and must outlive every message built with it.
    TCountedMessage(int aValue, int* aDestroyed) : TMessage(aValue), FDestroyed(aDestroyed) {}
    // Each destruction adds one, so the counter tells how many messages were disposed.
    ~TCountedMessage() override { ++*FDestroyed; }

private:
    int* FDestroyed;
};

} // namespace

// Delivery goes by a message's exact class, not its base classes.
TEST(MessageManager, DeliversToExactClassOnlyAndDisposes)
{
    TMessageManager mm;
    int destroyed = 0, countedCalls = 0, baseCalls = 0, lastValue = 0;
    const void* lastSender = nullptr;
    // This listener takes the sender too. The one for TMessage<int> below takes the message only.
    TSubscription counted = mm.Subscribe<TCountedMessage>([&](const void* aSender, const TCountedMessage& m) {
        ++countedCalls;
        lastValue = m.Value();
        lastSender = aSender;
    });
    // It is subscribed to the base class of TCountedMessage, to show that it is not called for the
    // derived one.
    TSubscription base = mm.Subscribe<TMessage<int>>([&](const TMessage<int>&) { ++baseCalls; });

    // The sender is an opaque pointer, here the counter's address, and it must reach the listener
    // unchanged. The manager takes ownership of the message.
    mm.SendMessage(&destroyed, std::make_unique<TCountedMessage>(42, &destroyed));
    EXPECT_EQ(countedCalls, 1);
    EXPECT_EQ(lastValue, 42);
    EXPECT_EQ(lastSender, &destroyed);
    EXPECT_EQ(baseCalls, 0) << "a listener of the parent class must not be called";
    // One destruction shows the manager disposed of the message right after delivery.
    EXPECT_EQ(destroyed, 1);

    // Reset ends the subscription, so the next send finds no listener for TCountedMessage.
    counted.Reset();
    EXPECT_FALSE(counted.Active());
    mm.SendMessage(nullptr, std::make_unique<TCountedMessage>(7, &destroyed));
    EXPECT_EQ(countedCalls, 1);
    EXPECT_EQ(destroyed, 2) << "a message nobody listens to is still disposed";
}

TEST(MessageManager, IdsAreUniquePerClassAndListenerMayUnsubscribeItself)
{
    TMessageManager mm;
    int calls = 0;
    TSubscription self;
    // The lambda captures self by reference, so by the time it runs it sees the token that
    // Subscribe returned.
    self = mm.Subscribe<TChangeStepMessage>([&](const TChangeStepMessage&) {
        ++calls;
        // A listener ends its own subscription during dispatch. The other listener must still be
        // called in that same send, which makes calls 2.
        self.Reset();
    });
    TSubscription other = mm.Subscribe<TChangeStepMessage>([&](const TChangeStepMessage&) { ++calls; });
    EXPECT_NE(self.Id(), other.Id());
    mm.SendMessage(nullptr, std::make_unique<TChangeStepMessage>(TCurrentStep::csDrives));
    EXPECT_EQ(calls, 2);
    mm.SendMessage(nullptr, std::make_unique<TChangeStepMessage>(TCurrentStep::csDrives));
    // Only the remaining listener runs, so calls goes from 2 to 3.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(mm.ListenerCount(typeid(TChangeStepMessage)), 1u);
}

TEST(MessageManager, SubscriptionEndsWithItsTokenAndMovesWithIt)
{
    TMessageManager mm;
    int calls = 0;
    TSubscription outer;
    {
        // dropped dies at the closing brace and ends its listener; had it been called, calls would
        // include 100.
        TSubscription inner = mm.Subscribe<TFadeRequestMessage>([&](const TFadeRequestMessage&) { ++calls; });
        TSubscription dropped = mm.Subscribe<TFadeRequestMessage>([&](const TFadeRequestMessage&) { calls += 100; });
        outer = std::move(inner);     // the listener stays, once
        EXPECT_FALSE(inner.Active()); // NOLINT(bugprone-use-after-move): a moved-from token is inert
    }
    mm.SendMessage(nullptr, std::make_unique<TFadeRequestMessage>(true));
    EXPECT_EQ(calls, 1);
    // The old token's subscription ends even though no destructor has run on outer.
    outer = TSubscription(); // assigning over a token ends its subscription
    mm.SendMessage(nullptr, std::make_unique<TFadeRequestMessage>(true));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mm.ListenerCount(typeid(TFadeRequestMessage)), 0u);
}

TEST(ThreadAffinity, OnlyTheNamedThreadIsTheUiThreadOnceOneIsNamed)
{
    // Asks IsUiThread from a fresh thread, joined before the result is read.
    const auto onOtherThread = [] {
        bool result = false;
        std::thread([&result] { result = IsUiThread(); }).join();
        return result;
    };
    // With no UI thread named, every thread counts as the UI thread.
    EXPECT_TRUE(IsUiThread());
    EXPECT_TRUE(onOtherThread()) << "no UI thread named: no thread is refused";
    SetUiThread(std::this_thread::get_id());
    EXPECT_TRUE(IsUiThread());
    EXPECT_FALSE(onOtherThread());
    // A default thread id clears the naming, so every thread passes again.
    SetUiThread(std::thread::id());
    EXPECT_TRUE(onOtherThread());
}

TEST(ThreadAffinity, DebugBuildsStopMessagesAndTranslationOffTheUiThread)
{
    // The threadsafe style runs the dying statement in a freshly started process, which is needed
    // once threads have been started, as below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::thread::id elsewhere;
    // This is the id of a finished thread, which differs from this thread's id.
    std::thread([&elsewhere] { elsewhere = std::this_thread::get_id(); }).join();
    SetUiThread(elsewhere); // this thread is not the UI thread now
    TMessageManager mm;
    // In debug builds, the statement must end the process with "UI thread" in its output. Other
    // builds only run it.
    EXPECT_DEBUG_DEATH(mm.SendMessage(nullptr, std::make_unique<TFadeRequestMessage>(true)), "UI thread");
    EXPECT_DEBUG_DEATH(Translate("Scan"), "UI thread");
    // Clearing the UI thread keeps later tests from being refused.
    SetUiThread(std::thread::id());
}
