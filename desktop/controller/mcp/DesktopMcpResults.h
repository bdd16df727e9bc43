#pragma once

#include "mcp/McpJson.h"

namespace nolk::desktop::detail
{

// The refusal every desktop tool answers with: nothing changed, and why.
inline juce::var failure(const juce::String& error)
{
    return mcp::json::object({ { "ok", false }, { "error", error } });
}

// A tool's state object, marked with whether the call changed it.
inline juce::var withChanged(juce::var state, bool changed)
{
    if (auto* object = state.getDynamicObject())
        object->setProperty("changed", changed);
    return state;
}

} // namespace nolk::desktop::detail
