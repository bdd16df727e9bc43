#pragma once

#include <juce_core/juce_core.h>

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

} // namespace nolk::mcp::test
