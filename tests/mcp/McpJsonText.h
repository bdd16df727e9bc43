#pragma once

#include "mcp/McpJson.h"
#include "sequencer/BoundedJsonParser.h"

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
    juce::var value;
    sequencer::parseBoundedJson(text.toStdString(), value, {}, sequencer::JsonRoot::anyValue);
    return value;
}

} // namespace nolk::mcp::test
