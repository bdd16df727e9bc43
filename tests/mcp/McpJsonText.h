#pragma once

#include "mcp/McpJson.h"

#include <juce_core/juce_core.h>

namespace nolk::mcp::test
{

// A value as the tools' writer puts it on one line, for comparing whole results.
inline juce::String text(const juce::var& value)
{
    return json::toOneLineText(value);
}

// JSON text as a value; void when it does not parse.
inline juce::var parsed(const juce::String& text)
{
    return juce::JSON::parse(text);
}

} // namespace nolk::mcp::test
