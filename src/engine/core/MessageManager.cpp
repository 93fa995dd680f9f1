// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/core/MessageManager.h"

#include "engine/core/ThreadAffinity.h"

#include <cassert>

TSubscription& TSubscription::operator=(TSubscription&& aOther) noexcept
{
    // Self-move is skipped, because Reset would otherwise unsubscribe the token being kept.
    if (this != &aOther) {
        Reset();
        // The source's manager and id are cleared, so its destructor removes nothing.
        FManager = std::exchange(aOther.FManager, nullptr);
        FClass = aOther.FClass;
        FId = std::exchange(aOther.FId, 0);
    }
    return *this;
}

void TSubscription::Reset()
{
    // FManager is cleared before Remove runs, so a second Reset does nothing.
    if (FManager)
        std::exchange(FManager, nullptr)->Remove(FClass, FId);
    FId = 0;
}

TMessageManager& TMessageManager::DefaultManager()
{
    static TMessageManager manager;
    return manager;
}

int TMessageManager::Add(std::type_index aClass, TListener aListener)
{
    std::lock_guard guard(FLock);
    // Ids are counted separately per message class, starting at 1, so 0 never names a
    // subscription.
    const int id = ++FNextId[aClass];
    // The shared_ptr lets SendMessage's copy keep a listener alive if it is removed during
    // delivery.
    FListeners[aClass].push_back({id, std::make_shared<TListener>(std::move(aListener))});
    return id;
}

void TMessageManager::Remove(std::type_index aClass, int aId)
{
    std::lock_guard guard(FLock);
    auto it = FListeners.find(aClass);
    if (it == FListeners.end())
        return;
    std::erase_if(it->second, [aId](const TEntry& e) { return e.Id == aId; });
}

std::size_t TMessageManager::ListenerCount(std::type_index aClass) const
{
    std::lock_guard guard(FLock);
    auto it = FListeners.find(aClass);
    return it == FListeners.end() ? 0 : it->second.size();
}

void TMessageManager::SendMessage(const void* aSender, const TMessageBase& aMessage)
{
    assert(IsUiThread() && "messages are sent and handled on the UI thread");
    // Copy the listener list so that a listener may unsubscribe (or subscribe) while being called.
    std::vector<std::shared_ptr<TListener>> listeners;
    {
        std::lock_guard guard(FLock);
        // typeid of a polymorphic reference gives the dynamic class, so only listeners of that
        // exact class are found.
        auto it = FListeners.find(typeid(aMessage));
        if (it != FListeners.end())
            for (const auto& e : it->second)
                listeners.push_back(e.Listener);
    }
    // Listeners are called outside the lock, and one added during delivery does not receive this
    // message.
    for (const auto& l : listeners)
        (*l)(aSender, aMessage);
}

void TMessageManager::SendMessage(const void* aSender, std::unique_ptr<TMessageBase> aMessage)
{
    if (aMessage)
        SendMessage(aSender, *aMessage);
}
