#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace nolk::mcp
{

// Told of every answered "tools/call": tool name, whether it succeeded, its error text and
// how long it took. Called on the HTTP worker threads, possibly several at once.
using ToolCallListener = std::function<void(const juce::String& toolName, bool succeeded,
                                            const juce::String& errorMessage, std::int64_t durationMilliseconds)>;

struct ServerOptions
{
    juce::String token;
    int port = 55124;
    int portAttempts = 16;
    juce::String name { "nolk-studio" };
    juce::String title { "Nolk Studio MCP" };
    juce::String version;
    juce::String instructions;
    ToolCallListener toolCallListener;
    // How long a worker waits for the message thread to run a tool before it gives up.
    int messageThreadWaitLimitMilliseconds = 10000;
};

} // namespace nolk::mcp
