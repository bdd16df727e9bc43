#pragma once

#include "mcp/ToolError.h"

#include <juce_core/juce_core.h>

#include <string>

namespace nolk::mcp::test
{

// The members of a result object in the order they were written.
inline juce::StringArray memberNames(const juce::var& object)
{
    juce::StringArray names;
    if (auto* dynamic = object.getDynamicObject())
        for (const auto& member : dynamic->getProperties())
            names.add(member.name.toString());
    return names;
}

// What a call refused with, or "no refusal".
template <typename Call>
std::string toolErrorMessage(Call&& call)
{
    try
    {
        call();
    }
    catch (const ToolError& error)
    {
        return error.what();
    }
    return "no refusal";
}

} // namespace nolk::mcp::test
