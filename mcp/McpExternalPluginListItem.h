#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// One scanned plug-in as the plug-in tools list it: `displayName` is what the list shows
// (descriptive name, else name, else identifier), `name` the plug-in's own name.
struct McpExternalPluginListItem
{
    juce::String identifier;
    juce::String displayName;
    juce::String name;
    juce::String manufacturerName;
    juce::String category;
    juce::String fileOrIdentifier;
    bool enabled = false;
    juce::String formatName;
};

} // namespace nolk::desktop
