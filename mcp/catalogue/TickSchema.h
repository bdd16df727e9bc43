#pragma once

// A song or clip tick as the sequencer and MIDI clip tools take it.
#include "mcp/McpSchemaBuilders.h"

namespace nolk::mcp
{

inline juce::var tickSchema(const char* description)
{
    return integerSchema(0, maxToolInteger, description);
}

} // namespace nolk::mcp
