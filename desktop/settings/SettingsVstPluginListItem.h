#pragma once

#include <juce_core/juce_core.h>

namespace nolk::desktop
{

// One scanned plug-in as the VST page shows it; the controller builds it from the host's list.
struct SettingsVstPluginListItem
{
    juce::String identifier;
    juce::String displayName;
    // One line, such as maker, category and file name joined with " / ".
    juce::String detail;
    juce::String formatName;
    bool enabled = true;
    // Kept out after a crash, hang or failure: the detail line says why, and the row cannot be
    // switched on.
    bool quarantined = false;
};

} // namespace nolk::desktop
