#pragma once

// Running the message loop of an in-process test until something has happened.
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace nolk::test
{

// Delivers messages until the condition holds or the limit passes; the limit only guards
// against a hang, so make it generous.
inline bool dispatchMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

// Delivers every message posted before this call.
inline bool dispatchPendingMessages(std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    auto reached = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([reached] { *reached = true; });
    return dispatchMessagesUntil([reached] { return *reached; }, limit);
}

} // namespace nolk::test
