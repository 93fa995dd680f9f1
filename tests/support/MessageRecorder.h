// SPDX-License-Identifier: GPL-3.0-or-later
// Subscribes to one message class through the default manager for the life of the object and
// keeps the sender of each message that arrives, and a copy of its value when it carries one.
#pragma once

#include "engine/core/MessageManager.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace testsupport {

namespace detail {
template <typename TMsg, typename = void>
struct TValueOf {
    using Type = std::nullptr_t; // a message without a value
    static Type Get(const TMsg&) { return nullptr; }
};
template <typename TMsg>
struct TValueOf<TMsg, std::void_t<decltype(std::declval<const TMsg&>().Value())>> {
    using Type = std::decay_t<decltype(std::declval<const TMsg&>().Value())>;
    static Type Get(const TMsg& aMessage) { return aMessage.Value(); }
};
} // namespace detail

template <typename TMsg>
class TMessageRecorder {
public:
    using TValue = typename detail::TValueOf<TMsg>::Type;

    TMessageRecorder()
    {
        FSubscription =
            TMessageManager::DefaultManager().Subscribe<TMsg>([this](const void* aSender, const TMsg& aMessage) {
                Senders.push_back(aSender);
                Values.push_back(detail::TValueOf<TMsg>::Get(aMessage));
            });
    }
    TMessageRecorder(const TMessageRecorder&) = delete;
    TMessageRecorder& operator=(const TMessageRecorder&) = delete;

    int Count() const { return static_cast<int>(Senders.size()); }
    const void* LastSender() const { return Senders.empty() ? nullptr : Senders.back(); }

    std::vector<const void*> Senders;
    std::vector<TValue> Values;

private:
    TSubscription FSubscription;
};

} // namespace testsupport
