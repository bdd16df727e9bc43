#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// One scanned plug-in as the plug-in tools list it: `name` is what the list shows (descriptive
// name, else name, else identifier), `format` the plug-in format's name.
struct McpExternalPluginListItem
{
    juce::String identifier;
    juce::String name;
    juce::String format;
    juce::String manufacturer;
    juce::String category;
    juce::String fileOrIdentifier;
    bool enabled = false;
};

} // namespace nolk::desktop
