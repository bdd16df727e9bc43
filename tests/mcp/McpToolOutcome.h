#pragma once

#include "mcp/ToolError.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace nolk::mcp::test
{

// The value read, or "error: " and the refusal.
inline juce::String outcome(const std::function<juce::String()>& read)
{
    try
    {
        return read();
    }
    catch (const ToolError& error)
    {
        return juce::String("error: ") + error.what();
    }
}

} // namespace nolk::mcp::test
