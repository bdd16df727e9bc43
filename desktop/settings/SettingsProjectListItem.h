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
    // False when the package cannot be loaded (its project.json unreadable, malformed or
    // invalid): the list marks it.
    bool loadable = true;
};

} // namespace nolk::desktop
