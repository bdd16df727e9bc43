#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// One scanned plug-in as the plug-in tools list it.
struct McpExternalPluginListItem
{
    juce::String identifier;
    juce::String displayName;
    juce::String name;
    juce::String manufacturerName;
    juce::String category;
    juce::String fileOrIdentifier;
    bool enabled = false;
};

} // namespace nolk::desktop
