// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide message manager: typed messages, synchronous delivery on the sending thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

// Root of all application messages; carries nothing.
class TMessageBase {
public:
    virtual ~TMessageBase() = default;
};

// A message that carries one copied value of T, read as Value().
template <typename T>
class TMessage : public TMessageBase {
public:
    explicit TMessage(T aValue) : FValue(std::move(aValue)) {}
    const T& Value() const { return FValue; }

private:
    T FValue;
};

// Listeners subscribe to exactly one message class; a listener of a base class does not receive
// messages of derived classes. Delivery is synchronous: SendMessage returns after the last listener.
class TMessageManager {
public:
    using TListener = std::function<void(const void* aSender, const TMessageBase& aMessage)>;

    static TMessageManager& DefaultManager();

    // Returns an identifier unique within that message class.
    template <typename TMsg>
    int SubscribeToMessage(TListener aListener) { return Subscribe(typeid(TMsg), std::move(aListener)); }

    template <typename TMsg>
    void Unsubscribe(int aId) { Unsubscribe(typeid(TMsg), aId); }

    // Delivers to every listener of the message's exact dynamic class, then destroys the message
    // (the "dispose after delivery" rule). Every sender in the program passes a freshly made message.
    void SendMessage(const void* aSender, std::unique_ptr<TMessageBase> aMessage);
    // Delivers without taking ownership (dispose false): the caller keeps the message.
    void SendMessage(const void* aSender, const TMessageBase& aMessage);

    int Subscribe(std::type_index aClass, TListener aListener);
    void Unsubscribe(std::type_index aClass, int aId);
    std::size_t ListenerCount(std::type_index aClass) const;

private:
    struct TEntry {
        int Id;
        std::shared_ptr<TListener> Listener;
    };
    mutable std::recursive_mutex FLock;
    std::map<std::type_index, std::vector<TEntry>> FListeners;
    std::map<std::type_index, int> FNextId;
};
