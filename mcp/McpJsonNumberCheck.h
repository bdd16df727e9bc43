#pragma once

// Whether a parsed JSON value is a number, for the argument readers of both the service and
// the tool handlers.
#include <juce_core/juce_core.h>

namespace nolk::mcp::detail
{

// An integer of either width or a double; texts, booleans and null are not numbers.
inline bool isNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

} // namespace nolk::mcp::detail
