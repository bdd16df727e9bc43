#pragma once

#include <juce_core/juce_core.h>

namespace nolk::mcp
{

// A tool call that could not be delivered to the message thread or awaited, or whose handler
// broke down; answered as the JSON-RPC error -32603 with this message.
struct TransportAbort
{
    juce::String message;
};

} // namespace nolk::mcp
