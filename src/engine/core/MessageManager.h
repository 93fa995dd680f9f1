// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide message manager: typed messages, synchronous delivery on the sending thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <typeindex>
#include <utility>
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

class TMessageManager;

// One listener's subscription. Unsubscribes when destroyed or reset, so a listener that captures
// `this` keeps the token as a member and cannot outlive its object. Move-only; an empty token does
// nothing.
class TSubscription {
public:
    TSubscription() = default;
    TSubscription(TMessageManager& aManager, std::type_index aClass, int aId)
        : FManager(&aManager),
          FClass(aClass),
          FId(aId)
    {}
    TSubscription(TSubscription&& aOther) noexcept { *this = std::move(aOther); }
    TSubscription& operator=(TSubscription&& aOther) noexcept;
    TSubscription(const TSubscription&) = delete;
    TSubscription& operator=(const TSubscription&) = delete;
    ~TSubscription() { Reset(); }

    void Reset();
    bool Active() const { return FManager != nullptr; }
    int Id() const { return FId; }

private:
    TMessageManager* FManager = nullptr;
    std::type_index FClass = typeid(void);
    int FId = 0;
};

// Listeners subscribe to exactly one message class; a listener of a base class does not receive
// messages of derived classes. Delivery is synchronous: SendMessage returns after the last listener.
// Debug builds check that messages are sent (and so handled) on the UI thread, once one is known.
class TMessageManager {
public:
    static TMessageManager& DefaultManager();

    // Subscribes aHandler to the message class TMsg. The handler takes `const TMsg&`, or
    // `(const void* aSender, const TMsg&)` when it needs the sender.
    template <typename TMsg, typename THandler>
    [[nodiscard]] TSubscription Subscribe(THandler aHandler)
    {
        static_assert(std::is_base_of_v<TMessageBase, TMsg>, "TMsg must be a message class");
        TListener listener;
        if constexpr (std::is_invocable_v<THandler&, const void*, const TMsg&>)
            listener = [h = std::move(aHandler)](const void* aSender, const TMessageBase& aMessage) mutable {
                h(aSender, static_cast<const TMsg&>(aMessage));
            };
        else
            listener = [h = std::move(aHandler)](const void*, const TMessageBase& aMessage) mutable {
                h(static_cast<const TMsg&>(aMessage));
            };
        return TSubscription(*this, typeid(TMsg), Add(typeid(TMsg), std::move(listener)));
    }

    // Delivers to every listener of the message's exact dynamic class, then destroys the message
    // (the "dispose after delivery" rule). Every sender in the program passes a freshly made message.
    void SendMessage(const void* aSender, std::unique_ptr<TMessageBase> aMessage);
    // Delivers without taking ownership (dispose false): the caller keeps the message.
    void SendMessage(const void* aSender, const TMessageBase& aMessage);

    std::size_t ListenerCount(std::type_index aClass) const;

private:
    friend class TSubscription;
    // Listeners are only ever stored under the class they cast to, which makes the cast above safe.
    using TListener = std::function<void(const void* aSender, const TMessageBase& aMessage)>;
    int Add(std::type_index aClass, TListener aListener);
    void Remove(std::type_index aClass, int aId);

    struct TEntry {
        int Id;
        std::shared_ptr<TListener> Listener;
    };
    mutable std::recursive_mutex FLock;
    std::map<std::type_index, std::vector<TEntry>> FListeners;
    std::map<std::type_index, int> FNextId;
};
