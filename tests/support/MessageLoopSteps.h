#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace nolk::test
{

// Steps the message loop until `done` (a failure guard bounds it, not a timing).
inline void dispatchMessagesUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 4000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

// Everything posted so far has run: messages run in posting order.
inline void dispatchPendingMessages()
{
    bool ran = false;
    juce::MessageManager::callAsync([&] { ran = true; });
    dispatchMessagesUntil([&] { return ran; });
}

} // namespace nolk::test
