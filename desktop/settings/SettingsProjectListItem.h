#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// One package of the project library as the settings dialog lists it.
struct SettingsProjectListItem
{
    juce::String name; // the package folder's name without its extension
    juce::Time lastModified;
    juce::File file; // the package folder
};

} // namespace nolk::desktop
