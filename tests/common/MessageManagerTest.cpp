// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AppMessages.h"

#include <gtest/gtest.h>

namespace {

// Counts its own destruction, to show that a delivered message is disposed.
class TCountedMessage : public TMessage<int> {
public:
    TCountedMessage(int aValue, int* aDestroyed) : TMessage(aValue), FDestroyed(aDestroyed) {}
    // Counts through a pointer to the test's own variable, so the test can see the count after the
    // manager has disposed of the message.
    ~TCountedMessage() override { ++*FDestroyed; }

private:
    int* FDestroyed;
};

} // namespace

TEST(MessageManager, DeliversToExactClassOnlyAndDisposes)
{
    TMessageManager mm;
    int destroyed = 0, countedCalls = 0, baseCalls = 0, lastValue = 0;
    // Subscriptions are keyed by exact class. TCountedMessage derives from TMessage<int>, yet the
    // listener on the base class must stay silent.
    const int id1 = mm.SubscribeToMessage<TCountedMessage>([&](const void*, const TMessageBase& m) {
        ++countedCalls;
        lastValue = static_cast<const TCountedMessage&>(m).Value();
    });
    const int id2 = mm.SubscribeToMessage<TMessage<int>>([&](const void*, const TMessageBase&) { ++baseCalls; });

    // The message is handed over as a unique_ptr. destroyed being 1 right after the call shows the
    // manager disposed of it during SendMessage.
    mm.SendMessage(nullptr, std::make_unique<TCountedMessage>(42, &destroyed));
    EXPECT_EQ(countedCalls, 1);
    EXPECT_EQ(lastValue, 42);
    EXPECT_EQ(baseCalls, 0) << "a listener of the parent class must not be called";
    EXPECT_EQ(destroyed, 1);

    mm.Unsubscribe<TCountedMessage>(id1);
    mm.SendMessage(nullptr, std::make_unique<TCountedMessage>(7, &destroyed));
    EXPECT_EQ(countedCalls, 1);
    EXPECT_EQ(destroyed, 2) << "a message nobody listens to is still disposed";
    mm.Unsubscribe<TMessage<int>>(id2);
}

TEST(MessageManager, IdsAreUniquePerClassAndListenerMayUnsubscribeItself)
{
    TMessageManager mm;
    int calls = 0;
    int selfId = 0;
    // selfId is captured by reference, so the listener reads the id assigned after
    // SubscribeToMessage returns.
    selfId = mm.SubscribeToMessage<TChangeStepMessage>([&](const void*, const TMessageBase&) {
        ++calls;
        mm.Unsubscribe<TChangeStepMessage>(selfId);
    });
    const int other = mm.SubscribeToMessage<TChangeStepMessage>([&](const void*, const TMessageBase&) { ++calls; });
    EXPECT_NE(selfId, other);
    mm.SendMessage(nullptr, std::make_unique<TChangeStepMessage>(TCurrentStep::csDrives));
    // Both listeners run on the first send, even though the first removes itself during delivery.
    // From then on only the other one is called.
    EXPECT_EQ(calls, 2);
    mm.SendMessage(nullptr, std::make_unique<TChangeStepMessage>(TCurrentStep::csDrives));
    EXPECT_EQ(calls, 3);
    // Only the listener that stayed subscribed is left for this class.
    EXPECT_EQ(mm.ListenerCount(typeid(TChangeStepMessage)), 1u);
}
