#pragma once

// Checks the pattern, event and step edit handlers share: the pattern an agent names, and a
// refused engine edit turned into the sentence the agent reads.
#include "mcp/McpIdBounds.h"
#include "mcp/McpToolArguments.h"
#include "mcp/ToolError.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::mcp::detail
{

// "patternId" as a tool id (1 up to the largest id a schema promises).
inline std::uint64_t requirePatternId(const juce::var& arguments)
{
    return static_cast<std::uint64_t>(requireInt(arguments, "patternId", 1, largestToolId));
}

// Throws ToolError(message) unless the engine accepted the edit.
inline void require(bool accepted, const char* message)
{
    if (! accepted)
        throw ToolError(message);
}

} // namespace nolk::mcp::detail
