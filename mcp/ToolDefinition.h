#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::mcp
{

// A tool body: runs on the message thread with the call's arguments object and returns the
// result value; it may throw ToolError.
using ToolHandler = std::function<juce::var(const juce::var& arguments)>;

struct ToolDefinition
{
    juce::String name;
    juce::String title;
    juce::String description;
    juce::var inputSchema;
    bool readOnly = false;
    ToolHandler handler;
};

} // namespace nolk::mcp
