// SPDX-License-Identifier: GPL-3.0-or-later
// The application messages. Each is its own class so that listeners can subscribe to it alone.
#pragma once

#include "engine/core/AppTypes.h"
#include "engine/core/MessageManager.h"

class TShowResultsMessage : public TMessage<TScanItemInfo> {
    using TMessage::TMessage;
};
class TChangeStepMessage : public TMessage<TCurrentStep> {
    using TMessage::TMessage;
};
class TRescanMessage : public TMessage<TScanItemInfo> {
    using TMessage::TMessage;
};
// The scan that a "Rescan" started has finished, and the drives screen is still on show: the
// results go back to where the user was.
class TRescanDoneMessage : public TMessage<TScanItemInfo> {
    using TMessage::TMessage;
};
// One folder of a finished scan was scanned again: the entry's scanner gives way to the one that
// holds the refreshed totals (the entry is found by its path).
class TScanRefreshedMessage : public TMessage<TScanItemInfo> {
    using TMessage::TMessage;
};
class TFadeRequestMessage : public TMessage<bool> {
    using TMessage::TMessage;
};
class TUpdateTranslationsMessage : public TMessageBase {};

// Sends a new message of class TMsg through the default manager and disposes it after delivery.
template <typename TMsg, typename... TArgs>
void SendAppMessage(const void* aSender, TArgs&&... aArgs)
{
    TMessageManager::DefaultManager().SendMessage(aSender, std::make_unique<TMsg>(std::forward<TArgs>(aArgs)...));
}
